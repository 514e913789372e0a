#include "platform/ProgramStart.h"

#include "platform/windows/WideText.h"

#include <clocale>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

namespace platform {

std::vector<std::string> StartProgram(int argc, char** argv) {
    SetConsoleOutputCP(CP_UTF8);
    // Narrow texts are UTF-8 in the C library too: std::filesystem converts the engine's paths
    // to the system's wide ones through it.
    std::setlocale(LC_CTYPE, ".UTF-8");
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(windows::Utf8Text(wide[i]));
    LocalFree(wide);
    return args;
}

} // namespace platform
