#pragma once
// "--name value" arguments of the tallowmere-cli subcommands, and "--name" switches.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

class CliArguments {
public:
    // Reads "--name value" pairs for the names in `allowed` and "--name" alone for those in
    // `switches`; false (with `error` set) for a stray word, a missing value or another name.
    bool parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
               std::string& error, const std::vector<std::string>& switches = {});
    std::optional<std::string> get(const std::string& name) const;
    bool has(const std::string& switchName) const { return switches_.count(switchName) > 0; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> switches_;
};

} // namespace cli
