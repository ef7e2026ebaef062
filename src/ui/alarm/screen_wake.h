#pragma once

typedef struct _XDisplay Display;

namespace kestra {

// An alarm on a blanked screen is no alarm: the screen saver is reset and the display's power
// management switched on. Only an X display is woken; elsewhere this does nothing.
void wake_screen();

// The same on one X connection. False when the server cannot switch the display's power (no
// display power management extension, or not capable); the screen saver is reset still.
bool wake_x_display(Display* display);

} // namespace kestra
