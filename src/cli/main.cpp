// tallowmere-cli: the headless front end, for scripted and scheduled runs.
//
//   tallowmere-cli package --list LIST --out PACKAGE [--options INI] [--remaining LIST2]
//                          [--resume]
//   tallowmere-cli recheck --list LIST --report REPORT.xlsx [--changed CHANGED_LIST]
//                          [--package PACKAGE] [--options INI]
//   tallowmere-cli collect --mode single|list|shop --address ADDR --list LIST [--options INI]
//   tallowmere-cli export-excel --list LIST --out FILE
//   tallowmere-cli credentials add|list|remove|test|authorise ...

#include "app/FilePlaces.h"
#include "app/Version.h"
#include "cli/CliCommands.h"
#include "net/NetworkSession.h"
#include "text/Gbk.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  tallowmere-cli package --list LIST --out PACKAGE [--options INI] [--remaining LIST2]\n"
    "                         [--resume]\n"
    "      Fetches every product of the list file LIST and writes the import package PACKAGE\n"
    "      with its pictures beside it. The products that failed are written to LIST2.\n"
    "      A run cut short (a crash, a kill, SIGTERM) leaves PACKAGE.journal; --resume takes\n"
    "      the products finished there instead of fetching them again.\n"
    "  tallowmere-cli recheck --list LIST --report REPORT.xlsx [--changed CHANGED_LIST]\n"
    "                         [--package PACKAGE] [--options INI]\n"
    "      Fetches every product of LIST again, compares it with its last fetch in the\n"
    "      catalogue and writes what changed to the workbook REPORT.xlsx; the changed\n"
    "      products to CHANGED_LIST, and a package of just those to PACKAGE. Ends with one\n"
    "      line of counts; exit status 0 when the report was written.\n"
    "  tallowmere-cli collect --mode single|list|shop --address ADDR --list LIST [--options INI]\n"
    "      Adds the product, category listing or shop at ADDR to the list file LIST.\n"
    "  tallowmere-cli export-excel --list LIST --out FILE\n"
    "      Writes the products of the list file LIST as a spreadsheet workbook to FILE.\n"
    "  tallowmere-cli credentials add --key KEY --secret SECRET|- [--options INI]\n"
    "  tallowmere-cli credentials list [--options INI]\n"
    "  tallowmere-cli credentials remove --key KEY [--options INI]\n"
    "  tallowmere-cli credentials test [--offer ID] [--timeout SECONDS] [--options INI]\n"
    "  tallowmere-cli credentials authorise --key KEY [--redirect URI] [--options INI]\n"
    "      Keeps the app keys of your own Open API app in the preset document beside INI,\n"
    "      lists them (secrets masked, with the member's authorisation), removes one, checks\n"
    "      each with the gateway and shows which product operation it may call, or has the\n"
    "      member authorise the app: open the printed address, then paste the address the\n"
    "      browser was sent to. --secret - reads the secret from standard input.\n"
    "  tallowmere-cli --help\n"
    "      Shows this text.\n"
    "  tallowmere-cli --version\n"
    "      Shows the program's version.\n"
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
    if (args[0] == "--version") {
        std::printf("tallowmere-cli %s\n", app::kProgramVersion);
        return 0;
    }
    const app::FilePlaces places = app::CurrentFilePlaces();
    // An installed program whose user's folders cannot be written says so, then runs anyway.
    if (const std::string problem = app::FilePlacesProblem(places); !problem.empty())
        std::fprintf(stderr, "%s\n", text::GbkToUtf8(problem).c_str());
    // libcurl and the cookie file, before any thread starts: the user's cookies (a marketplace
    // login, say) reach every request of the run.
    net::NetworkSession network(places.cookieFilePath);
    const std::string command = args[0];
    args.erase(args.begin());
    int status = 2;
    if (command == "package")
        status = cli::RunPackageCommand(args);
    else if (command == "recheck")
        status = cli::RunRecheckCommand(args);
    else if (command == "collect")
        status = cli::RunCollectCommand(args);
    else if (command == "export-excel")
        status = cli::RunExportExcelCommand(args);
    else if (command == "credentials")
        status = cli::RunCredentialsCommand(args);
    else
        std::fprintf(stderr, "Unknown command: %s\n\n%s", command.c_str(), kUsage);
    // Waits, with a bound, for the engine's threads (abandoned fetches end soon on their own),
    // saves the cookies and tears libcurl down.
    return network.end(status);
}
