#include "web/web_settings.h"
#include "config/bounded_number.h"
#include "config/ini_store.h"

namespace kestra {

namespace {

bool is_on(const QString& value) { return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

} // namespace

web_settings read_web_settings(const QString& ini_path)
{
    const ini_store ini(ini_path, QString::fromLatin1(web_section));
    const auto text = [&ini](const char* key) { return ini.read_setting(QString::fromLatin1(key)); };
    web_settings s;
    s.enabled = is_on(text("enabled"));
    if (const QString listen = text("listen"); !listen.isEmpty())
        s.listen = listen;
    read_bounded_number(text("port"), 0, 65535, s.port);
    s.certfile = text("certfile");
    s.keyfile = text("keyfile");
    s.users = text("users");
    read_bounded_number(text("session_idle_s"), 10, 7 * 24 * 3600, s.session_idle_s);
    read_bounded_number(text("session_max_s"), 10, 31 * 24 * 3600, s.session_max_s);
    return s;
}

} // namespace kestra
