#pragma once
#include "platform/operator_prompts.h"
#include <QStringList>
#include <functional>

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
        // What arrives while the dialog is open (a stop signal, the session's end).
        if (while_asking_stop)
            while_asking_stop();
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
    std::function<void()> while_asking_stop;
    bool stop_answer = false;
    std::vector<int> inhibit_restart_questions;
    bool inhibit_restart_answer = false;
};

} // namespace kestra::test
