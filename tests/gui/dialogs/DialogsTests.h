/*
 * Declares seven QObject test classes for the small windows: message box, splash, completion, exit
 * confirmation, file dialog, question box and pictures. QtTest runs each private slot as a test
 * function. A slot ending in _data supplies the rows for the slot of the same name without the
 * suffix, which then runs once per row. A slot named cleanup runs after every test function of its
 * class. The bodies of these slots live in separate source files.
 */
#pragma once
// The test classes of the small windows, run one after another by DialogsTestMain.cpp.

#include <QObject>

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function of this class.
    void cleanup();
    void hookRecordsTheMessageWithItsTitle_data();
    void hookRecordsTheMessageWithItsTitle();
    void engineTextsArriveAsTheirCharacters();
    void boxHasNoOwnerNoIconAndOnlyOk();
};

class SplashWindowTest : public QObject {
    Q_OBJECT
private slots:
    void controlsStandInTheirPlaces_data();
    void controlsStandInTheirPlaces();
    void windowHasNoCaptionAndItsPicture();
    void startUpStepsShowTheirStatusAndProgress();
};

class CompletionWindowTest : public QObject {
    Q_OBJECT
private slots:
    void labelsShowTheCountsOfTheRun_data();
    void labelsShowTheCountsOfTheRun();
    void unwrittenPackageIsSaidSo();
    void cornerFollowsTheWholeScreen_data();
    void cornerFollowsTheWholeScreen();
    void openedWindowStandsAtTheLowerRight();
    void withAMainWindowItStandsAtThatWindowsCorner();
};

class ExitConfirmWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function of this class, so a hook set by one test does not reach the
    // next.
    void cleanup();
    void controlsStandInTheirPlaces_data();
    void controlsStandInTheirPlaces();
    void answers_data();
    void answers();
    void pictureIsOnlyADecoration();
    void askIsAnsweredByTheHook();
};

class FileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void detailsAreWrittenInChinese();
    void sortingByDateGoesByTheTime();
    void everyCaptionIsChinese();
    void detailColumnsFitTheirTexts();
};

class QuestionBoxTest : public QObject {
    Q_OBJECT
private slots:
    void boxAsksWithYesAndNoInChinese();
    void buttonsKeepTheirWidthUnderTheSkin();
};

class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    void everyPictureIsCompiledIn_data();
    void everyPictureIsCompiledIn();
};
