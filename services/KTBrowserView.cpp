/*
 * Runs a small web browser made of a toolbar over a KTPageView, for use in a document window's tab
 * or in a window of its own. Typed addresses and searches are first turned into a QUrl by static
 * functions, then pass through loadAddress, which keeps the address field in step with the page.
 * Signals from the page flow back into the field, the stop/reload button, and the tab or window
 * title and icon. Two things are shared by all browsers: the opener behind the window button and
 * the maker registered with the tab factory.
 */
#include "services/KTBrowserView.h"

#include "core/util/DVWindowHelpers.h"
#include "platform/KTFilePanel.h"
#include "platform/KTNamedImage.h"
#include "platform/KTSettings.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "services/KTPageView.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <memory>

namespace {

std::function<void(const QString&)>& windowOpener()
{
    // One opener serves every browser. It is handed out by reference so that setWindowOpener can
    // assign it, and it stays empty until then.
    static std::function<void(const QString&)> opener;
    return opener;
}

// A value placed into a query: every byte but letters, digits and "-._~" is escaped, so "&",
// "=", "+", "?" and "#" stay part of the value.
QString escaped(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The public web search engine of the first two scopes; a setting may name another.
QString searchEngine()
{
    // A setting that is missing or holds only spaces falls back to the default engine.
    QString engine = KTSettings::standard().string(QStringLiteral("DVSearchEngineURL")).trimmed();
    if (engine.isEmpty())
        engine = QStringLiteral("https://www.google.com");
    while (engine.endsWith(u'/'))
        engine.chop(1);
    return engine;
}

// Empty when the website address has no host, a case searchAddress guards against.
QString makerDomain() { return QUrl(DVWebsiteURL()).host(); }

QToolButton* toolButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

KTBrowserView::KTBrowserView(const QString& url, QObject* parent) : QObject(parent)
{
    // The view is made without a parent, so no widget owns it until it is placed in one; the
    // destructor passes it to deleteUnplacedView for that reason.
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("BrowserView"));
    view->setIdentifier(QStringLiteral("Browser View"));
    view->setController(this);
    view_ = view;

    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(view);
    bar->setObjectName(QStringLiteral("browserBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);

    auto* back = toolButton(bar, QStringLiteral("back"), QStyle::SP_ArrowBack, QStringLiteral("Back"));
    auto* forward = toolButton(bar, QStringLiteral("forward"), QStyle::SP_ArrowForward, QStringLiteral("Forward"));
    // The numbers are the tags backForwardButton expects: 0 goes back, anything else goes forward.
    connect(back, &QToolButton::clicked, this, [this] { backForwardButton(0); });
    connect(forward, &QToolButton::clicked, this, [this] { backForwardButton(1); });
    auto* home = toolButton(bar, QStringLiteral("home"), QStyle::SP_DirHomeIcon, QStringLiteral("Documentation Home"));
    connect(home, &QToolButton::clicked, this, [this] { homeButton(); });
    auto* smaller = new QToolButton(bar);
    smaller->setObjectName(QStringLiteral("textSmaller"));
    smaller->setText(QStringLiteral("A-"));
    smaller->setToolTip(QStringLiteral("Make Text Smaller"));
    smaller->setAutoRaise(true);
    connect(smaller, &QToolButton::clicked, this, [this] { textSizeButton(0); });
    auto* larger = new QToolButton(bar);
    larger->setObjectName(QStringLiteral("textLarger"));
    larger->setText(QStringLiteral("A+"));
    larger->setToolTip(QStringLiteral("Make Text Larger"));
    larger->setAutoRaise(true);
    connect(larger, &QToolButton::clicked, this, [this] { textSizeButton(1); });
    stopReload_ = toolButton(bar, QStringLiteral("stopReload"), QStyle::SP_BrowserReload, QStringLiteral("Reload"));
    connect(stopReload_, &QToolButton::clicked, this, [this] { stopReloadButton(); });

    favicon_ = new QLabel(bar);
    favicon_->setObjectName(QStringLiteral("favicon"));
    favicon_->setFixedSize(16, 16);
    favicon_->setScaledContents(true);
    favicon_->setPixmap(QPixmap::fromImage(KTNamedImage::image(QStringLiteral("Globe"))));
    urlField_ = new QLineEdit(bar);
    urlField_->setObjectName(QStringLiteral("urlField"));
    connect(urlField_, &QLineEdit::returnPressed, this, [this] { urlFieldAction(); });

    searchField_ = new QLineEdit(bar);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setClearButtonEnabled(true);
    // The placeholder is more than a hint: it stores the current search scope, which
    // searchFieldAction reads back. It must therefore equal one of the strings in scopes(), or the
    // search yields no address.
    searchField_->setPlaceholderText(QStringLiteral("All Documentation"));
    searchField_->setMaximumWidth(220);
    auto* scopeMenu = new QMenu(searchField_);
    for (const QString& scope : scopes())
        scopeMenu->addAction(scope, this, [this, scope] { searchFieldMenuItem(scope); });
    QAction* scopeAction = searchField_->addAction(searchField_->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                   QLineEdit::LeadingPosition);
    scopeAction->setToolTip(QStringLiteral("Search In"));
    connect(scopeAction, &QAction::triggered, this, [this, scopeMenu] {
        scopeMenu->popup(searchField_->mapToGlobal(QPoint(0, searchField_->height())));
    });
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { searchFieldAction(); });

    auto* print = toolButton(bar, QStringLiteral("print"), QStyle::SP_DialogSaveButton, QStringLiteral("Print"));
    // The icon set above remains as the fallback for themes without a print icon.
    print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), print->icon()));
    connect(print, &QToolButton::clicked, this, [this] { printPage(); });
    windowButton_ = toolButton(bar, QStringLiteral("windowButton"), QStyle::SP_TitleBarNormalButton,
                               QStringLiteral("Open in New Window"));
    connect(windowButton_, &QToolButton::clicked, this, [this] { windowButtonAction(); });

    for (QWidget* w : std::initializer_list<QWidget*>{back, forward, home, smaller, larger, stopReload_, favicon_})
        row->addWidget(w);
    // Only the address field stretches, so it takes up the width freed when adjustLayout hides the
    // window button.
    row->addWidget(urlField_, 1);
    row->addWidget(searchField_);
    row->addWidget(print);
    row->addWidget(windowButton_);
    layout->addWidget(bar);

    // Where this display cannot draw web pages, the page shows the program's own pages plainly
    // and hands the web to the desktop's browser.
    webView_ = new KTPageView(view);
    webView_->setObjectName(QStringLiteral("webView"));
    layout->addWidget(webView_, 1);
    // Keeps the field right for moves that did not start in it, such as a followed link or a step
    // back.
    connect(webView_, &KTPageView::urlChanged, this, [this](const QUrl& u) { urlField_->setText(u.toString()); });
    connect(webView_, &KTPageView::titleChanged, this, &KTBrowserView::pageTitleChanged);
    connect(webView_, &KTPageView::iconChanged, this, &KTBrowserView::pageIconChanged);
    connect(webView_, &KTPageView::loadStarted, this, [this] {
        // loading_ decides what the button does, so it changes together with the icon and the tip;
        // stopReloadButton reads it.
        loading_ = true;
        stopReload_->setIcon(stopReload_->style()->standardIcon(QStyle::SP_BrowserStop));
        stopReload_->setToolTip(QStringLiteral("Stop"));
    });
    connect(webView_, &KTPageView::loadFinished, this, [this] {
        loading_ = false;
        stopReload_->setIcon(stopReload_->style()->standardIcon(QStyle::SP_BrowserReload));
        stopReload_->setToolTip(QStringLiteral("Reload"));
    });

    // The first load comes after the connections so that its signals already find their handlers.
    // An empty address is invalid and loads nothing.
    loadAddress(QUrl(url));
    // The view has no window yet during construction. The delay gives the caller time to place it,
    // since adjustLayout chooses by the kind of window; with this object as the context, the call
    // is dropped if the browser is deleted first.
    QTimer::singleShot(100, this, [this] { adjustLayout(); });
}

KTBrowserView::~KTBrowserView() { DVIdentifiedView::deleteUnplacedView(this, view_); }

QWidget* KTBrowserView::windowButton() const { return windowButton_; }

QString KTBrowserView::homePage() { return QStringLiteral("qrc:/help/index.html"); }

QUrl KTBrowserView::addressForTypedText(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QUrl();
    // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":"; "host:8080" is a host
    // with a port, so a scheme either opens "://" or is one of those written without slashes (the
    // program's own pages, "qrc:/help/index.html", among them: the field shows them so).
    static const QRegularExpression withSlashes(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    static const QRegularExpression bare(QStringLiteral("^(about|mailto|data|javascript|view-source|qrc|file):"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (withSlashes.match(text).hasMatch() || bare.match(text).hasMatch())
        return QUrl(text);
    return QUrl(QStringLiteral("http://") + text);
}

QStringList KTBrowserView::scopes()
{
    // These strings are both the menu titles and the keys that searchAddress compares, so a change
    // here needs the same change there.
    return {QStringLiteral("Google"), makerDomain(), QStringLiteral("All Documentation"), QStringLiteral("Articles"),
            QStringLiteral("Scripting APIs"), QStringLiteral("Report Functions")};
}

// Builds the search address for a scope, or an empty one for empty text or an unknown scope.
QUrl KTBrowserView::searchAddress(const QString& scope, const QString& text)
{
    if (text.isEmpty())
        return QUrl();
    // Escaped before it is joined in, so "a&b c" goes out as "a%26b%20c" and cannot start a
    // parameter of its own.
    const QString q = escaped(text);
    const QString docs = DVWebsiteURL() + QStringLiteral("/kelto/Documentation/search.php");
    QString address;
    // In the maker's scope, "site%3A" is an escaped "site:" and the bare "+" is the space after
    // the domain; a plus typed by the user arrives as "%2B" instead. The check for an empty domain
    // keeps an empty scope from matching it. The "l" value is not always the menu title: "Report
    // Functions" is sent as "Report Function".
    if (scope == QLatin1String("Google"))
        address = searchEngine() + QStringLiteral("/search?q=") + q + QStringLiteral("&ie=utf-8&oe=utf-8");
    else if (!makerDomain().isEmpty() && scope == makerDomain())
        address = searchEngine() + QStringLiteral("/search?hl=en&q=site%3A") + escaped(makerDomain()) + u'+' + q +
                  QStringLiteral("&btnG=Search");
    else if (scope == QLatin1String("All Documentation"))
        address = docs + QStringLiteral("?q=") + q;
    else if (scope == QLatin1String("Articles"))
        address = docs + QStringLiteral("?l=Articles&q=") + q;
    else if (scope == QLatin1String("Scripting APIs"))
        address = docs + QStringLiteral("?l=") + escaped(QStringLiteral("Scripting APIs")) + QStringLiteral("&q=") + q;
    else if (scope == QLatin1String("Report Functions"))
        address = docs + QStringLiteral("?l=") + escaped(QStringLiteral("Report Function")) + QStringLiteral("&q=") + q;
    else
        return QUrl();
    // The parts are already escaped, so strict parsing takes the address as it stands instead of
    // repairing it.
    return QUrl(address, QUrl::StrictMode);
}

void KTBrowserView::loadAddress(const QUrl& url)
{
    // An invalid address leaves both the page and the field untouched.
    if (!url.isValid())
        return;
    urlField_->setText(url.toString());
    // An address the view does not go to (handed to the desktop, or refused with a line over the
    // page) leaves the field on the page shown.
    if (!webView_->load(url))
        urlField_->setText(webView_->url().toString());
}

void KTBrowserView::backForwardButton(int tag)
{
    if (tag == 0)
        webView_->back();
    else
        webView_->forward();
}

void KTBrowserView::homeButton() { loadAddress(QUrl(homePage())); }

void KTBrowserView::textSizeButton(int segment)
{
    const qreal factor = webView_->zoomFactor();
    // Each step multiplies or divides by 1.2 and is held between 0.25 and 5. From 1.0 two steps up
    // give 1.44; from 4.5 the next step would be 5.4 and stops at 5, so a step back down gives
    // about 4.17 rather than 4.5.
    webView_->setZoomFactor(qBound(0.25, segment == 0 ? factor / 1.2 : factor * 1.2, 5.0));
}

void KTBrowserView::stopReloadButton()
{
    if (loading_)
        webView_->stop();
    else
        webView_->reload();
}

void KTBrowserView::urlFieldAction()
{
    const QString typed = urlField_->text().trimmed();
    const QUrl address = addressForTypedText(typed);
    // Empty text is not refused: it goes on to loadAddress, which ignores it.
    if (!typed.isEmpty() && !address.isValid()) {
        // Text that makes no address is said so over the page, and the field shows the page again.
        webView_->refuseTypedText(typed);
        urlField_->setText(webView_->url().toString());
        return;
    }
    loadAddress(address);
}

void KTBrowserView::searchFieldAction()
{
    // The scope comes from the placeholder. Empty text gives an empty address, and the page stays
    // as it is.
    const QUrl address = searchAddress(searchField_->placeholderText(), searchField_->text());
    if (!address.isEmpty())
        loadAddress(address);
}

// Only stores the scope; the search runs at the next Return in the field.
void KTBrowserView::searchFieldMenuItem(const QString& title) { searchField_->setPlaceholderText(title); }

void KTBrowserView::windowButtonAction()
{
    // The opener receives the text in the address field, which may have been edited since the page
    // loaded. Without an opener the click does nothing.
    if (windowOpener())
        windowOpener()(urlField_->text());
}

void KTBrowserView::printPage()
{
    // The dialog keeps only a plain pointer to the printer and is still open when this method
    // returns. The share captured by the accepted handler keeps the printer alive as long as the
    // dialog exists.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), view_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, printer] {
        // A file typed into the dialog is written where no panel chose it: never into a document.
        if (printer->outputFormat() == QPrinter::PdfFormat && KTFilePanel::refusesWriting(printer->outputFileName(), view_))
            return;
        webView_->print(printer);
    });
    // open() returns at once, so the printing itself is left to the accepted handler.
    dialog->open();
}

namespace {
// The selected tab of the document window that shows the view, or none outside a document window.
TBTabItemIdentifier* selectedTabOf(QWidget* view)
{
    QWidget* window = view ? view->window() : nullptr;
    // Testing the class by name avoids needing the document window's header here.
    if (!window || !window->inherits("DVDocumentWindow"))
        return nullptr;
    // Tab views with no selection, or whose selected item carries another kind of identifier, are
    // passed over; the first match ends the search.
    for (KTTabView* tabs : window->findChildren<KTTabView*>())
        if (KTTabViewItem* item = tabs->selectedTabViewItem())
            if (auto* identifier = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
                return identifier;
    return nullptr;
}
}  // namespace

void KTBrowserView::pageTitleChanged(const QString& title)
{
    // The page can report a title when the view is already gone.
    if (!view_)
        return;
    QWidget* window = view_->window();
    if (window && window->inherits("DVDocumentWindow")) {
        if (TBTabItemIdentifier* tab = selectedTabOf(view_)) {
            // A tab may have no item; its bar is refreshed all the same.
            if (tab->item())
                tab->item()->setLabel(title);
            tab->refreshTabBar();
        }
    } else if (window && window != view_) {
        // A view without a parent is its own window, and the comparison with view_ leaves its
        // title alone.
        window->setWindowTitle(title);
    }
}

void KTBrowserView::pageIconChanged(const QIcon& icon)
{
    QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(16, 16);
    // Covers both a null icon and one that yields no picture at this size, so the tab and the
    // address bar show the globe rather than a blank.
    if (pixmap.isNull())
        pixmap = QPixmap::fromImage(KTNamedImage::image(QStringLiteral("Globe")));
    if (TBTabItemIdentifier* tab = selectedTabOf(view_))
        tab->setIcon(pixmap);
    favicon_->setPixmap(pixmap);
}

void KTBrowserView::adjustLayout()
{
    // A browser alone in a window has no window button: the address field takes its room.
    if (!view_ || !windowButton_)
        return;
    QWidget* window = view_->window();
    if (window && !window->inherits("DVDocumentWindow"))
        windowButton_->hide();
}

void KTBrowserView::registerWithTabs()
{
    // The tab factory makes browsers by this name. Each is created without a parent, so whoever
    // asks for one has to take care of its lifetime.
    DVTabControllerFactory::registerMaker(QStringLiteral("KTBrowserView"), [](const DVTabControllerRequest& r) -> QObject* {
        return new KTBrowserView(r.url.toString());
    });
}

// Replaces the opener for every browser, those already open included; an empty function switches
// the window button's action off.
void KTBrowserView::setWindowOpener(std::function<void(const QString&)> opener) { windowOpener() = std::move(opener); }
