#include "station/station.h"
#include "config/settings_io.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/serial_port_discovery.h"
#include "platform/trace.h"
#include <QDir>

namespace kestra {

station::station(const QString& working_dir, const clock& clk, operator_prompts& prompts, QObject* parent)
    : QObject(parent),
      clock_(clk),
      prompts_(prompts),
      ini_(QDir(working_dir).filePath(settings_file_name()), QString::fromLatin1(application_title)),
      events_(clk, prompts)
{
}

void station::start_up()
{
    trace_line(QStringLiteral("Programmstart"));
    load_settings(ini_, settings_, globals_, channels_);
    for (int c = 0; c < channel_count; ++c) {
        channels_.at(c).evaluator_mode = evaluator_mode_unknown;
        channels_.at(c).connected = true;
    }
    globals_.serial_port_list = list_serial_ports(ini_);
    globals_.serial_settings = QStringLiteral("38400,n,8,1");
    globals_.logging_active = false;
    events_.init_eventfile(ini_, settings_.eventfile_ena_active);
    events_.write_event(events_.stamp(QStringLiteral("Kestra Logger software started !")));
}

bool station::request_close()
{
    events_.write_event(events_.stamp(QStringLiteral("Kestra Data Logger software stopped !")));
    if (!globals_.logging_active)
        return true;
    return prompts_.ask_protected_stop();
}

} // namespace kestra
