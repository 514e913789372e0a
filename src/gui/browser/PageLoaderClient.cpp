/*
 * Runs the hidden browser in a child process and turns each collector question into one framed
 * request written to its standard input, awaiting the framed answer from its standard output in a
 * local event loop. ask() is the one path for every question: it starts the loader when none runs,
 * puts the cookie changes since the last comparison in as the request's second field, and takes
 * the loader's cookie changes out of the answer's second field before handing the rest back.
 * shared_ and comparedAt_ track the cookies both sides hold; start() resets them. failed_ and
 * startFailed_ keep later questions from reaching a broken loader until navigate() or release()
 * clears them.
 */
#include "gui/browser/PageLoaderClient.h"

#include "gui/QtText.h"
#include "net/CookieSite.h"
#include "net/CookieStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace gui {
namespace {

using page_loader::Fields;

constexpr const char* kLoaderName = "tallowmere-page-loader";
// How long an ended loader gets to close its browser before it is killed.
constexpr int kEndMilliseconds = 3000;
// The loader waits this long for its page's serialisation; its answer may take as long again.
constexpr std::chrono::milliseconds kSerialisationWait{5000};

} // namespace

// The loader beside the program wins unless it is not executable and the installed one is; when
// neither exists the path beside is returned, so start() fails with the process's own error.
QString DefaultPageLoaderProgram() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString beside = folder + QLatin1Char('/') + QLatin1String(kLoaderName);
    const QString installed = QDir::cleanPath(folder + QLatin1String("/../libexec/tallowmere/") +
                                              QLatin1String(kLoaderName));
    if (!QFileInfo(beside).isExecutable() && QFileInfo(installed).isExecutable())
        return installed;
    return beside;
}

PageLoaderClient::PageLoaderClient(QObject* parent)
    : QObject(parent), program_(DefaultPageLoaderProgram()),
      cookies_(&net::CookieStore::instance()) {}

PageLoaderClient::~PageLoaderClient() {
    // Every process object is a child of this one; its end waits for the process.
    if (process_) {
        // The end of its input is the loader's sign to close its browser and exit; one still
        // running after kEndMilliseconds is killed.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kEndMilliseconds))
            process_->kill();
    }
}

void PageLoaderClient::setTimeouts(std::chrono::milliseconds start,
                                   std::chrono::milliseconds answer) {
    startTimeout_ = start;
    answerTimeout_ = answer;
}

qint64 PageLoaderClient::processId() const {
    return process_ ? process_->processId() : 0;
}

bool PageLoaderClient::start() {
    auto* process = new QProcess(this);
    process->setProgram(program_);
    // The loader shows nothing: it needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    // Only standard output carries frames; the loader's standard error goes straight to this
    // process's.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    // On failure the process object is deleted at once and process_ stays null; startFailed_ then
    // keeps ask() from trying again until release().
    if (!process->waitForStarted()) {
        startFailed(process->errorString());
        delete process;
        return false;
    }
    process_ = process;
    // A fresh loader's first question gets the longer start timeout, and no bytes of an earlier
    // loader may be read as the start of its first frame.
    answered_ = false;
    received_.clear();
    // A new loader holds no cookie yet.
    shared_.clear();
    // With shared_ empty and comparedAt_ cleared, the first question sends the whole jar as
    // changes.
    comparedAt_.reset();
    return true;
}

void PageLoaderClient::startFailed(const QString& why) {
    startFailed_ = true;
    // startFailureTold_ is never cleared, so the warning and the log line come once per client,
    // however often starting fails.
    if (startFailureTold_)
        return;
    startFailureTold_ = true;
    qWarning("The page loader %s could not be started: %s", qPrintable(program_), qPrintable(why));
    if (log_)
        log_->log(ToGbk(QStringLiteral("  列表页加载程序 %1 无法启动（%2），列表页改为直接读取\r\n")
                            .arg(program_, why)));
}

void PageLoaderClient::takeCookies(const std::vector<net::StoredCookie>& changes) {
    for (const net::StoredCookie& cookie : changes) {
        // Only cookies whose domain lies within the site of the last navigate() address reach the
        // store.
        if (net::CookieWithinSite(cookie.domain, pageAddress_))
            cookies_->putCookie(cookie);
    }
}

void PageLoaderClient::stop(bool gently) {
    if (!process_)
        return;
    QProcess* process = process_;
    process_ = nullptr;
    disconnect(process, nullptr, this, nullptr);
    // A loader that has ended already (it crashed) sends no more signals.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The process object is the timer's context, so a loader that ends within kEndMilliseconds is
    // deleted and its kill timer goes with it.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (gently) {
        process->closeWriteChannel();
        QTimer::singleShot(kEndMilliseconds, process, &QProcess::kill);
    } else {
        process->kill();
    }
}

std::optional<Fields> PageLoaderClient::ask(Fields request, std::chrono::milliseconds timeout) {
    // One question at a time: one asked while another waits gets nothing.
    if (asking_ || (!process_ && (startFailed_ || !start())))
        return std::nullopt;
    // A loader that died between questions is counted as failed; stop() then only schedules its
    // deletion.
    if (process_->state() != QProcess::Running) {
        failed_ = true;
        stop(false);
        return std::nullopt;
    }
    // The jar is listed only when it changed since the last comparison.
    const std::uint64_t changeCount = cookies_->changeCount();
    // The cookie field sits at index 1 so the command stays field 0; when the change count still
    // equals comparedAt_ (say 7 and 7) an empty field list is sent and the store is not listed.
    if (comparedAt_ == changeCount) {
        request.insert(request.begin() + 1, page_loader::EncodeFields({}));
    } else {
        const page_loader::CookieMap cookies = page_loader::ByKey(cookies_->list());
        request.insert(request.begin() + 1, page_loader::EncodeCookieChanges(shared_, cookies));
        shared_ = cookies;
        comparedAt_ = changeCount;
    }
    process_->write(QByteArray::fromStdString(page_loader::Frame(request)));

    std::optional<Fields> answer;
    bool broken = false;
    QEventLoop loop;
    QProcess* process = process_;
    // Output already waiting before the connections were made is read by the direct call below, so
    // an answer that came early is not missed.
    auto take = [&] {
        received_.append(process->readAllStandardOutput().toStdString());
        answer = page_loader::TakeFrame(received_, broken);
        if (answer || broken)
            loop.quit();
    };
    connect(process, &QProcess::readyReadStandardOutput, &loop, take);
    connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The first question to a new loader waits at least startTimeout_: with a 5 s timeout and a 20
    // s start timeout it waits 20 s.
    QTimer::singleShot(answered_ ? timeout : std::max(timeout, startTimeout_), &loop,
                       &QEventLoop::quit);
    QPointer<PageLoaderClient> alive(this);
    asking_ = true;
    take();
    if (!answer && !broken)
        loop.exec();
    // The client may be deleted while the loop runs; then no member is touched.
    if (!alive)
        return std::nullopt;
    asking_ = false;
    std::optional<std::vector<net::StoredCookie>> changes;
    if (answer && answer->size() >= 2)
        changes = page_loader::DecodeCookieChanges((*answer)[1]);
    // A timeout, an ended loader, a broken frame, a missing cookie field or an undecodable cookie
    // all end the same way: the loader is killed and failed_ stays set until the next navigate().
    if (!changes) {
        failed_ = true;
        stop(false);
        return std::nullopt;
    }
    answered_ = true;
    // shared_ takes every change the loader reported, since the loader holds them all, while the
    // store takes only the site's; clearing comparedAt_ makes the next question compare the
    // changed store with shared_ again.
    if (!changes->empty()) {
        takeCookies(*changes);
        page_loader::MergeCookieChanges(shared_, *changes);
        comparedAt_.reset();
    }
    // The caller sees the answer without its cookie field, for example {"state", "1", "0",
    // location}.
    answer->erase(answer->begin() + 1);
    return answer;
}

void PageLoaderClient::navigate(const std::string& address) {
    // Clearing failed_ lets a loader that failed be replaced by a new one; the answer itself is
    // not read, as the following state questions report the load.
    failed_ = false;
    pageAddress_ = address;
    ask({"navigate", address}, answerTimeout_);
}

std::optional<collect::PageState> PageLoaderClient::state() {
    if (failed_)
        return std::nullopt;
    const std::optional<Fields> answer = ask({"state"}, answerTimeout_);
    if (!answer || answer->size() != 4 || (*answer)[0] != "state")
        return std::nullopt;
    return collect::PageState{(*answer)[1] == "1", (*answer)[2] == "1", (*answer)[3]};
}

collect::PageState PageLoaderClient::pageState() {
    // A loader that yields nothing counts as done with nothing to show.
    return state().value_or(collect::PageState{});
}

bool PageLoaderClient::documentComplete() {
    const std::optional<collect::PageState> now = state();
    // No answer counts as complete and not busy, so a collector waiting on a broken loader stops
    // waiting and falls back.
    return !now || now->complete;
}

bool PageLoaderClient::busy() {
    const std::optional<collect::PageState> now = state();
    return now && now->busy;
}

std::string PageLoaderClient::location() {
    const std::optional<collect::PageState> now = state();
    return now ? now->location : std::string();
}

std::string PageLoaderClient::serialise(const char* form) {
    if (failed_)
        return {};
    const std::optional<Fields> answer =
        ask({"serialise", form}, answerTimeout_ + kSerialisationWait);
    if (!answer || answer->size() != 2 || (*answer)[0] != "document")
        return {};
    return (*answer)[1];
}

std::string PageLoaderClient::serializedDocument() {
    return serialise("own");
}

std::string PageLoaderClient::otherSerialisation() {
    return serialise("other");
}

void PageLoaderClient::release() {
    // The last question brings the cookies the loader's pages set since the one before.
    if (process_ && !failed_)
        ask({"release"}, answerTimeout_);
    stop(true);
    failed_ = false;
    startFailed_ = false;
}

} // namespace gui
