/*
 * Runs the station's Modbus TCP side: it holds the client with its status box and register viewer,
 * and on each transmission tick asks transmission_step for the next part of the register image to
 * write. start_up loads the setup fields and refresh choice, then connects only when IPAutoC is 1.
 * Setup-window actions change fields_ and settings_ and emit setup_changed; some write one setting
 * to the ini file at once, and save_parameters stores the rest. idle_reason and tell_if_idle
 * explain why nothing would be sent.
 */
#include "gateway/modbus_gateway.h"
#include "channel/rounding.h"
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/number_text.h"
#include "config/station_settings.h"
#include "gateway/register_image.h"
#include "platform/trace.h"
#include <algorithm>
#include <array>
#include <span>

namespace kestra {

modbus_gateway::modbus_gateway(const ini_store& ini, station_settings& settings, const station_globals& globals,
                               const sensor_channel_table& channels, tick_timer::mode timers, QObject* parent)
    : QObject(parent),
      ini_(ini),
      settings_(settings),
      globals_(globals),
      channels_(channels),
      client_(
          status_, viewer_,
          [this] { return modbus_target{fields_.Txt_IPadr, port_of(fields_.Txt_IPport)}; }, timers, this),
      transmission_timer_(this, designed_transmission_interval_ms, [this] { transmission_tick(); }, timers)
{
}

void modbus_gateway::start_up()
{
    fields_ = load_tcp_setup(settings_);
    checked_refresh_ = refresh_entry_of(settings_.IPRefresh);
    transmission_timer_.set_interval(transmission_interval_ms(settings_.IPRefresh));
    register_base_usable(); // a bad base is reported when it is loaded, not at the first part
    emit setup_changed();
    // Only IPAutoC 1 starts the timer and an unwatched connect; otherwise transmission stops and
    // the connection is left as it is.
    if (settings_.IPAutoC == 1) {
        transmission_timer_.switch_on();
        client_.auto_connect();
    } else {
        transmission_timer_.switch_off();
    }
    tell_if_idle();
}

QString modbus_gateway::idle_reason() const
{
    // Checks run in this order and the first that holds is the reason; an empty result means parts
    // can be sent.
    if (settings_.IPAutoC != 1)
        return QStringLiteral("Modbus TCP sends nothing: automatic connection (IPAutoC) is off");
    const transmission_switches on = switches();
    if (!on.linear && !on.status && !on.polar && !on.link)
        return QStringLiteral("Modbus TCP sends nothing: no data chosen (IPenaTRS, Ipsysstat, Ippolar, IPlinkstat are all 0)");
    if (!register_base_fits(settings_.REGBase))
        return QStringLiteral("Modbus TCP sends nothing: REGBase %1 is outside 0..%2").arg(settings_.REGBase).arg(max_register_base);
    if (globals_.sensor_count <= 0)
        return QStringLiteral("Modbus TCP sends nothing: no sensor system is configured (max_sensors)");
    return {};
}

void modbus_gateway::tell_if_idle()
{
    const QString reason = idle_reason();
    // Each reason is told once; an empty reason is remembered too, so a reason that comes back
    // after sending had become possible is told again.
    if (reason == told_idle_)
        return;
    told_idle_ = reason;
    if (reason.isEmpty())
        return;
    // The box says why as long as nothing else happens on the connection.
    status_.show(reason, status_yellow);
    // A station with no server named does not use Modbus at all: nothing to tell it at each start.
    if (settings_.IPAdr.trimmed().isEmpty())
        return;
    trace_line(reason);
    emit idle_told(reason);
}

void modbus_gateway::frame_heard(int channel)
{
    // Times only a valid channel and only when a clock is set; without a clock no channel ever
    // counts as heard.
    if (is_channel_index(channel) && now_ms_)
        heard_at_[static_cast<size_t>(channel)] = now_ms_();
}

link_view modbus_gateway::link_state(int channel) const
{
    link_view link;
    link.heartbeat = cursor_.heartbeat;
    link.engineer_call = globals_.engineer_call;
    link.age_s = age_unknown;
    link.data_valid = false;
    if (!is_channel_index(channel))
        return link;
    const auto& heard = heard_at_[static_cast<size_t>(channel)];
    if (heard && now_ms_) {
        // A clock that went back reads as age 0. Example: a frame heard 2500 ms ago gives age_s 2;
        // a very old one is capped at age_unknown.
        const qint64 age_ms = std::max<qint64>(0, now_ms_() - *heard);
        link.age_s = static_cast<int32_t>(std::min<qint64>(age_ms / 1000, age_unknown));
        // Valid only for a fresh frame on a channel both connected and started; an unheard channel
        // keeps age_unknown and invalid data.
        link.data_valid = age_ms < data_valid_ms && channels_.at(channel).connected && globals_.channel_started.at(channel);
    }
    return link;
}

void modbus_gateway::mirror_status_to_trace()
{
    // The same report comes on every refused tick; the trace says it once until it changes.
    connect(&status_, &gateway_status::changed, this, [last = QString()](const QString& text, uint32_t) mutable {
        if (text == last)
            return;
        last = text;
        trace_line(QStringLiteral("TCP status: ") + text);
    });
}

bool modbus_gateway::register_base_usable()
{
    const int32_t base = settings_.REGBase;
    if (register_base_fits(base)) {
        refused_base_.reset();
        return true;
    }
    // A bad base is traced once per value; a good base in between clears the memory, so the same
    // bad value is traced again.
    if (refused_base_ != base) {
        refused_base_ = base;
        trace_line(QStringLiteral("modbus: REGBase %1 outside 0..%2, the register image is not sent").arg(base).arg(max_register_base));
    }
    return false;
}

transmission_switches modbus_gateway::switches() const
{
    // Each switch is on only for the value 1; any other stored value counts as off.
    return {settings_.IPenaTRS == 1, settings_.IPsysstat == 1, settings_.IPpolar == 1, settings_.IPlinkstat == 1};
}

void modbus_gateway::transmission_tick()
{
    if (settings_.IPAutoC != 1)
        return;
    // One request at a time on the connection: while a part or a manual request still waits for
    // its answer, or a connect is under way, the tick passes and the cursor stays.
    if (client_.request_waiting() || client_.connect_pending())
        return;
    // transmission_step gets the cursor, the switches, the sensor count and whether the last
    // connect succeeded, and gives at most one part to send.
    if (const auto request = transmission_step(cursor_, switches(), globals_.sensor_count, client_.TCP_connected()))
        TCP_send(request->sensor, request->kind);
}

void modbus_gateway::TCP_send(int16_t sensor, int16_t kind)
{
    // Nothing is sent for an unknown sensor or a base outside 0..max_register_base.
    if (!is_channel_index(sensor) || !register_base_usable())
        return;
    const auto part = build_register_part(channels_.at(sensor), sensor, kind, settings_.REGBase, link_state(sensor));
    if (!part)
        return;
    const int count = static_cast<int>(part->values.size());
    for (int k = 0; k < count; ++k)
        viewer_.set_text(k, part->texts[k]);
    fields_.Txt_sendbase = QString::number(part->start);
    fields_.Txt_regnumber = QString::number(count);
    // REGNumber changes in memory only; nothing is written to the ini file here.
    settings_.REGNumber = static_cast<int16_t>(count);
    emit setup_changed();
    client_.FC16MB_write(part->start, part->values);
}

void modbus_gateway::set_field(QString tcp_setup_fields::*field, const QString& text)
{
    // field points to one QString member, so one setter serves every text box; the change stays in
    // fields_ until save_parameters.
    fields_.*field = text;
}

QString modbus_gateway::save_parameters()
{
    // The socket is closed first so that no request goes to the old address while the new settings
    // are saved.
    client_.close_socket();
    const QString failure = save_tcp_settings(fields_, settings_, ini_);
    emit setup_changed();
    if (settings_.IPAutoC == 1)
        client_.auto_connect();
    else
        client_.TCP_disconnect(); // the closed socket is also shown as closed
    return failure;
}

const QString& modbus_gateway::settings_file() const { return ini_.file_path(); }

void modbus_gateway::set_auto_connect(bool on)
{
    // Only memory changes here; nothing is written to the ini file.
    settings_.IPAutoC = on ? 1 : 0;
    // Clearing the box leaves the timer running; its ticks then do nothing.
    if (on)
        transmission_timer_.switch_on();
    emit setup_changed();
    tell_if_idle();
}

void modbus_gateway::set_linear_enabled(bool on)
{
    settings_.IPenaTRS = on ? 1 : 0;
    emit setup_changed();
    tell_if_idle();
}

void modbus_gateway::set_polar_enabled(bool on)
{
    settings_.IPpolar = on ? 1 : 0;
    emit setup_changed();
    tell_if_idle();
}

void modbus_gateway::set_status_enabled(bool on)
{
    settings_.IPsysstat = on ? 1 : 0;
    emit setup_changed();
    tell_if_idle();
}

void modbus_gateway::choose_refresh(int entry)
{
    // Only entries 0..2 are taken, and choosing the checked one again writes nothing.
    if (entry < 0 || entry > 2 || entry == checked_refresh_)
        return;
    checked_refresh_ = entry;
    settings_.IPRefresh = static_cast<uint8_t>(entry);
    // Unlike the check boxes, the refresh choice goes to the ini file at once and the timer
    // interval follows it.
    ini_.write_setting(QStringLiteral("IPRefresh"), str_form(entry));
    transmission_timer_.set_interval(transmission_interval_ms(entry));
    emit setup_changed();
}

void modbus_gateway::toggle_register_view()
{
    // Any value other than 1 becomes 1, so a stray stored value turns the view on.
    settings_.REGView = settings_.REGView == 1 ? 0 : 1;
    ini_.write_setting(QStringLiteral("REGView"), str_form(settings_.REGView));
    emit setup_changed();
}

bool modbus_gateway::prepare_manual(int32_t& start, int& count)
{
    // Checks the socket itself, not the outcome of the last connect, so a closed connection is
    // caught before a manual request.
    if (client_.socket_state() != 7) {
        status_.show(QStringLiteral("Device not connected via TCP/IP"), status_red);
        return false;
    }
    start = clamp_field(fields_.Txt_sendbase, 0, max_send_base);
    count = clamp_field(fields_.Txt_regnumber, 1, max_reg_number);
    emit setup_changed();
    return true;
}

void modbus_gateway::manual_read()
{
    int32_t start = 0;
    int count = 0;
    // Only a connected socket gets a read; otherwise the red text is the whole result.
    if (prepare_manual(start, count))
        client_.FC3MB_read(start, count);
}

void modbus_gateway::manual_write()
{
    int32_t start = 0;
    int count = 0;
    if (!prepare_manual(start, count))
        return;
    // Zero-filled to the largest count; only the first count values are sent.
    std::array<int32_t, max_reg_number> values{};
    for (int i = 0; i < count; ++i) {
        double v = val_number(viewer_.text(i));
        // Anything below 0 or above 65535, e.g. -3 or 70000, is sent as 65535.
        if (v < 0 || v > 65535)
            v = 65535;
        values[static_cast<size_t>(i)] = round_to<int32_t>(v);
        // The box is rewritten with the value actually sent.
        viewer_.set_text(i, QString::number(values[static_cast<size_t>(i)]));
    }
    client_.FC16MB_write(start, std::span<const int32_t>(values.data(), static_cast<size_t>(count)));
}

} // namespace kestra
