/*
 * Reads one line from standard input; at a terminal it prompts on standard error and switches echo
 * off only for the read, then puts the saved settings back.
 */
#include "platform/terminal_password.h"
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace kestra {

bool input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

std::optional<QString> read_secret_line(const char* prompt)
{
    termios saved{};
    const bool terminal = input_is_terminal() && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also throws away whatever was typed before the prompt appeared.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs(prompt, stderr);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The typed Enter was not echoed, so without this the next output would continue on the
        // prompt's line.
        std::fputs("\n", stderr);
    }
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace kestra
