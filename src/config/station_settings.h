#pragma once
#include <QString>
#include <cstdint>

namespace kestra {

// Station-wide settings read from the settings file at start-up. The per-sensor values go into
// the channel records, the sensor count, refresh period and port numbers into station_globals.
struct station_settings {
    double scale_polar_a = 0;
    double scale_polar_t = 0;
    int16_t adc_offset = 479;        // 460..520
    int16_t zyl_speed_range = 1;     // 1..20
    int16_t log_mode = 0;            // 1: hourly log files, otherwise daily
    int16_t xy_tha = 0;
    int16_t xy_tmv = 0;
    int16_t xy_theff = 0;
    int16_t xy_theff_AC = 0;
    QString passwd;                  // as stored; the password logic interprets it
    bool autostart_enabled = false;
    int16_t speedbar_mode = 0;
    int16_t eventfile_ena_active = 0; // fixed for the run; the event file tests this one
    int16_t eventfile_ena_saved = 0;  // what the setup dialog changes and var_save writes
    QString evtpath;

    // Modbus TCP gateway.
    QString IPAdr;
    uint16_t IPport = 0;
    int32_t REGBase = 0;
    int16_t REGNumber = 0;
    uint8_t IPAutoC = 0;
    uint8_t IPenaTRS = 0;
    int16_t IPpolar = 0;
    int16_t IPsysstat = 0;
    int16_t IPlinkstat = 1;          // the link state after the six blocks; a missing key sends it
    int32_t Sendbase = 0;
    uint8_t REGView = 0;
    uint8_t IPRefresh = 0;
};

} // namespace kestra
