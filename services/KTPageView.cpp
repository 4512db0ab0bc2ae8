#include "services/KTPageView.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

std::optional<bool>& decided()
{
    static std::optional<bool> drawable;
    return drawable;
}

std::function<void(const QUrl&)>& externalOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

bool probeWebPages()
{
    const QString platform = QGuiApplication::platformName();
    // In memory the pages are composed without the window system's OpenGL.
    if (platform == QLatin1String("offscreen"))
        return true;
    // Qt Quick drawing in software needs no OpenGL.
    QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (backend.isEmpty())
        backend = qgetenv("QMLSCENE_DEVICE");
    if (backend == "software" || backend == "softwarecontext")
        return true;
    // Asked for no OpenGL at all: nothing to try (the attempt would only warn).
    if (platform == QLatin1String("xcb") && qgetenv("QT_XCB_GL_INTEGRATION") == "none")
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    context.doneCurrent();
    return true;
}

bool isOwnPage(const QUrl& url)
{
    return url.scheme() == QLatin1String("qrc") || url.isLocalFile();
}

// A web page that asks the view's rule before it goes anywhere.
class RuledWebPage : public QWebEnginePage {
public:
    RuledWebPage(KTPageView::NavigationRule rule, QObject* parent) : QWebEnginePage(parent), rule_(std::move(rule)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!rule_)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        return rule_(url, isMainFrame);
    }

private:
    KTPageView::NavigationRule rule_;
};

// The plain view: shows the program's own pages, asks the rule first, and hands the web to the
// desktop.
class PlainPage : public QTextBrowser {
public:
    PlainPage(KTPageView::NavigationRule rule, QWidget* parent) : QTextBrowser(parent), rule_(std::move(rule))
    {
        setOpenLinks(true);
        setOpenExternalLinks(false);
        // A page's own margins (padding in its style) are not drawn here: the view keeps a margin.
        document()->setDocumentMargin(16);
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
        const QUrl url = name.isRelative() && !source().isEmpty() ? source().resolved(name) : name;
        if (rule_ && !rule_(url, true))
            return;
        if (!isOwnPage(url)) {
            KTPageView::openOutside(url);
            return;
        }
        QTextBrowser::doSetSource(url, type);
    }

private:
    KTPageView::NavigationRule rule_;
};

}  // namespace

KTPageView::KTPageView(QWidget* parent, NavigationRule rule) : QWidget(parent), rule_(std::move(rule))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (webPagesDrawable())
        makeWebView();
    else
        makeTextView();
}

KTPageView::~KTPageView() = default;

bool KTPageView::webPagesDrawable()
{
    if (!decided())
        decided() = probeWebPages();
    return *decided();
}

void KTPageView::setWebPagesDrawable(std::optional<bool> drawable) { decided() = drawable; }

void KTPageView::openOutside(const QUrl& url)
{
    // A page's link may name any scheme: only the web's and mail's leave the program.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("mailto"))
        return;
    if (externalOpener())
        externalOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void KTPageView::setExternalOpener(std::function<void(const QUrl&)> opener) { externalOpener() = std::move(opener); }

void KTPageView::makeWebView()
{
    web_ = new QWebEngineView(this);
    web_->setObjectName(QStringLiteral("webPage"));
    if (rule_)
        web_->setPage(new RuledWebPage(rule_, web_));
    layout()->addWidget(web_);
    connect(web_, &QWebEngineView::urlChanged, this, &KTPageView::urlChanged);
    connect(web_, &QWebEngineView::titleChanged, this, &KTPageView::titleChanged);
    connect(web_, &QWebEngineView::iconChanged, this, &KTPageView::iconChanged);
    connect(web_, &QWebEngineView::loadStarted, this, &KTPageView::loadStarted);
    connect(web_, &QWebEngineView::loadFinished, this, &KTPageView::loadFinished);
}

void KTPageView::makeTextView()
{
    auto* text = new PlainPage(rule_, this);
    text->setObjectName(QStringLiteral("plainPage"));
    text_ = text;
    basePointSize_ = text->font().pointSizeF();
    layout()->addWidget(text);
    // A page of ours is there as soon as it is set; the news comes through the event loop, as
    // a web page's does (and so reaches a view placed after it was made).
    connect(text, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        QMetaObject::invokeMethod(
            this,
            [this, url, title = title()] {
                emit urlChanged(url);
                emit titleChanged(title);
                emit loadFinished(true);
            },
            Qt::QueuedConnection);
    });
}

QTextBrowser* KTPageView::textView() const { return text_; }

void KTPageView::load(const QUrl& url)
{
    if (web_)
        web_->load(url);
    else if (text_)
        text_->setSource(url);
}

QUrl KTPageView::url() const
{
    if (web_)
        return web_->url();
    return text_ ? text_->source() : QUrl();
}

QString KTPageView::title() const
{
    if (web_)
        return web_->title();
    return text_ ? text_->documentTitle() : QString();
}

void KTPageView::back()
{
    if (web_)
        web_->back();
    else if (text_)
        text_->backward();
}

void KTPageView::forward()
{
    if (web_)
        web_->forward();
    else if (text_)
        text_->forward();
}

void KTPageView::reload()
{
    if (web_)
        web_->reload();
    else if (text_)
        text_->reload();
}

void KTPageView::stop()
{
    if (web_)
        web_->stop();
}

qreal KTPageView::zoomFactor() const { return web_ ? web_->zoomFactor() : zoom_; }

void KTPageView::setZoomFactor(qreal factor)
{
    if (web_) {
        web_->setZoomFactor(factor);
        return;
    }
    zoom_ = factor;
    if (text_ && basePointSize_ > 0) {
        QFont font = text_->font();
        font.setPointSizeF(basePointSize_ * factor);
        text_->setFont(font);
    }
}

void KTPageView::print(const std::shared_ptr<QPrinter>& printer)
{
    if (text_) {
        text_->print(printer.get());
        return;
    }
    if (!web_)
        return;
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(web_, &QWebEngineView::printFinished, this, [printer, done](bool) { disconnect(*done); });
    web_->print(printer.get());
}
