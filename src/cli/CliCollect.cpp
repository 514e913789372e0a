#include "cli/CliCommands.h"

#include <cstdio>

namespace cli {

int RunCollectCommand(const std::vector<std::string>&) {
    std::fputs("The collect command is not available in this build yet.\n", stderr);
    return 2;
}

} // namespace cli
