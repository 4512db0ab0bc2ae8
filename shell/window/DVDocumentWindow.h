#pragma once
// The window of every document. It draws the line under its top bar (the toolbar) itself,
// posts "DVResponderDidChange" when the keyboard focus moves to another of its views, closes
// with the genie effect when both animation settings ask for it, and brings the welcome window
// back when the last document window closes (unless the application is quitting).

#include <QAbstractItemView>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "platform/KTToolbar.h"
#include "shell/tabs/DVTabWindowHost.h"
class QWidget;


extern const QString DVResponderDidChange;  // "DVResponderDidChange"

class DVDocumentWindow : public QMainWindow, public DVTabWindowHost {
    Q_OBJECT
public:
    explicit DVDocumentWindow(QObject* document = nullptr, QWidget* parent = nullptr);
    ~DVDocumentWindow() override;

    QObject* document() const { return document_; }
    void setDocument(QObject* document) { document_ = document; }

    // YES lets the window leave its top-bar line out while it shows no toolbar.
    void setShowLine(bool showLine);
    bool showLine() const { return showLine_; }
    // The height of the top bar: the toolbar when one is shown, else 0.
    int topBarHeight() const;
    // Whether the line is drawn now, and its grey (0.585 while active, 0.809 otherwise).
    bool drawsTitleBarLine() const;
    double titleBarLineGrey() const;

    // Gives the keyboard focus to a view and posts DVResponderDidChange (not for no view).
    bool makeFirstResponder(QWidget* responder);
    void performClose(QObject* sender = nullptr);

    // The toolbar shown (the window owns it); installing one lets the previous go.
    KTToolbar* toolbar() const { return toolbar_; }
    void setToolbar(KTToolbar* toolbar);

    // What the tabs ask of the window.
    QObject* hostDocument() const override { return document_; }
    KTToolbar* windowToolbar() const override { return toolbar(); }
    void setWindowToolbar(KTToolbar* toolbar) override { setToolbar(toolbar); }
    bool isTabBarHidden() const override { return tabBarHidden_; }
    void setTabBarHidden(bool hidden) { tabBarHidden_ = hidden; }
    // The mode table of the window's layout; its selection is the mode row.
    void setModeTable(QAbstractItemView* table) { modeTable_ = table; }
    QAbstractItemView* modeTable() const { return modeTable_; }
    void selectModeRow(int row) override;
    void clearModeSelection() override;
    int selectedModeRow() const;
    QString myMode() const override;

    // The closing effect (the genie, when both animation settings ask for it), once: the window
    // is drawn as it stands and shrinks away, and is hidden at its end. The document plays it
    // before it tears anything of the window's views down; a window closed otherwise plays it
    // as it closes.
    void playCloseEffect();

    bool isTerminating() const { return terminating_; }
    void applicationWillTerminate() { terminating_ = true; }
    bool allowsClose() const { return allowClose_; }

    // How the window finds the welcome window and the open documents; set by the application.
    static void setWelcomeWindowProvider(std::function<QWidget*()> provider);
    // The application's own welcome window, used while no other provider is set; installed by
    // the document (the welcome window lies above the shell).
    static void setDefaultWelcomeWindowProvider(std::function<QWidget*()> provider);
    static void setOpenDocumentCounter(std::function<int()> counter);
    static QWidget* welcomeWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusMoved(QWidget* now);
    void placeTitleBarLine();
    void afterClose();

    bool terminating_ = false;
    bool allowClose_ = false;
    bool effectPlayed_ = false;
    bool inEffect_ = false;
    bool showLine_ = false;
    QPointer<QObject> document_;
    QPointer<KTToolbar> toolbar_;
    QWidget* titleLine_ = nullptr;
    bool postingFocus_ = false;
    bool tabBarHidden_ = false;
    QPointer<QAbstractItemView> modeTable_;
};
