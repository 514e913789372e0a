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
    : QWidget(parent), profile_(profile ? profile : SharedBrowserProfile()) {
    setObjectName(QStringLiteral("超文本浏览框3"));
    setGeometry(667, 45, 16, 24);
    replacePage();
    finished_ = true; // an empty page, ready for the first load
}

void HiddenPageView::replacePage() {
    if (page_) {
        disconnect(page_, nullptr, this, nullptr);
        page_->deleteLater();
    }
    page_ = new QWebEnginePage(profile_, this);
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

void HiddenPageView::navigate(const std::string& address) {
    if (loading_ || !finished_ || pageSpoilt_ || page_->isLoading())
        replacePage();
    succeeded_ = false;
    const QUrl url = PageAddress(address);
    // Refused: nothing loads, and nothing is yielded.
    loading_ = !url.isEmpty();
    finished_ = url.isEmpty();
    if (loading_)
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
    return text::Utf8ToGbk(page_->url().toString().toStdString());
}

std::string HiddenPageView::serializedDocument() {
    if (!finished_ || !succeeded_)
        return {};
    auto pending = std::make_shared<PendingAnswer>();
    QEventLoop loop;
    pending->loop = &loop;
    QTimer::singleShot(timeout_, &loop, &QEventLoop::quit);
    connect(page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    // An isolated world: the page's own scripts cannot change what the serialiser sees of the
    // document's prototypes.
    page()->runJavaScript(PageSerialisationScript(), QWebEngineScript::ApplicationWorld,
                          [pending](const QVariant& result) {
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
