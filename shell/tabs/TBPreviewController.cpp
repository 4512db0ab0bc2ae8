/*
 * Shows one shared preview window under a tab and keeps its picture fresh through a chain of
 * delayed calls. showOnWindow takes the picture, places and attaches the window and starts the
 * chain; refreshRepersentation renews the picture and schedules itself again until the preview
 * closes or its tab goes. hide detaches the window from its host, whose moves are followed through
 * an event filter. While attached, the window is the host's child and is deleted with it, so it is
 * held by guarded pointers and reached through ensureWindow.
 */
#include "shell/tabs/TBPreviewController.h"

#include "platform/KTEnvironment.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/TBPreviewWindow.h"
#include "shell/tabs/TBTabContentsPreviewView.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabItemLayer.h"
#include "shell/tabs/TBView.h"
#include "toolkit/animation/Rasterizing.h"

#include <QCoreApplication>
#include <QMoveEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

namespace {
constexpr int kRenewal = 1000 / 3;
}

TBPreviewController* TBPreviewController::sharedController()
{
    static std::mutex lock;
    static TBPreviewController* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared)
        shared = new TBPreviewController;
    return shared;
}

// Being a child of the application object, the controller is deleted with it; ask for it only
// while the application exists.
TBPreviewController::TBPreviewController()
    : QObject(QCoreApplication::instance())
{
    ensureWindow();
    scheduler_ = [](int ms, QObject* context, std::function<void()> call) {
        QTimer::singleShot(ms, context, std::move(call));
    };
}

TBPreviewController::~TBPreviewController()
{
    delete previewWindow_.data();
}

// Both pointers must be alive, else the pair is made anew. A new window is not on screen, so
// isOpen_ falls back to false.
void TBPreviewController::ensureWindow()
{
    if (previewWindow_ && previewView_)
        return;
    delete previewWindow_.data();
    isOpen_ = false;
    previewWindow_ = new TBPreviewWindow;
    previewView_ = new TBTabContentsPreviewView;
    previewWindow_->setGeometry(0, 0, 10, 10);
    auto* layout = new QVBoxLayout(previewWindow_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(previewView_);
}

TBPreviewWindow* TBPreviewController::previewWindow()
{
    ensureWindow();
    return previewWindow_;
}

TBTabContentsPreviewView* TBPreviewController::previewView()
{
    ensureWindow();
    return previewView_;
}

KTTabViewItem* TBPreviewController::subject() const { return subject_; }
void TBPreviewController::setSubject(KTTabViewItem* subject) { subject_ = subject; }

void TBPreviewController::setScheduler(Scheduler scheduler)
{
    scheduler_ = std::move(scheduler);
    // The next showOnWindow may then start a chain with the new scheduler, even if a step of the
    // former one never runs.
    alreadyRefreshing_ = false;
}

QImage TBPreviewController::snapshot(QWidget* view)
{
    return view ? Rasterizing::alphaImage(view) : QImage();
}

// The width is fixed at 202 and the height follows the tab view's proportions: 800 by 600 gives
// 151.5. If the window, bar or layer is missing, the size still holds but the position is 0, 0.
QRectF TBPreviewController::frameFor(QWidget* window, KTTabViewItem* tabItem)
{
    const qreal fullWidth = TBTabContentsPreviewView::fullSize().width();
    KTTabView* tabView = tabItem ? tabItem->tabView() : nullptr;
    qreal height = TBTabContentsPreviewView::fullSize().height();
    if (tabView && tabView->width() > 0)
        height = fullWidth * tabView->height() / tabView->width();
    auto* ident = tabItem ? qobject_cast<TBTabItemIdentifier*>(tabItem->identifier()) : nullptr;
    TBView* bar = ident ? ident->tabBar() : nullptr;
    TBTabItemLayer* layer = ident ? ident->view() : nullptr;
    if (!window || !bar || !layer)
        return QRectF(0, 0, fullWidth, height);
    const QPointF origin = bar->mapToGlobal(QPointF(0, 0));
    const QRectF title = layer->textRect();
    // Centres the preview on the title: a bar at 100, a layer at 50 and a title at 10, 80 wide,
    // have their middle at 200, so x is 99.
    const qreal x = origin.x() + layer->position().x() + title.x() + title.width() / 2 - fullWidth / 2;
    // The arrow's tip lies 9 below the top of the preview, so moving up by 7 leaves it 2 below the
    // layer's height.
    const qreal y = origin.y() + layer->frame().height() - 7;
    return QRectF(x, y, fullWidth, height);
}

void TBPreviewController::showOnWindow(QWidget* window, KTTabViewItem* tabItem)
{
    if (!window || !tabItem)
        return;
    ensureWindow();
    hostWindow_ = window;
    subject_ = tabItem;
    previewView_->setImage(snapshot(tabItem->view()));
    const QRectF frame = frameFor(window, tabItem);
    if (previewWindow_->host() && previewWindow_->host() != window) {
        // The filter must leave the old host before the window does, or that host's moves would
        // still be sent here.
        previewWindow_->host()->removeEventFilter(this);
        previewWindow_->attachTo(nullptr);
    }
    if (!previewWindow_->host()) {
        previewWindow_->attachTo(window);
        window->installEventFilter(this);
    }
    previewWindow_->setGeometry(frame.toRect());
    // Needed even if the preview was open: a change of parent in attachTo hides the window.
    previewWindow_->show();
    previewWindow_->raise();
    previewView_->update();
    timeIntervalSinceClose_ = 0;
    isOpen_ = true;
    // Keeps a single chain. If the preview is hidden and shown again within 333 ms, the pending
    // step simply goes on with the new subject.
    if (!alreadyRefreshing_) {
        alreadyRefreshing_ = true;
        scheduler_(kRenewal, this, [this] { refreshRepersentation(); });
    }
}

void TBPreviewController::refreshRepersentation()
{
    KTTabView* tabView = subject_ ? subject_->tabView() : nullptr;
    if (isOpen_ && previewView_ && hostWindow_ && hostWindow_->isVisible() && tabView && tabView->indexOfTabViewItem(subject_) >= 0) {
        // A tab that is not selected keeps the picture taken when it was shown, but the chain goes
        // on, so it is renewed once selected.
        if (tabView->selectedTabViewItem() == subject_) {
            previewView_->setImage(snapshot(subject_->view()));
            previewView_->update();
        }
        scheduler_(kRenewal, this, [this] { refreshRepersentation(); });
        return;
    }
    // The chain ends here; the cleared flag lets the next showOnWindow start another.
    alreadyRefreshing_ = false;
}

void TBPreviewController::hide()
{
    if (!isOpen_)
        return;
    // If the window went down with its host, this makes a new one without a host, and the steps
    // below still work.
    ensureWindow();
    if (QWidget* host = previewWindow_->host())
        host->removeEventFilter(this);
    previewWindow_->hide();
    previewWindow_->attachTo(nullptr);
    // Seconds with a fraction, counted from 978307200 seconds after the Unix epoch; compare it
    // only with times on the same base.
    timeIntervalSinceClose_ = KTEnvironment::now().toMSecsSinceEpoch() / 1000.0 - 978307200.0;
    subject_ = nullptr;
    isOpen_ = false;
}

void TBPreviewController::hideIfItem(KTTabViewItem* tabItem)
{
    // The null test keeps a null item from matching an empty subject.
    if (tabItem && tabItem == subject_)
        hide();
}

bool TBPreviewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move && previewWindow_ && watched == previewWindow_->host()) {
        auto* move = static_cast<QMoveEvent*>(event);
        // Shifts by the host's own step: from 100, 100 to 110, 95 moves the preview by 10, -5. The
        // event is not consumed.
        previewWindow_->move(previewWindow_->pos() + move->pos() - move->oldPos());
    }
    return QObject::eventFilter(watched, event);
}
