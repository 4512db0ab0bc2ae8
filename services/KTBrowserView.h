#pragma once
// A small web browser for the documentation, shown in a document tab (tab type "Browser View")
// or alone in a window: address field, back and forward, home, text size, stop and reload,
// print, a search field with search scopes, the page's icon, and a button that moves the page
// into a window of its own. Where this display cannot draw web pages (KTPageView), it shows the
// program's own help pages plainly and hands addresses on the web to the desktop's web browser.
// Either way it shows no local file nor any other address that is neither a help page nor the web
// (KTPageView::destinationOf): a line over the page says so and the address field goes back to the
// page shown.

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class DVIdentifiedView;
class QLabel;
class QLineEdit;
class QToolButton;
class KTPageView;
class QWidget;

class KTBrowserView : public QObject, public DVTabController, public DVTabCleanUp, public DVTabRefresh {
    Q_OBJECT
public:
    explicit KTBrowserView(const QString& url, QObject* parent = nullptr);
    ~KTBrowserView() override;

    // The view placed in a tab or made a window's content; identifier "Browser View".
    DVIdentifiedView* view() override { return view_; }
    void refresh() override {}
    void cleanUp() override {}

    // The page: a web view, or a plain view of the program's own pages (KTPageView).
    KTPageView* webView() const { return webView_; }
    QLineEdit* urlField() const { return urlField_; }
    QLineEdit* searchField() const { return searchField_; }
    QWidget* windowButton() const;

    // The documentation home page: the program's own help pages, which answer without a network.
    static QString homePage();
    // What the address field makes of typed text: "http://" goes in front of text without a
    // scheme.
    static QUrl addressForTypedText(const QString& text);
    // The names of the search scopes, in menu order; the first search uses "All Documentation".
    static QStringList scopes();
    // The address a search of the text in the scope loads; empty for an empty text or a name
    // that is no scope.
    static QUrl searchAddress(const QString& scope, const QString& text);

    // The actions of the browser's controls.
    void backForwardButton(int tag);  // 0 back, anything else forward
    void homeButton();
    void textSizeButton(int segment);  // 0 smaller, anything else larger
    void stopReloadButton();
    void urlFieldAction();
    void searchFieldAction();
    void searchFieldMenuItem(const QString& title);
    void windowButtonAction();
    void printPage();
    bool isLoading() const { return loading_; }

    // The document opens web pages in tabs through the tab controller factory.
    static void registerWithTabs();
    // Opens an address in a browser window of its own (the application controller installs it).
    static void setWindowOpener(std::function<void(const QString& url)> opener);

private:
    void loadAddress(const QUrl& url);
    void adjustLayout();
    void pageTitleChanged(const QString& title);
    void pageIconChanged(const QIcon& icon);

    QPointer<DVIdentifiedView> view_;
    KTPageView* webView_ = nullptr;
    QLineEdit* urlField_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QLabel* favicon_ = nullptr;
    QToolButton* stopReload_ = nullptr;
    QToolButton* windowButton_ = nullptr;
    bool loading_ = false;
};
