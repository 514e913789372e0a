/*
 * Arguments after the program name as strings; an argc of zero gives none.
 */
#include "platform/ProgramStart.h"

namespace platform {

std::vector<std::string> StartProgram(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

} // namespace platform
