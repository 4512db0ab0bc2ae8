/*
 * Stacks a colour wash, an animated sky and a page view in one parent widget and lays them out by
 * hand on each resize. The constructor builds the three, then loads the home page. The sky is
 * stopped in cleanUp() and started again in refresh().
 */
#include "services/DVHelpViewerController.h"

#include "services/C9MainView.h"
#include "services/KTPageView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/controls/DVWash.h"

#include <QEvent>
#include <QTimer>

namespace {

constexpr int kSkyHeight = 140;
constexpr int kPageMargin = 18;

}  // namespace

DVHelpViewerController::DVHelpViewerController(QObject* parent) : QObject(parent)
{
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("HelpView"));
    view->setIdentifier(QStringLiteral("Help"));
    view->setController(this);
    view->resize(800, 600);
    view_ = view;

    wash_ = new DVWash(view->rect(), QColor::fromRgbF(0.894f, 0.953f, 1.0f, 1.0f), view);
    wash_->setObjectName(QStringLiteral("wash"));
    cloudView_ = new C9MainView(view);
    // The view keeps to the help pages: web and mail addresses go to the desktop.
    pageView_ = new KTPageView(view, KTPageView::WebPages::Outside);
    pageView_->setObjectName(QStringLiteral("helpPage"));
    pageView_->setContextMenuPolicy(Qt::NoContextMenu);
    // No layout manages the children, so layOut() has to hear of every resize.
    view->installEventFilter(this);
    layOut();
    showPage(homePage());
}

DVHelpViewerController::~DVHelpViewerController()
{
    // The sky is emptied before its parent view can be deleted.
    if (cloudView_ && view_)
        cloudView_->removeAll();
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVHelpViewerController::registerWithTabs()
{
    DVTabControllerFactory::registerMaker(QStringLiteral("DVHelpViewerController"),
                                          [](const DVTabControllerRequest&) -> QObject* { return new DVHelpViewerController; });
}

QUrl DVHelpViewerController::pageAddress(const QString& fileName)
{
    return QUrl(QStringLiteral("qrc:/help/") + fileName);
}

QUrl DVHelpViewerController::homePage() { return pageAddress(QStringLiteral("index.html")); }

void DVHelpViewerController::showPage(const QUrl& address)
{
    if (pageView_)
        pageView_->load(address);
}

void DVHelpViewerController::refresh()
{
    if (!cloudView_)
        return;
    // Undoes the hide in cleanUp() first; a hidden sky is also what superviewDidChange() leaves
    // alone.
    cloudView_->show();
    cloudView_->gotWindow();
}

void DVHelpViewerController::cleanUp()
{
    if (!cloudView_)
        return;
    cloudView_->removeAll();
    cloudView_->hide();
}

void DVHelpViewerController::superviewDidChange(QObject* sender)
{
    window_ = sender;
    QPointer<C9MainView> sky = cloudView_;
    // Waits for the next turn of the event loop, when the move to the new parent is done. The sky
    // may be gone by then, hence the guarded pointer, and one hidden by cleanUp() must not start
    // again.
    QTimer::singleShot(0, this, [sky] {
        if (sky && !sky->isHidden())
            sky->gotWindow();
    });
}

void DVHelpViewerController::layOut()
{
    if (!view_)
        return;
    const QRect all = view_->rect();
    wash_->setGeometry(all);
    cloudView_->setGeometry(0, 0, all.width(), kSkyHeight);
    // At 800 by 600 the page starts at (18, 158) and measures 764 by 424; a smaller view stops at
    // 0 instead of going negative.
    pageView_->setGeometry(kPageMargin, kSkyHeight + kPageMargin, std::max(0, all.width() - 2 * kPageMargin),
                           std::max(0, all.height() - kSkyHeight - 2 * kPageMargin));
}

bool DVHelpViewerController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Resize)
        layOut();
    return QObject::eventFilter(watched, event);
}
