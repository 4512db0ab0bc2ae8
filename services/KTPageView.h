#pragma once
// The page of the documentation browser and of the help view: a web view where this display can
// draw web pages, and otherwise a plain text browser of the same pages.
//
// Qt WebEngine draws its pages through a Qt Quick widget, which on a window system needs OpenGL
// unless Qt Quick draws in software: on a display without it (an X server without GLX,
// QT_XCB_GL_INTEGRATION=none, a remote or virtual display) showing such a widget ends the
// program. Whether web pages can be drawn is decided once, when the first page view is made
// (webPagesDrawable()); without them the page view shows the program's own help pages as rich
// text, with links, history, text size and printing, and hands an address on the web to the
// desktop's web browser.
//
// Every address that reaches the view, however it comes (load(), a followed link, history, a
// web page's navigation in any frame), is judged by destinationOf(): the program's own help pages
// (resources below ":/help/") are shown; web and mail addresses are shown in the web view where
// the owner lets it show the web, and otherwise handed to the desktop (openOutside()); any other
// address (a local file, data:, ftp:, javascript:, another resource of the program, a path that
// leads out of the help pages) is refused: nothing of it is read, the page shown stays, and a
// line above the page says why (notice()). The plain view reads the pictures and style sheets of
// its pages from the program's own resources only.
#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPrinter;
class QTextBrowser;
class QWebEngineView;

class KTPageView : public QWidget {
    Q_OBJECT
public:
    // Where web and mail addresses go: web pages into the web view (the documentation browser) or
    // every one of them to the desktop (the help view). The plain view always hands them out.
    enum class WebPages { InView, Outside };
    // What becomes of an address: shown as one of the program's own pages, a web or mail address
    // (http, https with a host; mailto), or refused.
    enum class Destination { OwnPage, Web, Refused };

    explicit KTPageView(QWidget* parent = nullptr, WebPages webPages = WebPages::InView);
    ~KTPageView() override;

    // The one rule for every address the view meets.
    static Destination destinationOf(const QUrl& url);
    // The resource of the program that a qrc: address names (":/help/index.html" for
    // "qrc:/help/sub/../index.html"); empty when it names none: another scheme, a host, a path
    // that leads above the resources, a missing resource or a folder.
    static QString ownResource(const QUrl& url);
    // The line the view shows over a refused address: what it shows and where web addresses go
    // (into the view or to the desktop).
    static QString refusalText(const QUrl& url, bool webInView);

    // Whether this display can draw web pages: Qt Quick draws in software (QT_QUICK_BACKEND),
    // the platform composes its windows in memory (offscreen), or an OpenGL context can be made
    // on it. Decided at the first call.
    static bool webPagesDrawable();
    // Tests: decide for the page views made from now on (nothing: probe the display again).
    static void setWebPagesDrawable(std::optional<bool> drawable);

    // Opens a web or mail address outside the program (the desktop's web browser or mail
    // program); any other address goes nowhere.
    static void openOutside(const QUrl& url);
    // Tests: where openOutside() sends addresses; empty: the desktop.
    static void setExternalOpener(std::function<void(const QUrl&)> opener);

    // The web view, or nothing when the view shows plain pages; the plain view, or nothing.
    QWebEngineView* webView() const { return web_; }
    QTextBrowser* textView() const;

    // Shows the address, hands it outside or refuses it (destinationOf()); true when the view goes
    // to it.
    bool load(const QUrl& url);
    // Says over the page that the text typed makes no address (the page shown stays).
    void refuseTypedText(const QString& typed);
    static QString notAnAddressText(const QString& typed);
    // The line over the page that tells why an address was not opened; empty while none shows
    // (an address shown or handed outside since takes it away).
    QString notice() const;
    QUrl url() const;
    QString title() const;
    void back();
    void forward();
    void reload();
    void stop();
    qreal zoomFactor() const;
    void setZoomFactor(qreal factor);
    // Prints the page; the printer is kept until the page is on it.
    void print(const std::shared_ptr<QPrinter>& printer);

signals:
    void urlChanged(const QUrl& url);
    void titleChanged(const QString& title);
    void iconChanged(const QIcon& icon);
    void loadStarted();
    void loadFinished(bool ok);

private:
    void makeWebView();
    void makeTextView();
    // Answers whether the view goes to the address: hands it outside or refuses it (with the
    // notice) otherwise. In a web page's frame other than the main one nothing is handed out or
    // said.
    bool admit(const QUrl& url, bool isMainFrame);
    void setNotice(const QString& text);

    WebPages webPages_;
    QLabel* notice_ = nullptr;
    QWebEngineView* web_ = nullptr;
    QPointer<QTextBrowser> text_;
    qreal zoom_ = 1.0;
    qreal basePointSize_ = 0;
};
