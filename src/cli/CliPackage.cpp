#include "cli/CliCommands.h"

#include <cstdio>

namespace cli {

int RunPackageCommand(const std::vector<std::string>&) {
    std::fputs("The package command is not available in this build yet.\n", stderr);
    return 2;
}

} // namespace cli
