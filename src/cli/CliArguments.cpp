#include "cli/CliArguments.h"

#include <algorithm>

namespace cli {

bool CliArguments::parse(const std::vector<std::string>& args,
                         const std::vector<std::string>& allowed, std::string& error) {
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (name.rfind("--", 0) != 0 ||
            std::find(allowed.begin(), allowed.end(), name.substr(2)) == allowed.end()) {
            error = "unknown argument: " + name;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + name;
            return false;
        }
        values_[name.substr(2)] = args[i + 1];
    }
    return true;
}

std::optional<std::string> CliArguments::get(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

} // namespace cli
