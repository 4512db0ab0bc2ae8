#pragma once
// The page of the documentation browser and of the help view: a web view where this display can
// draw web pages, and otherwise a plain text browser of the same pages.
//
// Qt WebEngine draws its pages through a Qt Quick widget, which on a window system needs OpenGL
// unless Qt Quick draws in software: on a display without it (an X server without GLX,
// QT_XCB_GL_INTEGRATION=none, a remote or virtual display) showing such a widget ends the
// program. Whether web pages can be drawn is decided once, when the first page view is made
// (webPagesDrawable()); without them the page view shows the program's own help pages (qrc: and
// local files) as rich text, with links, history, text size and printing, and hands an address on
// the web to the desktop's web browser.
//
// Either way the view keeps to the pages its owner allows: a navigation rule, when one is given,
// answers for every address the view is asked to show (and, for web pages, every frame's).

#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QTextBrowser;
class QWebEngineView;

class KTPageView : public QWidget {
    Q_OBJECT
public:
    // Whether the view shows the address (true) or leaves it, having handed it elsewhere or not.
    using NavigationRule = std::function<bool(const QUrl& url, bool isMainFrame)>;

    explicit KTPageView(QWidget* parent = nullptr, NavigationRule rule = {});
    ~KTPageView() override;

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

    void load(const QUrl& url);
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

    NavigationRule rule_;
    QWebEngineView* web_ = nullptr;
    QPointer<QTextBrowser> text_;
    qreal zoom_ = 1.0;
    qreal basePointSize_ = 0;
};
