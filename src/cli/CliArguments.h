#pragma once
// "--name value" arguments of the tallowmere-cli subcommands.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class CliArguments {
public:
    // Reads "--name value" pairs; false (with `error` set) for a stray word, a missing value or
    // a name not in `allowed`.
    bool parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
               std::string& error);
    std::optional<std::string> get(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
};

} // namespace cli
