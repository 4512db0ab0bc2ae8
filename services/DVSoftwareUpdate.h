#pragma once
// The update-check window: fetches the description of the newest version from the update
// server ("latestVersionInfo.plist": a dictionary with "Title", "Version" and "Size"), shows
// what it found, and offers the download page in the web browser. It never downloads or
// installs a program itself.
//
// The update server is the setting "DVUpdateServerURL" (default: the maker's site and
// "/kelto/update"); it is asked over https only (http to the loopback host alone).
//
// Its two buttons are HUD image buttons: the update button (shown with the result) asks
// updateButton() on release; the close button (tag 1) hides the window.

#include "platform/KTDict.h"
#include "toolkit/controls/DVHudButton.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QLabel;
class QProgressBar;
class QWidget;

class DVSoftwareUpdate : public QObject, public DVHudButtonTarget {
    Q_OBJECT
public:
    // Quiet: the window stays hidden unless the server describes another version than this one
    // (the check at start-up).
    explicit DVSoftwareUpdate(QObject* parent = nullptr, bool quiet = false);
    ~DVSoftwareUpdate() override;

    // The check at start-up, when the setting "SUCheckAtStartup" asks for it: answers the new
    // quiet check, or nothing.
    static DVSoftwareUpdate* checkAtStartup(QObject* parent);
    static QString updateServer();

    QWidget* window() const { return window_; }
    QLabel* updateAvailable() const { return updateAvailable_; }
    QLabel* appTitle() const { return appTitle_; }
    QLabel* appVersion() const { return appVersion_; }
    QLabel* appSize() const { return appSize_; }
    QLabel* checkingText() const { return checkingText_; }
    DVHudButton* updateButton() const { return updateButton_; }
    DVHudButton* closeButton() const { return closeButton_; }
    QUrl downloadPage() const { return downloadPage_; }

    // The description in the server's answer, every field cut to one short line ("Version" kept
    // only when it looks like one); an empty record when the answer is no dictionary, a null one
    // when it is larger than a description can be.
    static KTDict descriptionFromAnswer(const QByteArray& answer);
    // "Title", "Version", "Size", "Download Page" and "Link" of a description as texts within
    // their bounds (every other key left out).
    static KTDict boundedFields(const KTDict& description);
    void checkingFinished(const KTDict& description);
    void checkFailed();
    // Opens the download page in the web browser.
    void updateButtonClicked();
    // The update button was released.
    void updateButton(DVHudButton* sender) override;

signals:
    void checked();  // the description arrived or the check failed

private:
    void setWindowHeight(int height, bool animate);

    QPointer<QWidget> window_;
    QWidget* infoFields_ = nullptr;
    QLabel* updateAvailable_ = nullptr;
    QLabel* appTitle_ = nullptr;
    QLabel* appVersion_ = nullptr;
    QLabel* appSize_ = nullptr;
    QLabel* appIcon_ = nullptr;
    QProgressBar* progressIndicator_ = nullptr;
    QLabel* checkingText_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    DVHudButton* updateButton_ = nullptr;
    DVHudButton* closeButton_ = nullptr;
    QUrl downloadPage_;
    bool quiet_ = false;
};
