#include "services/KTBrowserView.h"

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

KTBrowserView::KTBrowserView(const QString& url, QObject* parent)
    : QObject(parent)
    , url_(url)
{
    auto* view = new DVIdentifiedView;
    view->setIdentifier(QStringLiteral("Browser View"));
    view->setController(this);
    view->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addStretch(1);
    auto* title = new QLabel(QStringLiteral("<b style='font-size:14pt'>This page opens in your web browser</b>"));
    title->setAlignment(Qt::AlignCenter);
    auto* address = new QLabel(url.toHtmlEscaped());
    address->setObjectName(QStringLiteral("address"));
    address->setAlignment(Qt::AlignCenter);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("Open in Web Browser"));
    open->setObjectName(QStringLiteral("openInWebBrowser"));
    connect(open, &QPushButton::clicked, this, &KTBrowserView::openInWebBrowser);
    layout->addWidget(title);
    layout->addWidget(address);
    layout->addWidget(open, 0, Qt::AlignCenter);
    layout->addStretch(2);
    view_ = view;
}

KTBrowserView::~KTBrowserView()
{
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void KTBrowserView::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("KTBrowserView"), [](const DVTabControllerRequest& r) -> QObject* {
        return new KTBrowserView(r.url.toString());
    });
}

void KTBrowserView::openInWebBrowser()
{
    const QUrl url(url_);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(url);
}
