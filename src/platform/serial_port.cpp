/*
 * Turns a serial event code into the German text the station traces. Only the error codes 1001 to
 * 1011, except 1005, have their own text. Any other code, 1 to 7 and 1012 included, gets the text
 * for an unknown error or event.
 */
#include "platform/serial_port.h"

namespace kestra {

QString serial_event_text(int code)
{
    switch (code) {
    case 1001: return QStringLiteral("Break empfangen");
    case 1002: return QStringLiteral("CTS-Zeitüberschreitung");
    case 1003: return QStringLiteral("DSR-Zeitüberschreitung");
    case 1004: return QStringLiteral("Frame-Fehler");
    case 1006: return QStringLiteral("Überlauffehler");
    case 1007: return QStringLiteral("CD-Zeitüberschreitung");
    case 1008: return QStringLiteral("Empfangspufferüberlauf");
    case 1009: return QStringLiteral("Paritätsfehler");
    case 1010: return QStringLiteral("Sendepuffer voll");
    case 1011: return QStringLiteral("Fehler bei DCB-Abfrage");
    default: return QStringLiteral("Fehler oder Ereignis unbekannt");
    }
}

} // namespace kestra
