#pragma once
// The subcommands of tallowmere-cli. Each takes the arguments after its name and returns the
// process exit status.

#include <string>
#include <vector>

namespace cli {

int RunPackageCommand(const std::vector<std::string>& args);
int RunRecheckCommand(const std::vector<std::string>& args);
int RunCollectCommand(const std::vector<std::string>& args);
int RunExportExcelCommand(const std::vector<std::string>& args);
int RunCredentialsCommand(const std::vector<std::string>& args);

} // namespace cli
