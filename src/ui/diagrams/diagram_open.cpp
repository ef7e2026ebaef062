/*
 * Holds the checks and wording shared by the diagram windows: the slot test run before a window
 * opens, the operator message for missing parameters, and the caption builder.
 */
#include "ui/diagrams/diagram_open.h"
#include "platform/operator_prompts.h"

namespace kestra {

diagram_open_result check_diagram_open(const station_globals& globals, const sensor_channel_table& channels,
                                       int slot, bool needs_parameters)
{
    // The slot is zero-based while sensor_count counts systems. With sensor_count 2, slots 0 and 1
    // pass and slot 2 is not installed.
    if (!is_channel_index(slot) || slot + 1 > globals.sensor_count)
        return diagram_open_result::not_installed;
    // The parameter test applies only when the caller asks for it, so the detail window opens
    // before any parameter frame.
    if (needs_parameters && !channels.at(slot).params_loaded)
        return diagram_open_result::parameters_not_loaded;
    return diagram_open_result::opened;
}

void show_parameters_not_loaded(operator_prompts& prompts)
{
    prompts.show_message(prompt_icon::critical, QStringLiteral("Message"),
                         QStringLiteral("       Parameters not loaded from Evaluator !!\r\n"
                                        "Please wait until loading is ready, and try it again !!"));
}

QString diagram_caption(const QString& prefix, const QString& location)
{
    QString shown = location;
    // Qt doubles the marker to show it literally.
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return prefix + shown;
}

} // namespace kestra
