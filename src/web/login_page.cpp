/*
 * Inserts the escaped banner as a paragraph directly before the first form tag of a login page.
 */
#include "web/login_page.h"

namespace kestra {

QByteArray with_banner(const QByteArray& page, const QString& banner)
{
    const qsizetype form = page.indexOf("<form");
    // A whitespace-only banner, or a page without a form, returns the page unchanged.
    if (banner.trimmed().isEmpty() || form < 0)
        return page;
    const QByteArray notice = "<p id=\"banner\" role=\"note\" style=\"white-space:pre-line;max-width:360px;margin:0 auto 10px\">"
                              + banner.toHtmlEscaped().toUtf8() + "</p>\n";
    QByteArray out = page;
    out.insert(form, notice);
    return out;
}

} // namespace kestra
