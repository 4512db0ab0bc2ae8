#pragma once
// The application's one script console: it owns the run log (every run of a script in this
// session of the application, plus those read back from log.xml), shows it in the console
// window with a list of the documents whose scripts ran, filters by where a run started and by
// age, searches the lines, and saves the log 300 s after start, every 600 s and at quit.
//
// Script runs hand it their sessions and lines on the main thread.

#include "scripting/console/KTConsoleCall.h"
#include "scripting/console/KTConsoleSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <future>
#include <list>
#include <mutex>
#include <optional>

class KTConsolePage;
class QButtonGroup;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTimer;
class QToolButton;
class QWidget;

constexpr int KTGlobalScriptConsoleController_LocationGroup = 0;
constexpr int KTGlobalScriptConsoleController_DateGroup = 1;

class KTGlobalScriptConsoleController : public QObject {
    Q_OBJECT
public:
    static KTGlobalScriptConsoleController* sharedController();
    ~KTGlobalScriptConsoleController() override;

    // Shows the window when hidden, hides it when shown.
    void toggle(QObject* sender);
    void show(QObject* sender = nullptr);
    void hide(QObject* sender = nullptr);

    // A fully set-up session: kept in the log and drawn at once. Answers its uid.
    QString addSessionToConsole(const KTConsoleSessionRef& session);
    // A line of a session (none for a run without a script name: the line is then drawn under
    // the uid "(null)" and not kept). Answers the call's statement text.
    QString addMessage(const KTConsoleMessage& message, const KTConsoleSessionRef& session);
    void clearCurrentConsole();
    void clearAllConsole();

    // ---- The filter bar (group 0 "Location", group 1 "Date") and the search field ---------
    static QStringList itemsOfGroup(int group);
    static QString labelOfGroup(int group);
    bool isItemSelected(int group, const QString& item) const;
    void setItemSelected(int group, const QString& item, bool selected);
    void setSearchText(const QString& text);
    // The document list: one path per row ("" for documents never saved, shown as "Untitled").
    QStringList sourceListItems() const { return sourceListItems_; }
    void selectSourceListRow(int row);  // -1 clears
    QString rowTitle(int row) const;

    // ---- Reload: the filter step over a copy of the live log ------------------------------
    struct ReloadRequest {
        KTConsoleSet destSet;
        std::optional<double> exclusionTimeInterval;
        bool locationDisallowForm = false, locationDisallowEditor = false, locationDisallowOther = false;
        QString searchQuery;
        std::optional<QString> selectedSourceListPath;
    };
    struct ReloadResult {
        QList<KTConsoleCall> calls;
        QStringList newSourceListPaths;
        std::optional<QString> selectedSourceListPath;
    };
    static ReloadResult filter(ReloadRequest request, double now);
    void reloadData();

    // ---- The log and its file --------------------------------------------------------------
    const KTConsoleSet& set() const { return set_; }
    // Reads log.xml on a thread of its own and merges it under the live log.
    void loadFromPersistent();
    // Adopts a loaded log: the loaded sessions first, then the live ones (a session of this run
    // is never lost to the load); a uid in both is kept once.
    void adoptLoadedSet(const KTConsoleSet& loaded);
    // Writes a snapshot of the log on a thread of its own.
    void saveToPersistent();
    // Writes the log now and waits for every save in flight (quit).
    bool saveNow();
    // Waits until the load and every save started so far have ended (tests, quit).
    void waitForBackgroundWork();

    QWidget* consoleWindow() const;
    KTConsolePage* page() const { return page_; }

signals:
    void reloaded();

private:
    KTGlobalScriptConsoleController();
    void buildWindow();
    void perform(const KTConsoleCall& call);
    ReloadRequest currentRequest() const;
    void applyReload(const ReloadResult& result);

    QPointer<QWidget> window_;
    QSplitter* splitView_ = nullptr;
    QList<QToolButton*> locationButtons_;
    QList<QToolButton*> dateButtons_;
    QButtonGroup* dateGroup_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QListWidget* sourceList_ = nullptr;
    KTConsolePage* page_ = nullptr;
    QTimer* autosaveTimer_ = nullptr;

    KTConsoleSet set_;
    QStringList sourceListItems_;
    bool loaded_ = false;
    bool placed_ = false;  // shown once: later shows keep the user's place, within the screen
    bool applyingReload_ = false;
    std::mutex reloadData_threaded_lock_;
    std::list<std::future<void>> work_;
};
