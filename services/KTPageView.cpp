#include "services/KTPageView.h"

#include "platform/KTSealedTextDocument.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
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

using Admit = std::function<bool(const QUrl& url, bool isMainFrame)>;

// A web page that asks the view before it goes anywhere, in every frame.
class RuledWebPage : public QWebEnginePage {
public:
    RuledWebPage(Admit admit, QObject* parent) : QWebEnginePage(parent), admit_(std::move(admit)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return admit_(url, isMainFrame);
    }

private:
    Admit admit_;
};

class PlainPage;

// The plain view's document: its pictures and style sheets come through the view, which reads
// only the program's own resources (and nothing else: see KTSealedTextDocument).
class PlainDocument : public KTSealedTextDocument {
public:
    PlainDocument(PlainPage* page);
};

// The plain view: shows the program's own pages and asks the view before it goes anywhere.
class PlainPage : public QTextBrowser {
public:
    PlainPage(Admit admit, QWidget* parent) : QTextBrowser(parent), admit_(std::move(admit))
    {
        setDocument(new PlainDocument(this));
        setOpenLinks(true);
        setOpenExternalLinks(false);
        // A page's own margins (padding in its style) are not drawn here: the view keeps a margin.
        document()->setDocumentMargin(16);
    }

    // A page, picture or style sheet: read from the program's own resources, a page only from
    // the help pages; nothing for any other address.
    QVariant ownResourceData(int type, const QUrl& name) const
    {
        const QUrl url = name.isRelative() && !source().isEmpty() ? source().resolved(name) : name;
        const bool part = type == QTextDocument::ImageResource || type == QTextDocument::StyleSheetResource;
        if (!part && KTPageView::destinationOf(url) != KTPageView::Destination::OwnPage)
            return QVariant();
        const QString resource = KTPageView::ownResource(url);
        QFile file(resource);
        if (resource.isEmpty() || !file.open(QIODevice::ReadOnly))
            return QVariant();
        return file.readAll();
    }

    QVariant loadResource(int type, const QUrl& name) override { return ownResourceData(type, name); }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
        const QUrl url = name.isRelative() && !source().isEmpty() ? source().resolved(name) : name;
        if (admit_(url, true))
            QTextBrowser::doSetSource(url, type);
    }

private:
    Admit admit_;
};

PlainDocument::PlainDocument(PlainPage* page)
    : KTSealedTextDocument([page](int type, const QUrl& name) { return page->ownResourceData(type, name); }, page)
{
}

// An address as the notice names it: one line of at most a hundred characters.
QString shortText(const QString& address)
{
    constexpr int kLongest = 100;
    QString text = address.simplified();
    if (text.size() > kLongest)
        text = text.left(text.at(kLongest - 2).isHighSurrogate() ? kLongest - 2 : kLongest - 1) + QChar(0x2026);
    return text;
}

QString shortAddress(const QUrl& url) { return shortText(url.toDisplayString()); }

}  // namespace

KTPageView::KTPageView(QWidget* parent, WebPages webPages) : QWidget(parent), webPages_(webPages)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("pageNotice"));
    // The address is shown as written, never read as markup.
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(8, 5, 8, 5);
    notice_->setAutoFillBackground(true);
    QPalette palette = notice_->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xce));
    palette.setColor(QPalette::WindowText, QColor(0x3d, 0x2e, 0x00));
    notice_->setPalette(palette);
    notice_->hide();
    layout->addWidget(notice_);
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

QString KTPageView::ownResource(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("qrc") || !url.host().isEmpty())
        return QString();
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("/..")))
        return QString();
    // Only the program's resources are asked: a path starting ":/" never reaches the disk.
    const QString resource = QLatin1Char(':') + path;
    if (!QFileInfo(resource).isFile())
        return QString();
    return resource;
}

KTPageView::Destination KTPageView::destinationOf(const QUrl& url)
{
    if (ownResource(url).startsWith(QLatin1String(":/help/")))
        return Destination::OwnPage;
    const QString scheme = url.scheme();
    if (url.isValid()
        && (((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
            || (scheme == QLatin1String("mailto") && !url.path().isEmpty())))
        return Destination::Web;
    return Destination::Refused;
}

QString KTPageView::refusalText(const QUrl& url, bool webInView)
{
    const QString address = shortAddress(url);
    if (webInView)
        return QStringLiteral("\u201c%1\u201d was not opened: this browser shows only Kelto\u2019s help pages and "
                              "web pages.")
            .arg(address);
    return QStringLiteral("\u201c%1\u201d was not opened: Kelto\u2019s help shows only its own pages, and opens "
                          "web and mail addresses in your browser or mail program.")
        .arg(address);
}

bool KTPageView::admit(const QUrl& url, bool isMainFrame)
{
    const bool webInView = web_ && webPages_ == WebPages::InView;
    switch (destinationOf(url)) {
    case Destination::OwnPage:
        if (isMainFrame)
            setNotice(QString());
        return true;
    case Destination::Web:
        if (webInView && url.scheme() != QLatin1String("mailto")) {
            if (isMainFrame)
                setNotice(QString());
            return true;
        }
        if (isMainFrame) {
            setNotice(QString());
            openOutside(url);
        }
        return false;
    case Destination::Refused:
        break;
    }
    if (isMainFrame)
        setNotice(refusalText(url, webInView));
    return false;
}

QString KTPageView::notAnAddressText(const QString& typed)
{
    return QStringLiteral("\u201c%1\u201d was not opened: it is not an address.").arg(shortText(typed));
}

void KTPageView::refuseTypedText(const QString& typed) { setNotice(notAnAddressText(typed)); }

void KTPageView::setNotice(const QString& text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString KTPageView::notice() const { return notice_->text(); }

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
    web_->setPage(new RuledWebPage([this](const QUrl& url, bool isMainFrame) { return admit(url, isMainFrame); }, web_));
    // Our pages read nothing from the disk either.
    web_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // The page takes the height the notice over it does not need.
    static_cast<QVBoxLayout*>(layout())->addWidget(web_, 1);
    connect(web_, &QWebEngineView::urlChanged, this, &KTPageView::urlChanged);
    connect(web_, &QWebEngineView::titleChanged, this, &KTPageView::titleChanged);
    connect(web_, &QWebEngineView::iconChanged, this, &KTPageView::iconChanged);
    connect(web_, &QWebEngineView::loadStarted, this, &KTPageView::loadStarted);
    connect(web_, &QWebEngineView::loadFinished, this, &KTPageView::loadFinished);
}

void KTPageView::makeTextView()
{
    auto* text = new PlainPage([this](const QUrl& url, bool isMainFrame) { return admit(url, isMainFrame); }, this);
    text->setObjectName(QStringLiteral("plainPage"));
    text_ = text;
    basePointSize_ = text->font().pointSizeF();
    static_cast<QVBoxLayout*>(layout())->addWidget(text, 1);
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

bool KTPageView::load(const QUrl& url)
{
    const QUrl target = text_ && url.isRelative() && !text_->source().isEmpty() ? text_->source().resolved(url) : url;
    if (!admit(target, true))
        return false;
    if (web_)
        web_->load(target);
    else if (text_)
        text_->setSource(target);
    return true;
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
    // The web engine draws the page into the printer on a thread of its own, until it says it
    // has finished; this view may go before (its tab or window closed), and the printer stays
    // until then all the same (for the rest of the run when the view went first). The list is
    // never destroyed: no printer is taken down after the application.
    static auto* const printing = new QList<std::shared_ptr<QPrinter>>;
    printing->append(printer);
    QPrinter* const kept = printer.get();
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(web_, &QWebEngineView::printFinished, web_, [kept, done](bool) {
        disconnect(*done);
        printing->removeIf([kept](const std::shared_ptr<QPrinter>& p) { return p.get() == kept; });
    });
    web_->print(kept);
}
