#pragma once
// The editor of one script, shown in a "ScriptEditor" tab: the script's text with indentation
// help, line numbers and colouring by the current theme, a naming bar above it, a console pane
// below it that shows the output of the editor's own runs, a side panel (errors, snippets,
// find) to its right, and a toolbar of its own (Run, Edit Externally, Console, Clear, Rename, Delete).
//
// The editor edits the script record ("Name", "Code String") in place; the document owns the
// record. A new script has no record until it is named; leaving it unnamed stores it as
// "untitled N". The text reaches the record at every clean-up (leaving the tab, saving,
// closing); a run runs the text as it stands in the editor.
//
// External editing hands the text to an outside editor: the text is written into a private
// folder (made by mkdtemp, 0700) under a sanitised file name, the editor is started with the
// path as one argument (never through a shell), and every save there comes back into the
// editor as one undo step while the editor's own text is locked under a wash. A file that is
// not UTF-8 or is larger than maxExternalFileSize is refused with a message on the wash; when
// the folder or the file cannot be made, an alert says so and nothing is started.

#include "platform/KTToolbarDelegate.h"
#include "scripting/colouring/SMLSyntaxColouring.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "shell/tabs/DVTabController.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class DVAttributesView;
class DVIdentifiedView;
class DVImageViewButton;
class DVWash;
class KTConsolePage;
class KTFileFindView;
class KTRYZImagePopUpButton;
class KTDocumentServices;
class KTScriptDrapeView;
class KTScriptEditorTextView;
class KTToolbar;
class KTToolbarItem;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;

// The names of the applications that the "Edit Externally" menu never offers.
QStringList KTScriptView_ExcludedApps();

class KTScriptViewController : public QObject,
                               public DVTabController,
                               public DVTabCleanUp,
                               public DVTabStoreWork,
                               public DVTabRefresh,
                               public DVTabItemRename,
                               public DVTabSuperviewDidChange,
                               public DVTabFindPanelAction,
                               public KTToolbarDelegate,
                               public KTScriptLogTarget,
                               public KTScriptRunDelegate,
                               public SMLSyntaxColouringOwner {
    Q_OBJECT
public:
    // name: the script to edit; empty for a new script.
    KTScriptViewController(const QString& name, KTDocumentServices* document, QWidget* window);
    ~KTScriptViewController() override;

    static void registerWithTabs();

    // The naming rule: not empty, and no other script carries exactly this name (letter case
    // counts). The name the editor's own record carries is allowed.
    static bool nameIsAcceptable(const QString& name, const KTList& scripts, const KTDict& self);
    // A script's name as a file name: no path separators, control characters or leading dots,
    // at most 100 characters and, with ".js" after it, maxFileNameBytes bytes of UTF-8, cut
    // between two characters as the text shows them (never inside one, a surrogate pair or a
    // character with its accents); "script" when nothing is left.
    static QString sanitisedFileName(const QString& name);
    // The longest file name the file systems take, in bytes.
    static constexpr qsizetype maxFileNameBytes = 255;

    DVIdentifiedView* view() override;
    void cleanUp() override;
    // A change elsewhere: a named script's text is stored; a script still being named waits for
    // its name.
    void storeWork() override;
    void refresh() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;
    // The view is in its tab: a new script's drape starts the naming.
    void superviewDidChange(QObject*) override;

    // The main menu's find commands (the sender's tag) go to the find bar.
    void performFileFindPanelAction(QObject* sender) override;
    bool validateFileFindPanelAction(QObject* sender) const override;

    // The colouring engine's questions.
    QPlainTextEdit* firstTextView() const override;
    bool isSyntaxColoured() const override { return true; }

    QString name() const { return name_; }
    KTDict dictionary() const { return dict_; }
    KTScriptEditorTextView* textView() const { return textView_; }
    KTFileFindView* fileFindView() const;
    SMLSyntaxColouring* syntaxColouring() const { return syntaxColouring_; }
    KTScriptDrapeView* drape() const { return drape_; }
    QLineEdit* nameField() const { return askForNameText_; }
    QPushButton* nameOKButton() const { return askForNameOKButton_; }
    QPushButton* nameCancelButton() const { return askForNameCancelButton_; }
    KTConsolePage* consoleView() const { return consoleView_; }
    QListWidget* errorsTable() const { return errorsTable_; }
    QSplitter* mainSplit() const { return mainSplit_; }
    QSplitter* sideSplit() const { return sideSplit_; }
    QWidget* currentSideView() const { return currentView_; }
    QWidget* errorsView() const { return errorsView_; }
    QWidget* snippetsView() const { return snippetsView_; }
    QWidget* findView() const { return findView_; }
    QLineEdit* findPanelField() const { return findField_; }
    QListWidget* findPanelResults() const { return findResults_; }
    bool attsIsOpen() const { return attsIsOpen_; }
    bool isRunning() const { return isRunning_; }
    bool consoleOut() const { return consoleOut_; }
    bool sidebarOut() const { return sidebarOut_; }
    // The find bar may open: neither the naming bar shows nor an external edit runs.
    bool findIsOpenable() const { return !attsIsOpen_ && !editingExternally_; }

    // The errors table's rows: "#line: message".
    QStringList errorRows() const;

    // ---- Naming, renaming, deleting ----------------------------------------------------------
    Q_INVOKABLE void beginAskForName(bool firstTime);
    Q_INVOKABLE void askForNameOK();
    // Cancel closes the bar without a change; for a new script it closes the tab, storing
    // nothing.
    Q_INVOKABLE void askForNameCancel();
    // Commits the typed name; false (the bar flashes, a beep) when it is refused.
    bool closeAskForName();
    Q_INVOKABLE void renameMe();
    Q_INVOKABLE void deleteMe();

    // ---- Running ---------------------------------------------------------------------------
    // Runs the text in the editor; while a run goes, stops it.
    Q_INVOKABLE void runButton();
    void scriptFinished(bool loaded) override;
    void scriptError(const QVariantMap& error) override;
    void logToConsole(const QString& text) override;
    void printToConsole(const QString& text) override;
    void printErrorToConsole(const QString& text) override;
    void addErrorToConsole(const QString& message, const QString& line);
    void clearCurrentConsole() override;
    void clearAllConsole() override;
    QStringList getLogStatements() override;
    QString addSessionToConsole();
    Q_INVOKABLE void clearConsoleButton();
    Q_INVOKABLE void debugButton() {}

    // ---- Panes ------------------------------------------------------------------------------
    Q_INVOKABLE void toggleConsole();
    Q_INVOKABLE void consoleButton() { toggleConsole(); }
    void toggleSidebar();
    Q_INVOKABLE void errorsButton();
    Q_INVOKABLE void snippetsButton();
    Q_INVOKABLE void findButton();
    // Puts the panel in the side panel host, over the one it replaces; that one is taken out at
    // once, or, animated, replacedPanelDelay seconds after the animator's duration.
    void setSideView(QWidget* panel, bool animate = true);
    static constexpr double replacedPanelDelay = 0.05;
    // The strip under the script text: the console button (its image "SB2_ConsoleClose" while
    // the console shows, "SB2_ConsoleOpen" while it is hidden), Clear, and the panel buttons. It
    // stays when the console hides; right of its first 59 points it drags the console's divider.
    QWidget* consoleStrip() const { return strip_; }
    QToolButton* consoleToggle() const { return consoleButton_; }
    QWidget* consolePane() const { return consolePane_; }
    QWidget* sidePanelHost() const { return sideHost_; }
    static constexpr int stripHeight = 22;
    static constexpr int stripDragStart = 59;
    static constexpr double paneSeconds = 0.2;
    // Inserts a function skeleton over the selection, the caret on its empty middle line.
    Q_INVOKABLE void addButton();
    Q_INVOKABLE void removeButton() {}

    // ---- External editing ---------------------------------------------------------------------
    // The choices of the "Edit Externally" menu, each with the way it opens a file: the
    // desktop's default application for the file; then every application of the desktop that
    // opens a JavaScript file, in the desktop's order, with its own icon, leaving out a title
    // already listed and the names of KTScriptView_ExcludedApps; then $VISUAL and $EDITOR when
    // set. None waits for the program it starts.
    struct EditorChoice {
        QString title;
        QIcon icon;
        std::function<void(const QString& path)> open;
    };
    // The choices as they are now, the desktop's applications as the last look-up found them
    // (none before the first has ended); with withIcons, each with its icon.
    static QList<EditorChoice> editorChoices(bool withIcons = false);
    // Asks the desktop again for its applications, off the window's thread (a desktop of very
    // many entries takes long to read): then, on the window's thread, editorChoices() knows them
    // and then (when given, and context is still there) runs. A look-up already running serves.
    static void lookUpEditors(QObject* context = nullptr, std::function<void()> then = {});
    // Whether a look-up of the desktop's applications has ended.
    static bool editorsKnown();
    // The MIME types of a script's file, whose applications the menu lists.
    static QStringList scriptFileTypes();
    // A command line split into words as a shell splits them (quotes and backslashes), with no
    // expansion of any kind.
    static QStringList splitCommandWords(const QString& command);
    // Starts an external edit with the choice of that title (a running one is stopped first,
    // after the user agreed). Nothing without a name.
    void externalEdit(const QString& choiceTitle);
    // Asks "Stop Editing Externally?" while an edit runs; answers whether none runs afterwards.
    bool cancelExternalEdit();
    void cancelExternalEditDontAsk();
    bool editingExternally() const { return editingExternally_; }
    QString externPath() const { return externPath_; }
    // Reads a saved change back (the watcher calls it, coalesced).
    void externFileChanged();
    // The message the wash shows after a refused outside file (empty when none).
    QString externMessage() const;
    static constexpr qint64 maxExternalFileSize = 16 * 1024 * 1024;

    // ---- Loading -----------------------------------------------------------------------------
    // A script longer than loadChunkChars() goes into the text view in pieces of about that
    // many characters, one per pass of the event loop; meanwhile the text view is read-only.
    //
    // A script whose lines the text view does not lay out (KTTextLines: a line of millions of
    // characters, or many long lines together) is shown read-only with its long lines cut, and an
    // alert says so; its text is kept whole: it runs, is stored, saved and edited externally as
    // it is.
    bool showsCut() const { return shownCut_; }
    static int loadChunkChars();
    static void setLoadChunkChars(int chars);  // tests
    bool isLoading() const { return loading_; }
    // The passes the last load took (1 for a text in one piece).
    int loadPasses() const { return loadPasses_; }
    // Puts the rest of a text being loaded in at once.
    void finishLoading();
    // The script's whole text, also while it is being loaded.
    QString currentText() const;

signals:
    // A text given in pieces is all in.
    void textLoaded();

public:

    // ---- Toolbar ("ScriptEditor Toolbar") --------------------------------------------------
    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;
    // Every item is enabled exactly when the script has a name; Run shows Stop while running.
    void validateToolbarItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // Places the naming bar, the split views and the drape for the state as it is (after a block
    // of animation, and when the view changes size).
    void layOut();
    int namingBarHeight() const;
    // Runs the step when the block just ended has played (at once when nothing plays).
    void afterBlock(std::function<void()> step);
    void slideNamingBar(bool open);
    void setConsoleImage();
    bool dragConsoleDivider(QEvent* event);
    void relabelTab(const QString& label);
    void commonNamingUpkeep();
    void closeNamingBar();
    void setText(const QString& text);
    void tellShownCut();
    // Read-only while the text loads, shows cut or is edited externally.
    void updateReadOnly();
    void loadNextPiece();
    void endLoading();
    void handOver(int kind, const QString& text, const QString& line = QString());
    void setShowsEditing(bool shows);
    void stopWatching();
    bool mayRun();
    // The find bar opens only while neither the naming bar shows nor an external edit runs.
    void updateFindOpenable();
    // The find panel: every line of the script that holds the field's text (letter case
    // ignored), at most maxFindResults of them; choosing one selects its match in the text.
    void updateFindResults();
    void showFindResult(QListWidgetItem* item);

public:
    static constexpr int maxFindResults = 1000;

private:

    KTDocumentServices* document_ = nullptr;
    QPointer<QWidget> window_;
    QPointer<DVIdentifiedView> view_;
    KTDict dict_;
    QString name_;

    KTScriptEditorTextView* textView_ = nullptr;
    QPointer<KTFileFindView> fileFindView_;
    SMLSyntaxColouring* syntaxColouring_ = nullptr;
    KTScriptDrapeView* drape_ = nullptr;
    DVAttributesView* atts_ = nullptr;
    QLineEdit* askForNameText_ = nullptr;
    QPushButton* askForNameOKButton_ = nullptr;
    QPushButton* askForNameCancelButton_ = nullptr;
    QLabel* askForNameScriptExists_ = nullptr;
    QWidget* editorArea_ = nullptr;
    // The split views lie in clips: a pane is hidden by making its split view larger than the
    // clip, so that the pane lies outside it.
    QWidget* splitClip_ = nullptr;
    QWidget* sideClip_ = nullptr;
    QWidget* strip_ = nullptr;
    QSplitter* mainSplit_ = nullptr;
    QSplitter* sideSplit_ = nullptr;
    bool consoleSliding_ = false;
    bool sideSliding_ = false;
    // A drag of the console's divider from the strip: where it began.
    bool draggingDivider_ = false;
    int dragStartY_ = 0;
    int dragStartHeight_ = 0;
    QWidget* sideHost_ = nullptr;
    QWidget* consolePane_ = nullptr;
    QToolButton* consoleButton_ = nullptr;
    KTConsolePage* consoleView_ = nullptr;
    QWidget* errorsView_ = nullptr;
    QWidget* snippetsView_ = nullptr;
    QWidget* findView_ = nullptr;
    QLineEdit* findField_ = nullptr;
    QListWidget* findResults_ = nullptr;
    QLabel* findCount_ = nullptr;
    QTimer* findTimer_ = nullptr;
    QWidget* currentView_ = nullptr;
    QListWidget* errorsTable_ = nullptr;
    int consoleHeight_ = 160;
    int sideWidth_ = 220;

    bool attsIsOpen_ = false;
    bool firstTime_ = false;
    bool isRunning_ = false;
    bool cancelling_ = false;
    bool consoleOut_ = true;
    bool sidebarOut_ = false;
    bool runAllowed_ = false;
    QList<QVariantMap> errors_;
    KTConsoleSessionRef currentSession_;
    QList<QPointer<KTJavascriptRunController>> runners_;
    QList<QPointer<KTToolbarItem>> toolbarItems_;
    QPointer<KTRYZImagePopUpButton> externButton_;
    // The text the record holds (as last read or stored); a clean-up stores only a change.
    QString storedText_;
    bool mustStore_ = false;
    // A text shown with its long lines cut: the whole text.
    bool shownCut_ = false;
    QString wholeText_;
    // Loading in pieces: the whole text, and how much of it is in the text view.
    bool loading_ = false;
    QString pendingText_;
    qsizetype loadedUpTo_ = 0;
    int loadPasses_ = 1;

    // External editing.
    bool editingExternally_ = false;
    QString externPath_;
    QFileSystemWatcher* externWatcher_ = nullptr;
    QTimer* externTimer_ = nullptr;
    QPointer<DVWash> wash_;
    QPointer<QLabel> washMessage_;
    bool loadingText_ = false;  // setText is replacing the text: no edit of the person's
};
