#pragma once
#include "platform/operator_prompts.h"
#include <QStringList>

namespace kestra::test {

// Records every message and question; answers the questions with preset answers.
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
    bool ask_inhibit_restart(int slot, const QString& system) override
    {
        inhibit_restart_questions.push_back(slot);
        inhibit_restart_systems.push_back(system);
        return inhibit_restart_answer;
    }

    std::vector<message> messages;
    QStringList inhibit_restart_systems;
    int stop_questions = 0;
    bool stop_answer = false;
    std::vector<int> inhibit_restart_questions;
    bool inhibit_restart_answer = false;
};

} // namespace kestra::test
