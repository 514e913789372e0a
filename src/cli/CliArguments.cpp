/*
 * Parses subcommand arguments left to right: a "--name" in the switch list is recorded alone, one
 * in the allowed list takes the next word as its value, and anything else ends the parse with an
 * error. A repeated name keeps its last value; get and has read the result afterwards.
 */
#include "cli/CliArguments.h"

#include <algorithm>

namespace cli {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool CliArguments::parse(const std::vector<std::string>& args,
                         const std::vector<std::string>& allowed, std::string& error,
                         const std::vector<std::string>& switches) {
    std::size_t i = 0;
    while (i < args.size()) {
        const std::string& name = args[i];
        // rfind at position 0 tests the prefix only; a plain word or "--" alone gives an empty
        // name, which is rejected as unknown.
        const std::string bare = name.rfind("--", 0) == 0 ? name.substr(2) : std::string();
        // Switches are checked first, so a name in both lists never takes a value.
        if (!bare.empty() && Contains(switches, bare)) {
            switches_.insert(bare);
            ++i;
            continue;
        }
        if (bare.empty() || !Contains(allowed, bare)) {
            error = "unknown argument: " + name;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + name;
            return false;
        }
        values_[bare] = args[i + 1];
        i += 2;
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
