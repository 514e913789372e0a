// Every way out of the real tallowmere ends it promptly and cleanly: the exit confirmed during a
// crawl that waits for a page that never completes, during a package run whose answers never
// come, during an Excel export, and through the tray's 退出程序. Each time the program ends by
// itself with exit status 0 and its cookie file saved.
//
// The program runs from a folder of its own (a hard link of the built program beside its
// options file) against a marketplace on loopback; a driver plugin loaded into it works the
// window (see ExitDriver.cpp). The program bounds its own end at about a second; the test only
// checks that the end never waits for the answers that hang (60 and 90 seconds of time-out),
// with a bound generous enough for a loaded machine, and prints the time it took.

#include "simulator/MarketListingPages.h"
#include "simulator/MarketPages.h"
#include "simulator/Marketplace.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOfferIds = {"610000000001", "610000000002", "610000000003"};

// Far above the program's own bound of about a second, far below the time-outs of the answers
// that never come.
constexpr double kEndBoundSeconds = 20;
// The whole program's life: start-up with its browser engine, the work, the end.
constexpr int kProgramTimeoutSeconds = 150;

class ExitPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        simulator::MarketplaceOptions options;
        options.hangingOffers = {kOfferIds.begin(), kOfferIds.end()};
        marketplace_ = std::make_unique<simulator::Marketplace>(options);
        httplib::Server& routes = server_.server();
        // The preset service sets a cookie: the program has one to save from its start.
        routes.Get("/logo.xml", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "preset_visit=1; Path=/; Max-Age=3600");
            response.set_content(marketplace_->presetDocument(), "text/xml");
        });
        // The shop: two listing pages, the second of which never completes.
        routes.Get("/page/offerlist.htm", [this](const httplib::Request& request,
                                                 httplib::Response& response) {
            if (request.get_param_value("pageNum") == "2")
                return holdSecondPage(response);
            simulator::ListingPageSpec spec;
            spec.layout = simulator::PageLayout::Wangpu;
            spec.markers = simulator::CountMarkers::WangpuShop;
            spec.host = request.get_header_value("Host");
            spec.products = simulator::ListingProducts("5200", 40, 20, 1);
            spec.productCount = "40";
            spec.pageCount = "2";
            response.set_header("Set-Cookie", "listing_visit=1; Path=/; Max-Age=3600");
            response.set_content(simulator::ListingPageHtml(spec), "text/html; charset=gbk");
        });
        marketplace_->registerRoutes(routes);
        simulator::RegisterMarketPages(routes);
        // The answers held back and the browser's kept-alive connections each keep a thread.
        routes.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.start();

        fs::create_directories(folder_.path() / "options");
        fs::create_directories(folder_.path() / "data/tallowmere");
        WriteFileBytes(folder_.file("options/options.ini"),
                       "[SERVER]\r\npreset=" + server_.url("") +
                           "\r\ngateway=" + server_.hostPort() + "\r\n");
        // A login of an earlier day, which the end must keep.
        WriteFileBytes(cookieFile_, "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t"
                                    "1924992000\tearlier_login\tyes\n");
        ::chmod(cookieFile_.c_str(), 0600);
        std::error_code linked;
        fs::create_hard_link(TALLOWMERE_PROGRAM, program_, linked);
        if (linked)
            fs::copy_file(TALLOWMERE_PROGRAM, program_);
    }

    void TearDown() override {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released.notify_all();
        marketplace_->releaseHangingAnswers();
        server_.stop(); // no handler may outlive what it reads
    }

    // The second listing page: the start of a page, then nothing until the test ends.
    void holdSecondPage(httplib::Response& response) {
        WriteFileBytes(goFile_, "");
        response.set_chunked_content_provider(
            "text/html; charset=gbk", [this](std::size_t, httplib::DataSink& sink) {
                sink.write("<HTML><BODY>", 12);
                std::unique_lock lock(mutex_);
                released.wait_for(lock, std::chrono::seconds(kProgramTimeoutSeconds),
                                  [this] { return released_; });
                return false;
            });
    }

    // Runs the program with the driver set to `scenario`; `environment` adds its settings.
    testing_support::ProcessResult run(const std::string& scenario,
                                       std::vector<std::string> environment = {}) {
        testing_support::ProcessOptions options;
        options.timeoutSeconds = kProgramTimeoutSeconds;
        options.markWhen = [](const std::string& out) {
            return out.find("exit confirmed") != std::string::npos;
        };
        environment.push_back("XDG_DATA_HOME=" + folder_.file("data"));
        environment.push_back(std::string("QT_PLUGIN_PATH=") + EXIT_DRIVER_PLUGINS);
        environment.push_back("QT_QPA_GENERIC_PLUGINS=tallowmere-exit-driver");
        environment.push_back("EXIT_DRIVER_SCENARIO=" + scenario);
        options.environment = environment;
        testing_support::ProcessResult result = testing_support::RunProcess(program_, {}, options);
        std::printf("%s: the program ended %.2f s after the exit was confirmed\n", scenario.c_str(),
                    result.secondsFromMarkToExit);
        RecordProperty("seconds_from_exit_to_end", std::to_string(result.secondsFromMarkToExit));
        return result;
    }

    std::string productAddresses() const {
        std::string addresses;
        for (const std::string& id : kOfferIds)
            addresses += server_.url("/offer/" + id + ".html") + " ";
        return "EXIT_DRIVER_PRODUCTS=" + addresses;
    }

    // The program ended by itself, promptly, with status 0, after the exit was confirmed
    // while `doing`.
    void expectCleanEnd(const testing_support::ProcessResult& result, const std::string& doing) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("exit confirmed while " + doing), std::string::npos)
            << result.out << result.err;
        EXPECT_GE(result.secondsFromMarkToExit, 0.0);
        EXPECT_LT(result.secondsFromMarkToExit, kEndBoundSeconds);
    }

    // The cookie file holds what it held before and what the program received, for its user
    // alone.
    void expectCookiesSaved(const std::vector<std::string>& received) {
        const std::string cookies = ReadFileBytes(cookieFile_);
        EXPECT_NE(cookies.find("\tearlier_login\tyes"), std::string::npos) << cookies;
        for (const std::string& name : received)
            EXPECT_NE(cookies.find("\t" + name + "\t"), std::string::npos) << name << cookies;
        struct stat info {};
        ASSERT_EQ(::stat(cookieFile_.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    testing_support::TempDir folder_;
    const std::string program_ = folder_.file("tallowmere");
    const std::string cookieFile_ = folder_.file("data/tallowmere/cookies.txt");
    const std::string goFile_ = folder_.file("second-page-asked");
    testing_support::LoopbackServer server_;
    std::unique_ptr<simulator::Marketplace> marketplace_;
    std::mutex mutex_;
    std::condition_variable released;
    bool released_ = false;
};

} // namespace

TEST_F(ExitPathsTest, DuringACrawlWaitingForAPageThatNeverCompletes) {
    const auto result =
        run("crawl", {"EXIT_DRIVER_SHOP=" + server_.url("/"), "EXIT_DRIVER_GO_FILE=" + goFile_});
    expectCleanEnd(result, "collecting");
    expectCookiesSaved({"preset_visit", "listing_visit"});
}

// The run is kept for later: its journal stays beside the package, and the session says that
// its list was kept for the next start.
TEST_F(ExitPathsTest, DuringAPackageRunWhoseAnswersNeverCome) {
    const auto result = run("run", {productAddresses(), "EXIT_DRIVER_LOG_MARK=开始下载 第：3/3",
                                    "EXIT_DRIVER_KEEP_RUN=1"});
    expectCleanEnd(result, "packaging");
    expectCookiesSaved({"preset_visit"});
    int journals = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        journals += entry.path().extension() == ".journal";
    EXPECT_EQ(journals, 1);
    const std::string session = ReadFileBytes(folder_.file("data/product-list.session"));
    EXPECT_EQ(session.rfind("kept\npackage\t", 0), 0u) << session;
}

TEST_F(ExitPathsTest, DuringAnExcelExport) {
    const auto result = run("export", {productAddresses()});
    expectCleanEnd(result, "exporting");
    expectCookiesSaved({"preset_visit"});
}

// Under a virtual X display with a notification area (see CMakeLists.txt).
TEST_F(ExitPathsTest, TrayMenuExit) {
    const auto result = run("tray");
    expectCleanEnd(result, "idle");
    expectCookiesSaved({"preset_visit"});
}
