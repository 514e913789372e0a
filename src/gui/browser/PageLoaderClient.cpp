#include "gui/browser/PageLoaderProcess.h"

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

QString DefaultPageLoaderProgram() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString beside = folder + QLatin1Char('/') + QLatin1String(kLoaderName);
    const QString installed = QDir::cleanPath(folder + QLatin1String("/../libexec/tallowmere/") +
                                              QLatin1String(kLoaderName));
    if (!QFileInfo(beside).isExecutable() && QFileInfo(installed).isExecutable())
        return installed;
    return beside;
}

PageLoaderProcess::PageLoaderProcess(QWidget* parent)
    : QWidget(parent), program_(DefaultPageLoaderProgram()),
      cookies_(&net::CookieStore::instance()) {
    setObjectName(QStringLiteral("超文本浏览框3"));
    setGeometry(667, 45, 16, 24);
}

PageLoaderProcess::~PageLoaderProcess() {
    // Every process object is a child of this one; its end waits for the process.
    if (process_) {
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kEndMilliseconds))
            process_->kill();
    }
}

void PageLoaderProcess::setTimeouts(std::chrono::milliseconds start,
                                    std::chrono::milliseconds answer) {
    startTimeout_ = start;
    answerTimeout_ = answer;
}

qint64 PageLoaderProcess::processId() const {
    return process_ ? process_->processId() : 0;
}

bool PageLoaderProcess::start() {
    auto* process = new QProcess(this);
    process->setProgram(program_);
    // The loader shows nothing: it needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    if (!process->waitForStarted()) {
        qWarning("The page loader %s could not be started: %s", qPrintable(program_),
                 qPrintable(process->errorString()));
        delete process;
        return false;
    }
    process_ = process;
    answered_ = false;
    received_.clear();
    // A new loader holds no cookie yet.
    shared_.clear();
    return true;
}

void PageLoaderProcess::stop(bool gently) {
    if (!process_)
        return;
    QProcess* process = process_;
    process_ = nullptr;
    disconnect(process, nullptr, this, nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (gently) {
        process->closeWriteChannel();
        QTimer::singleShot(kEndMilliseconds, process, &QProcess::kill);
    } else {
        process->kill();
    }
}

std::optional<Fields> PageLoaderProcess::ask(Fields request, std::chrono::milliseconds timeout) {
    // One question at a time: one asked while another waits gets nothing.
    if (asking_ || (!process_ && !start()))
        return std::nullopt;
    const page_loader::CookieMap cookies = page_loader::ByKey(cookies_->list());
    request.insert(request.begin() + 1, page_loader::EncodeCookieChanges(shared_, cookies));
    shared_ = cookies;
    process_->write(QByteArray::fromStdString(page_loader::Frame(request)));

    std::optional<Fields> answer;
    bool broken = false;
    QEventLoop loop;
    QProcess* process = process_;
    auto take = [&] {
        received_.append(process->readAllStandardOutput().toStdString());
        answer = page_loader::TakeFrame(received_, broken);
        if (answer || broken)
            loop.quit();
    };
    connect(process, &QProcess::readyReadStandardOutput, &loop, take);
    connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(answered_ ? timeout : std::max(timeout, startTimeout_), &loop,
                       &QEventLoop::quit);
    QPointer<PageLoaderProcess> alive(this);
    asking_ = true;
    take();
    if (!answer && !broken)
        loop.exec();
    if (!alive)
        return std::nullopt;
    asking_ = false;
    std::optional<std::vector<net::StoredCookie>> changes;
    if (answer && answer->size() >= 2)
        changes = page_loader::DecodeCookieChanges((*answer)[1]);
    if (!changes) {
        failed_ = true;
        stop(false);
        return std::nullopt;
    }
    answered_ = true;
    for (const net::StoredCookie& cookie : *changes)
        cookies_->putCookie(cookie);
    page_loader::MergeCookieChanges(shared_, *changes);
    answer->erase(answer->begin() + 1);
    return answer;
}

void PageLoaderProcess::navigate(const std::string& address) {
    failed_ = false;
    ask({"navigate", address}, answerTimeout_);
}

std::optional<PageLoaderProcess::State> PageLoaderProcess::state() {
    if (failed_)
        return std::nullopt;
    const std::optional<Fields> answer = ask({"state"}, answerTimeout_);
    if (!answer || answer->size() != 4 || (*answer)[0] != "state")
        return std::nullopt;
    return State{(*answer)[1] == "1", (*answer)[2] == "1", (*answer)[3]};
}

bool PageLoaderProcess::documentComplete() {
    const std::optional<State> now = state();
    return !now || now->complete;
}

bool PageLoaderProcess::busy() {
    const std::optional<State> now = state();
    return now && now->busy;
}

std::string PageLoaderProcess::location() {
    const std::optional<State> now = state();
    return now ? now->location : std::string();
}

std::string PageLoaderProcess::serialise(const char* form) {
    if (failed_)
        return {};
    const std::optional<Fields> answer =
        ask({"serialise", form}, answerTimeout_ + kSerialisationWait);
    if (!answer || answer->size() != 2 || (*answer)[0] != "document")
        return {};
    return (*answer)[1];
}

std::string PageLoaderProcess::serializedDocument() {
    return serialise("own");
}

std::string PageLoaderProcess::otherSerialisation() {
    return serialise("other");
}

void PageLoaderProcess::release() {
    // The last question brings the cookies the loader's pages set since the one before.
    if (process_ && !failed_)
        ask({"release"}, answerTimeout_);
    stop(true);
    failed_ = false;
}

} // namespace gui
