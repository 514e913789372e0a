#include "gui/browser/OwnPageView.h"

#include "gui/DesktopOpener.h"

namespace gui {

OwnPageView::OwnPageView(const QUrl& page, QWidget* parent) : QTextBrowser(parent), home_(page) {
    // Every link comes to follow(); none is opened by the view itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &OwnPageView::follow);
    // The pages' own margin: Qt's rich text does not read the padding of their body.
    document()->setDocumentMargin(12);
    setSource(home_);
}

bool OwnPageView::IsOwnPage(const QUrl& address) {
    return address.scheme() == QLatin1String("qrc") &&
           address.path().startsWith(QLatin1String("/pages/"));
}

QVariant OwnPageView::loadResource(int type, const QUrl& name) {
    const QUrl address = source().resolved(name);
    if (!IsOwnPage(address))
        return {};
    return QTextBrowser::loadResource(type, address);
}

void OwnPageView::follow(const QUrl& link) {
    const QUrl target = source().resolved(link);
    if (IsOwnPage(target))
        setSource(target);
    else
        OpenWebAddress(target);
}

} // namespace gui
