#pragma once
#include "platform/operator_prompts.h"
#include <QStringList>

namespace kestra::test {

// Records every message; answers the protected stop with a preset answer.
class recording_prompts final : public operator_prompts {
public:
    struct message {
        prompt_icon icon;
        QString title;
        QString text;
    };
    void show_message(prompt_icon icon, const QString& title, const QString& text) override
    {
        messages.push_back({icon, title, text});
    }
    bool ask_protected_stop() override
    {
        ++stop_questions;
        return stop_answer;
    }

    std::vector<message> messages;
    int stop_questions = 0;
    bool stop_answer = false;
};

} // namespace kestra::test
