// An alarm on a blanked screen wakes it, on a real X server of the test's own. Debian's Xvfb has
// no display power management, so that part is only seen to be asked for safely.
#include "ui/alarm/screen_wake.h"
#include "xvfb_screen.h"
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) last, after the headers they would break.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

using namespace kestra;
using namespace kestra::test;

namespace {
int saver_state(Display* d)
{
    XScreenSaverInfo info{};
    XScreenSaverQueryInfo(d, DefaultRootWindow(d), &info);
    return info.state;
}
} // namespace

TEST(screen_wake, a_blanked_screen_comes_back_and_a_server_without_power_management_is_asked_nothing)
{
    xvfb_screen screen;
    ASSERT_TRUE(screen.ok()) << "Xvfb did not start";
    Display* d = screen.display();
    XSetScreenSaver(d, 600, 0, DontPreferBlanking, AllowExposures);
    XForceScreenSaver(d, ScreenSaverActive);
    XSync(d, False);
    ASSERT_EQ(saver_state(d), ScreenSaverOn);

    int event_base = 0;
    int error_base = 0;
    const bool power_management = DPMSQueryExtension(d, &event_base, &error_base);
    // Without the extension a request to it would be an X error that ends the station.
    EXPECT_EQ(wake_x_display(d), power_management);
    XSync(d, False);
    EXPECT_EQ(saver_state(d), ScreenSaverOff);
    EXPECT_FALSE(wake_x_display(nullptr));
}
