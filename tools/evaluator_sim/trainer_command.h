#pragma once
#include "sim_scenario.h"
#include <QString>
#include <QStringList>

namespace kestra::sim {

// One line a trainer typed on the simulator's standard input.
struct trainer_command {
    enum class action {
        none,    // an empty line
        help,
        play,    // Evaluator(s) run a scenario from now
        unplug,  // the line goes away until replug
        replug,  // a new pseudo-terminal behind the same link
        sent,    // the frames sent so far, as on SIGUSR1
        error,   // not understood: `error` says why
    };
    action what = action::none;
    int evaluator = 0;   // 1-based; 0: every Evaluator
    scenario play = scenario::normal;
    QString error;

    friend bool operator==(const trainer_command&, const trainer_command&) = default;
};

// "alarm-dc 2", "normal all", "unplug 1", "replug 1", "sent", "help"; words in any case.
trainer_command parse_trainer_command(QStringView line, int evaluator_count);

// What "help" shows, one line each.
QStringList trainer_help();

} // namespace kestra::sim
