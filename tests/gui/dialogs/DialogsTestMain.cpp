/*
 * Runs every dialog test class in one process, sharing a single QApplication. Each class is passed
 * to QTest::qExec with the same arguments, and the process exits with 1 when any class reports a
 * failure.
 */
#include "DialogsTests.h"
#include "gui/QtTranslations.h"

#include <QApplication>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Installed before any test, so the standard Qt texts in dialogs match the program's.
    gui::InstallQtTranslations(app); // as the program does
    MessageBoxTest messageBox;
    SplashWindowTest splash;
    CompletionWindowTest completion;
    ExitConfirmWindowTest exitConfirm;
    PicturesTest pictures;
    FileDialogTest fileDialog;
    QuestionBoxTest questionBox;
    int failed = 0;
    for (QObject* test : std::initializer_list<QObject*>{
             &messageBox, &splash, &completion, &exitConfirm, &pictures, &fileDialog, &questionBox})
        failed += QTest::qExec(test, argc, argv);
    return failed == 0 ? 0 : 1;
}
