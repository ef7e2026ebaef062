#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <functional>

namespace kestra {

// What the main window's menus show; the core sets it, the window mirrors it.
struct menu_model {
    QString startstop_caption = QStringLiteral("Start all channels");
    channel_array<QString> start_channel_caption;
    channel_array<bool> start_channel_enabled;
    bool quit_enabled = true;
    bool setup_visible = false;
    // Told after a command changed what the menus show, so the window mirrors them only then.
    std::function<void()> on_changed;

    void mark_changed()
    {
        if (on_changed)
            on_changed();
    }

    menu_model()
    {
        for (int i = 0; i < channel_count; ++i) {
            start_channel_caption[i] = QStringLiteral("Start channel ") + QString::number(i + 1);
            start_channel_enabled[i] = true;
        }
    }
};

} // namespace kestra
