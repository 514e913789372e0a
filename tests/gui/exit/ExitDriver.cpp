// A test driver loaded into the real tallowmere as a Qt input plugin (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=tallowmere-exit-driver), so the program under test is the one users
// run, unchanged. Once the main window shows, it works the window as a user would (through its
// controls, found by their names), brings the program to the moment the test asks for and
// confirms the exit question with 确 定. Just before that click it prints a line to standard
// output ("exit confirmed while <what was going on>"), from which the test times the end.
//
// What to do comes from the environment:
//   EXIT_DRIVER_SCENARIO  crawl | run | export | tray
//   EXIT_DRIVER_PRODUCTS  product addresses, separated by spaces, added first (单个采集)
//   EXIT_DRIVER_SHOP      the shop address crawled (crawl)
//   EXIT_DRIVER_GO_FILE   the exit is asked once this file exists (crawl)
//   EXIT_DRIVER_LOG_MARK  the exit is asked once the operation log holds this text (run)
//   EXIT_DRIVER_KEEP_RUN  1: the question that follows the exit during a package run is answered
//                         是 (keep the run for later), otherwise 否
// Steps are logged to standard error.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

QString Setting(const char* name) {
    return QString::fromUtf8(qgetenv(name));
}

QWidget* TopLevel(const char* className, bool visibleOnly = true) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), className) == 0 &&
            (!visibleOnly || widget->isVisible()))
            return widget;
    }
    return nullptr;
}

void Say(const QString& line) {
    std::fprintf(stderr, "exit driver: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

class ExitDriver : public QObject {
public:
    ExitDriver() {
        scenario_ = Setting("EXIT_DRIVER_SCENARIO");
        products_ = Setting("EXIT_DRIVER_PRODUCTS").split(' ', Qt::SkipEmptyParts);
        connect(&tick_, &QTimer::timeout, this, &ExitDriver::step);
        connect(&answer_, &QTimer::timeout, this, &ExitDriver::answerExit);
        tick_.start(20);
    }

private:
    enum class Stage {
        WaitForWindow,
        AddProducts,
        StartWork,
        WaitForMoment,
        AnswerExit,
        AnswerKeepRun,
        Done
    };

    template <typename T> T* find(const char* name) const {
        return window_ ? window_->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    }

    // Runs `action` from the event loop, outside this tick: an action that keeps the window
    // alive in a loop of its own (a collection, the exit question) runs while the ticks go on.
    // `doing` names what runs meanwhile, for the line printed at the exit.
    void later(std::function<void()> action, const char* doing = nullptr) {
        QMetaObject::invokeMethod(
            this,
            [this, action = std::move(action), doing] {
                const char* before = doing_;
                if (doing)
                    doing_ = doing;
                action();
                doing_ = before;
            },
            Qt::QueuedConnection);
    }

    void navigate(int item) {
        QObject* bar = find<QWidget>("NavigationBar");
        QMetaObject::invokeMethod(bar, "itemClicked", Qt::QueuedConnection, Q_ARG(int, item));
    }

    void typeAndAdd(const QString& address, const char* doing) {
        find<QLineEdit>("编辑框1")->setText(address);
        QAbstractButton* add = find<QAbstractButton>("添加到列表");
        later([add] { add->click(); }, doing);
    }

    int listedCount() const { return find<QLabel>("透明标签4")->text().toInt(); }

    // The question may open inside a tick (see the export), where that timer does not fire
    // again: another timer answers it.
    void askToExit() {
        Say("asking to exit");
        navigate(7); // 退出系统
        awaitQuestion();
    }
    void awaitQuestion() {
        stage_ = Stage::AnswerExit;
        answer_.start(20);
    }

    void step() {
        switch (stage_) {
        case Stage::WaitForWindow:
            window_ = TopLevel("gui::MainWindow");
            if (!window_)
                return;
            Say("main window shown");
            if (!products_.isEmpty()) {
                navigate(2); // 单个采集
                stage_ = Stage::AddProducts;
            } else {
                stage_ = Stage::StartWork;
            }
            return;
        case Stage::AddProducts:
            if (doing_ != nullptr || listedCount() != added_)
                return;
            if (added_ < products_.size()) {
                typeAndAdd(products_[added_++], "adding");
                return;
            }
            Say(QString("%1 products listed").arg(added_));
            stage_ = Stage::StartWork;
            return;
        case Stage::StartWork:
            startWork();
            return;
        case Stage::WaitForMoment:
            if (momentCome())
                askToExit();
            return;
        case Stage::AnswerExit:
        case Stage::AnswerKeepRun:
        case Stage::Done:
            return;
        }
    }

    void startWork() {
        if (scenario_ == "crawl") {
            navigate(4); // 店铺采集
            later([this] { typeAndAdd(Setting("EXIT_DRIVER_SHOP"), "collecting"); });
            stage_ = Stage::WaitForMoment;
        } else if (scenario_ == "run") {
            QAbstractButton* start = find<QAbstractButton>("开始");
            later([start] { start->click(); });
            stage_ = Stage::WaitForMoment;
        } else if (scenario_ == "export") {
            QMenu* menu = find<QMenu>("列表菜单");
            QAction* exportAction = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("用EXCEL打开宝贝列表"))
                    exportAction = action;
            // The export processes the window's events once per row: the exit question, posted
            // from this tick just before, opens inside the export at its first row. (Posted from
            // a queued call, it would wait until that call had returned.)
            askToExit();
            doing_ = "exporting";
            exportAction->trigger();
            doing_ = nullptr;
        } else if (scenario_ == "tray") {
            trayExit();
        }
    }

    bool momentCome() {
        const QString goFile = Setting("EXIT_DRIVER_GO_FILE");
        if (!goFile.isEmpty())
            return QFile::exists(goFile);
        const QString mark = Setting("EXIT_DRIVER_LOG_MARK");
        return find<QPlainTextEdit>("编辑框2")->toPlainText().contains(mark);
    }

    // The tray's own way out: a right click on the icon in the notification area opens its
    // menu, whose 退出程序 asks the exit question.
    void trayExit() {
        QWidget* icon = TopLevel("QSystemTrayIconSys");
        if (!icon)
            return;
        if (!rightClicked_) {
            Say("right click on the tray icon");
            rightClicked_ = true;
            later([icon] { QTest::mouseClick(icon, Qt::RightButton); });
            return;
        }
        auto* menu = qobject_cast<QMenu*>(TopLevel("QMenu"));
        if (!menu || menu->objectName() != QStringLiteral("系统菜单"))
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("退出程序")) {
                Say("choosing 退出程序");
                const QPoint at = menu->actionGeometry(action).center();
                later([menu, at] { QTest::mouseClick(menu, Qt::LeftButton, {}, at); });
                awaitQuestion();
                return;
            }
        }
    }

    void answerExit() {
        if (stage_ == Stage::AnswerKeepRun)
            return answerKeepRun();
        QWidget* question = TopLevel("gui::ExitConfirmWindow");
        if (!question)
            return;
        // 停止 also stops a collection, so an enabled 停止 means a package run only when the
        // driver started nothing else.
        QString doing = doing_ ? QString::fromUtf8(doing_) : QStringLiteral("idle");
        if (auto* stop = find<QAbstractButton>("停止按钮"); !doing_ && stop && stop->isEnabled())
            doing = QStringLiteral("packaging");
        std::printf("exit confirmed while %s\n", doing.toUtf8().constData());
        std::fflush(stdout);
        tick_.stop();
        // During a package run the program asks next whether to keep the run for later.
        stage_ = doing == QStringLiteral("packaging") ? Stage::AnswerKeepRun : Stage::Done;
        if (stage_ == Stage::Done)
            answer_.stop();
        question->findChild<QAbstractButton*>(QStringLiteral("按钮1"))->click();
    }

    void answerKeepRun() {
        QWidget* box = TopLevel("QMessageBox");
        if (!box)
            return;
        const QString answer =
            Setting("EXIT_DRIVER_KEEP_RUN") == "1" ? QStringLiteral("是") : QStringLiteral("否");
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->text() == answer) {
                Say("keep the run for later: " + answer);
                stage_ = Stage::Done;
                answer_.stop();
                button->click();
                return;
            }
        }
    }

    QString scenario_;
    QStringList products_;
    QTimer tick_;
    QTimer answer_;
    Stage stage_ = Stage::WaitForWindow;
    QWidget* window_ = nullptr;
    int added_ = 0;
    bool rightClicked_ = false;
    const char* doing_ = nullptr;
};

} // namespace

class ExitDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ExitDriver.json")
public:
    QObject* create(const QString&, const QString&) override { return new ExitDriver(); }
};

#include "ExitDriver.moc"
