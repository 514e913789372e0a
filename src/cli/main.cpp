// tallowmere-cli: the headless front end, for scripted and scheduled runs.
//
//   tallowmere-cli package --list LIST --out PACKAGE [--options INI] [--remaining LIST2]
//   tallowmere-cli collect --mode single|list|shop --address ADDR --list LIST [--options INI]
//   tallowmere-cli export-excel --list LIST --out FILE

#include "app/FilePlaces.h"
#include "cli/CliCommands.h"
#include "net/NetworkSession.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  tallowmere-cli package --list LIST --out PACKAGE [--options INI] [--remaining LIST2]\n"
    "      Fetches every product of the list file LIST and writes the import package PACKAGE\n"
    "      with its pictures beside it. The products that failed are written to LIST2.\n"
    "  tallowmere-cli collect --mode single|list|shop --address ADDR --list LIST [--options INI]\n"
    "      Adds the product, category listing or shop at ADDR to the list file LIST.\n"
    "  tallowmere-cli export-excel --list LIST --out FILE\n"
    "      Writes the products of the list file LIST as a spreadsheet workbook to FILE.\n"
    "  tallowmere-cli --help\n"
    "      Shows this text.\n"
    "\n"
    "INI defaults to options/options.ini beside the executable; an installed program (one\n"
    "whose folder the user cannot write) uses $XDG_CONFIG_HOME/tallowmere/options.ini.\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // libcurl and the cookie file, before any thread starts: the user's cookies (a marketplace
    // login, say) reach every request of the run.
    net::NetworkSession network(app::CurrentFilePlaces().cookieFilePath);
    const std::string command = args[0];
    args.erase(args.begin());
    int status = 2;
    if (command == "package")
        status = cli::RunPackageCommand(args);
    else if (command == "collect")
        status = cli::RunCollectCommand(args);
    else if (command == "export-excel")
        status = cli::RunExportExcelCommand(args);
    else
        std::fprintf(stderr, "Unknown command: %s\n\n%s", command.c_str(), kUsage);
    // Waits, with a bound, for the engine's threads (abandoned fetches end soon on their own),
    // saves the cookies and tears libcurl down.
    return network.end(status);
}
