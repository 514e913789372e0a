/*
 * Reads one line from standard input with terminal echo turned off, then restores the saved
 * terminal settings.
 */
#include "platform/HiddenInput.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool ReadLineHidden(std::string& line) {
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also drops input typed before echo went off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << '\n'; // the line end the user typed was not shown
    }
    // A carriage return left by a Windows line end is dropped.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return read || !line.empty();
}

} // namespace platform
