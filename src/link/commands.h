#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

namespace kestra {

// The check characters of the Evaluator protocol: the byte values of everything after the
// leading ":" summed modulo 256, then (256 - sum) modulo 256, as two lower-case hex digits.
QByteArray compute_lrc(QByteArrayView text);
uint8_t lrc_value(QByteArrayView bytes_after_colon);

// Upper-case hexadecimal with leading zeros to at least four (hex4) or two (hex2) digits;
// longer numbers keep all their digits. Negative values are written as their 32-bit pattern.
QByteArray hex4(int64_t value);
QByteArray hex2(int64_t value);

// command + LRC + CR LF: the line that goes on the wire.
QByteArray command_line(QByteArrayView command);

inline constexpr char command_restart_inhibit[] = ":8009";

// The setup dialog's text fields that the write-parameter command carries.
struct parameter_fields {
    QString txt_alarmlevel;
    QString txt_nendehzahl;     // rated speed
    QString txt_overspeed;
    QString txt_num_cyl;
    std::array<QString, 24> Text_zundfolge; // this channel's 24 firing-order entries
    QString txt_prealarmlevel;
};

// ":07" + ALARMLEVEL, RATEDSPEED, OVERSPEED, NUMZYL (hex4) + 24 firing-order entries (hex2) +
// PREALARMLEVEL (hex4): 71 characters before the LRC. The texts are read as numbers (32-bit
// for the hex4 fields, 16-bit for the firing order).
QByteArray parameter_command(const parameter_fields& fields);

// The poll cycle's step shared by all channels: returns the command for the current step (empty
// for the steps that send nothing) and advances it (0 -> 3 -> 4 -> 6 -> 8 -> 0; 1 -> 2 -> 3).
QByteArray next_poll_command(int& poll_step);

} // namespace kestra
