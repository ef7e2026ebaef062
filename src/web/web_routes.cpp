/*
 * Scans web_routes in order for the method and path; a path match under another method only sets
 * path_known, which tells the caller 405 from 404.
 */
#include "web/web_routes.h"

namespace kestra {

route_match match_route(const QString& method, const QString& path)
{
    route_match m;
    for (const web_route_rule& r : web_routes) {
        const QLatin1String p(r.path);
        const bool fits = r.prefix ? path.startsWith(p) && path.size() > p.size() : path == p;
        if (!fits)
            continue;
        // HEAD is every GET route's, answered without the body.
        if (method == QLatin1String(r.method) || (method == QLatin1String("HEAD") && qstrcmp(r.method, "GET") == 0))
            return {&r, true};
        // Scanning goes on, since POST /login follows GET /login in the table.
        m.path_known = true;
    }
    return m;
}

} // namespace kestra
