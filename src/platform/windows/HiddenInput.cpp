/*
 * Reads one line from standard input with console echo turned off, restoring the saved mode
 * afterwards.
 */
#include "platform/HiddenInput.h"

#include <iostream>
#include <windows.h>

namespace platform {

bool ReadLineHidden(std::string& line) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = GetConsoleMode(input, &saved) != 0;
    if (console)
        SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (console) {
        SetConsoleMode(input, saved);
        // The Enter key was not echoed, so a newline goes to standard error to end the prompt
        // line.
        std::cerr << '\n';
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A last line without a newline still counts as read.
    return read || !line.empty();
}

} // namespace platform
