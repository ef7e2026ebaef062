/*
 * Turns a refusal message into a warning prompt: refuse shows any non-empty message, and
 * refuse_first focuses the first field that has one before showing it.
 */
#include "ui/widgets/typed_text_refusal.h"
#include "platform/operator_prompts.h"
#include <QLineEdit>

namespace kestra::ui {

bool refuse(operator_prompts& prompts, const QString& message)
{
    if (message.isEmpty())
        return false;
    prompts.show_message(prompt_icon::warning, QString::fromLatin1(message_title), message);
    return true;
}

bool refuse_first(operator_prompts& prompts, const std::vector<checked_field>& fields)
{
    for (const checked_field& f : fields) {
        if (f.message.isEmpty())
            continue;
        // Only the first refused field is reported; the others wait.
        f.edit->setFocus();
        return refuse(prompts, f.message);
    }
    return false;
}

} // namespace kestra::ui
