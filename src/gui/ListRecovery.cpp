#include "gui/ListRecovery.h"

#include "app/OperationLog.h"
#include "gui/CollectPage.h"
#include "gui/MainWindow.h"
#include "gui/OperationLogView.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/QuestionBox.h"
#include "text/Gbk.h"

#include <QMetaObject>
#include <QTimer>

namespace gui {

using namespace text::literals;

ListRecovery::ListRecovery(MainWindow& window, std::chrono::milliseconds delay)
    : QObject(&window), window_(window),
      keeper_(window.productList(), *this, window.context().places.dataDirectory, delay) {}

void ListRecovery::offer() {
    const collect::PreviousSession previous = keeper_.begin();
    using End = collect::PreviousSession::End;
    if (previous.end == End::OtherWindow)
        window_.stepAsideForAnotherWindow();
    if (previous.end == End::OtherWindow || previous.end == End::NoDataFolder)
        appendLogLine(app::LogLine(
            collect::NoListCopyMessage(previous.end, window_.context().places.dataDirectory)));
    if (!previous.setAsidePath.empty())
        MessageBox::showGbk(collect::DamagedListCopyMessage(previous.setAsidePath), "提示"_gbk);
    if (!previous.copy)
        return;
    if (QuestionBox::askGbk(collect::RestoreListQuestion(*previous.copy), "提示"_gbk))
        keeper_.restore(*previous.copy);
    else
        keeper_.discardCopy();
}

void ListRecovery::post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void ListRecovery::runLater(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, this, std::move(task));
}

void ListRecovery::appendLogLine(const std::string& line) {
    window_.collectPage()->log()->appendLine(line);
}

} // namespace gui
