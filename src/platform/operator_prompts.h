#pragma once
#include <QString>

namespace kestra {

enum class prompt_icon { none, information, question, warning, critical };

// Every question or message to the operator goes through here: dialogs in the GUI, standard
// error in headless mode. show_message never blocks, so a message raised inside a serial or
// timer handler cannot re-enter that handler.
class operator_prompts {
public:
    virtual ~operator_prompts() = default;
    virtual void show_message(prompt_icon icon, const QString& title, const QString& text) = 0;
    // The protected stop: true when the operator confirmed stopping the logging.
    virtual bool ask_protected_stop() = 0;
    // Restart the alarm inhibit time of panel slot 0..5, named for the operator by system (its
    // number and location)? True when the operator confirmed it.
    virtual bool ask_inhibit_restart(int slot, const QString& system) = 0;
};

// The title of message boxes unless a message names another one.
inline constexpr char message_title[] = "Kestra-Logger";

// Headless: messages go to standard error; the protected stop takes its default answer, which
// is to stop, since whoever sends the stop signal to a headless station has the machine's own
// rights. The inhibit restart takes the dialog's default button, Cancel.
class headless_prompts final : public operator_prompts {
public:
    void show_message(prompt_icon icon, const QString& title, const QString& text) override;
    bool ask_protected_stop() override;
    bool ask_inhibit_restart(int slot, const QString& system) override;
};

} // namespace kestra
