/*
 * Headless answers: each message is a "[title] text" line on standard error, the protected stop is
 * confirmed, and the inhibit restart is declined.
 */
#include "platform/operator_prompts.h"
#include <cstdio>

namespace kestra {

void headless_prompts::show_message(prompt_icon, const QString& title, const QString& text)
{
    // The icon is not used, and the flush makes each line appear at once.
    const QByteArray bytes = (QStringLiteral("[") + title + QStringLiteral("] ") + text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool headless_prompts::ask_protected_stop() { return true; }

bool headless_prompts::ask_inhibit_restart(int, const QString&) { return false; }

} // namespace kestra
