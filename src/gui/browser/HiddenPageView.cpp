#include "gui/browser/HiddenPageView.h"

#include "gui/browser/BrowserProfile.h"
#include "gui/browser/PageSerialisation.h"
#include "text/Gbk.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <memory>

namespace gui {
namespace {

QUrl PageAddress(const std::string& gbkAddress) {
    const QString address = QString::fromStdString(text::GbkToUtf8(gbkAddress)).trimmed();
    const bool hasScheme = address.contains(QLatin1String("://"));
    QUrl url(hasScheme ? address : QStringLiteral("http://") + address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

// The script's answer, shared with its callback, which may come after the wait gave up.
struct PendingAnswer {
    QEventLoop* loop = nullptr;
    bool answered = false;
    QString document;
};

} // namespace

HiddenPageView::HiddenPageView(QWidget* parent, QWebEngineProfile* profile)
    : QWidget(parent), givenProfile_(profile) {}

void HiddenPageView::newPage() {
    page_ = new QWebEnginePage(givenProfile_ ? givenProfile_ : SharedBrowserProfile(), this);
    pageSpoilt_ = false;
    // The page is read, never looked at: no pictures, no plug-ins, no error page of its own.
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    connect(page_, &QWebEnginePage::loadingChanged, this, &HiddenPageView::loadingChanged);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            &HiddenPageView::pageProcessEnded);
}

void HiddenPageView::dropPage() {
    if (!page_)
        return;
    // Deleted now, not later: the collection runs inside nested event loops, which would hold
    // a later deletion (and the page's loading and memory) until the whole collection ends.
    QWebEnginePage* page = page_;
    page_ = nullptr;
    disconnect(page, nullptr, this, nullptr);
    page->triggerAction(QWebEnginePage::Stop);
    delete page;
}

void HiddenPageView::release() {
    dropPage();
    loading_ = false;
    finished_ = true;
    succeeded_ = false;
}

void HiddenPageView::navigate(const std::string& address) {
    if (page_ && (loading_ || !finished_ || pageSpoilt_ || page_->isLoading()))
        dropPage();
    succeeded_ = false;
    const QUrl url = PageAddress(address);
    // Refused: nothing loads, and nothing is yielded.
    loading_ = !url.isEmpty();
    finished_ = url.isEmpty();
    if (!loading_)
        return;
    if (!page_)
        newPage();
    page_->load(url);
}

void HiddenPageView::loadingChanged(const QWebEngineLoadingInfo& info) {
    // A redirect or a page that reloads itself starts anew in the same page.
    const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    loading_ = started;
    finished_ = !started;
    succeeded_ = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
}

void HiddenPageView::pageProcessEnded() {
    // Nothing more will load; the collector falls back to its direct fetch.
    pageSpoilt_ = true;
    loading_ = false;
    finished_ = true;
    succeeded_ = false;
}

bool HiddenPageView::documentComplete() {
    return finished_ && !loading_;
}

bool HiddenPageView::busy() {
    return loading_;
}

std::string HiddenPageView::location() {
    return page_ ? text::Utf8ToGbk(page_->url().toString().toStdString()) : std::string();
}

std::string HiddenPageView::serializedDocument() {
    return serialise(false);
}

std::string HiddenPageView::otherSerialisation() {
    return serialise(true);
}

std::string HiddenPageView::serialise(bool otherForm) {
    if (!page_ || !finished_ || !succeeded_ || pageSpoilt_)
        return {};
    auto pending = std::make_shared<PendingAnswer>();
    QEventLoop loop;
    pending->loop = &loop;
    QTimer::singleShot(timeout_, &loop, &QEventLoop::quit);
    connect(page_, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    // An isolated world: the page's own scripts cannot change what the serialiser sees of the
    // document's prototypes.
    page_->runJavaScript(
        PageSerialisationScript(otherForm ? SerialisedForm::Other : SerialisedForm::Own),
        QWebEngineScript::ApplicationWorld, [pending](const QVariant& result) {
            pending->answered = true;
            pending->document = result.toString();
            if (pending->loop)
                pending->loop->quit();
        });
    QPointer<HiddenPageView> alive(this);
    if (!pending->answered)
        loop.exec();
    pending->loop = nullptr;
    if (!alive)
        return {};
    if (!pending->answered) {
        pageSpoilt_ = true; // its script never ended: the next load takes a new page
        return {};
    }
    if (!succeeded_)
        return {};
    return SerialisationToGbk(pending->document);
}

} // namespace gui
