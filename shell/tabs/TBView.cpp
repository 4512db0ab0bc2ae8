/*
 * Runs the tab bar: keeps a layer for each tab view item, places the layers, moves them with or
 * without animation, and routes mouse events to them. As the tab view's delegate it rebuilds the
 * layers in resetItems when the number of items changes, and passes the other calls on to the
 * document. sublayers_ runs from back to front and holds the stacking order; the order of the tabs
 * comes from the tab view, or from the layers' positions when they are sorted. The last entry of
 * transactions_ sets how long a frame change takes, so each append needs its removal.
 */
#include "shell/tabs/TBView.h"

#include "platform/KTImage.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/TBBlankInfoView.h"
#include "shell/tabs/TBButton.h"
#include "shell/tabs/TBPopupButton.h"
#include "shell/tabs/TBPreviewController.h"
#include "shell/tabs/TBTabDocument.h"
#include "shell/tabs/TBTabItemIdentifier.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace {
// Position changes outside an explicit transaction slide over this time.
constexpr int kImplicitDuration = 250;
constexpr int kRemovalDuration = 300;
constexpr int kDragDuration = 500;
constexpr int kHoverDelay = 750;

QColor white(qreal w)
{
    return QColor::fromRgbF(float(w), float(w), float(w), 1.f);
}

TBTabItemIdentifier* identOf(KTTabViewItem* item)
{
    return item ? qobject_cast<TBTabItemIdentifier*>(item->identifier()) : nullptr;
}
}

TBView::TBView(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The timer is tied to the context object, so a call still pending when the bar is destroyed
    // is dropped.
    scheduler_ = [](int ms, QObject* context, std::function<void()> call) {
        QTimer::singleShot(ms, context, std::move(call));
    };
}

TBView::~TBView()
{
    // The tab view may outlive the bar and must not go on calling it; a delegate set by someone
    // else is left in place.
    if (tabView_ && tabView_->delegate() == this)
        tabView_->setDelegate(nullptr);
}

void TBView::awakeFromNib()
{
    if (tabView_)
        tabView_->setDelegate(this);
    resetItems();
    if (overflowButton_) {
        overflowButton_->setImage(KTImage::named(QStringLiteral("TBChevrons_Image")));
        refreshOverflowMenuItems();
    }
}

TBButton* TBView::addTabButton() const { return addButton_; }
TBPopupButton* TBView::overflowButton() const { return overflowButton_; }
void TBView::setOverflowButton(TBPopupButton* button)
{
    overflowButton_ = button;
    // The tabs' labels and the selected tab change without a new layout (a page's title arrives,
    // a tab is chosen): the menu is made again from the tabs as they stand whenever it opens.
    if (button)
        connect(button->menu(), &QMenu::aboutToShow, this, &TBView::refreshOverflowMenuItems, Qt::UniqueConnection);
}

void TBView::setAddTabButton(TBButton* button)
{
    if (addButton_)
        disconnect(addButton_, nullptr, this, nullptr);
    addButton_ = button;
    if (button)
        connect(button, &TBButton::triggered, this, [this] { addButton(nullptr); });
}

bool TBView::isMainWindow(const QWidget* widget)
{
    const QWidget* w = widget ? widget->window() : nullptr;
    return w && w->isActiveWindow();
}

// Only the size of rect is used; painting starts at the painter's origin.
void TBView::drawBackgroundInRect(QPainter& p, const QRectF& rect, bool flipped, bool light, bool hover)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    const QColor line = white(light ? 0.529 : 0.251);
    // Painters here run top-down: unflipped, the first colour and the state line are at the top.
    QLinearGradient g(0, flipped ? h : 0, 0, flipped ? 0 : h);
    g.setColorAt(0, white(hover ? 0.831 : 0.906));
    g.setColorAt(1, white(hover ? 0.753 : 0.824));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.fillRect(QRectF(0, flipped ? h - 1 : 0, w, 1), line);
    p.fillRect(QRectF(0, flipped ? 0 : h - 1, w, 1), white(0.525));
}

void TBView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal w = width();
    const qreal h = height();
    drawBackgroundInRect(p, QRectF(0, 0, w, h), false, !isMainWindow(this), false);
    p.fillRect(QRectF(0, 1, 1, h - 1), white(0.525));
    // The menu's title counts as one item, so more than one means that at least one tab is out of
    // sight.
    if (overflowButton_ && overflowButton_->numberOfItems() > 1)
        p.fillRect(QRectF(w - 1, 1, 1, h - 1), white(0.525));
}

void TBView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Tabs made before the bar had its final height follow it.
    beginIgnoringAnimations();
    for (TBTabItemLayer* layer : sublayers()) {
        QRectF f = layer->frame();
        if (f.height() != height() && f.width() > 0) {
            f.setHeight(height());
            layer->setFrame(f);
        }
    }
    endIgnoringAnimations();
    layoutSublayersOfLayer();
}

void TBView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        mainStateChanged();
}

void TBView::mainStateChanged()
{
    for (TBTabItemLayer* layer : sublayers())
        layer->update();
    update();
}

// ---- Sublayers and animation ----

QList<TBTabItemLayer*> TBView::sublayers() const
{
    QList<TBTabItemLayer*> out;
    for (const auto& layer : sublayers_)
        if (layer)
            out.append(layer.data());
    return out;
}

void TBView::addSublayer(TBTabItemLayer* layer)
{
    // Taking the layer out first lets a second call just move it to the front, with no double
    // entry.
    sublayers_.removeAll(layer);
    sublayers_.append(layer);
    layer->setParent(this);
    layer->show();
    layer->raise();
    layoutSublayersOfLayer();
}

void TBView::removeSublayer(TBTabItemLayer* layer)
{
    // Only the list entry goes; the widget stays a visible child, so that resetItems can let it
    // shrink before it is deleted.
    sublayers_.removeAll(layer);
}

int TBView::currentDuration() const
{
    // The innermost open transaction decides; 0 means at once.
    return transactions_.isEmpty() ? kImplicitDuration : transactions_.last();
}

void TBView::beginIgnoringAnimations()
{
    transactions_.append(0);
}

void TBView::endIgnoringAnimations()
{
    if (!transactions_.isEmpty())
        transactions_.removeLast();
}

// Brings the widget to its frame. A running animation is stopped first and the new one starts from
// the geometry reached so far, so a tab redirected halfway doesn't jump. A hidden bar, a duration
// of 0 or a widget already in place needs no animation.
void TBView::layerFrameChanged(TBTabItemLayer* layer)
{
    for (auto& anim : animations_)
        if (anim && anim->targetObject() == layer) {
            anim->stop();
            anim->deleteLater();
        }
    animations_.removeAll(nullptr);
    const QRect target = layer->frame().toRect();
    const int duration = currentDuration();
    if (duration <= 0 || !isVisible() || layer->geometry() == target) {
        layer->setGeometry(target);
        return;
    }
    auto* anim = new QPropertyAnimation(layer, "geometry", layer);
    anim->setDuration(duration);
    anim->setStartValue(layer->geometry());
    anim->setEndValue(target);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    animations_.append(anim);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TBView::finishAnimations()
{
    const auto running = animations_;
    animations_.clear();
    for (const auto& anim : running) {
        if (!anim)
            continue;
        // Moving the time to the end puts the tab at its target; stop() alone would leave it
        // partway.
        anim->setCurrentTime(anim->duration());
        anim->stop();
    }
}

TBTabItemLayer* TBView::newLayer(TBTabItemIdentifier* ident)
{
    auto* layer = new TBTabItemLayer(this);
    layer->setIdent(ident);
    ident->setView(layer);
    beginIgnoringAnimations();
    layer->setFrame(QRectF(0, 0, kTabWidth, height()));
    endIgnoringAnimations();
    layer->update();
    return layer;
}

TBTabItemLayer* TBView::layerOf(KTTabViewItem* item) const
{
    TBTabItemIdentifier* ident = identOf(item);
    return ident ? ident->view() : nullptr;
}

// ---- Creating tabs ----

TBTabItemIdentifier* TBView::createItemAndView()
{
    auto* ident = new TBTabItemIdentifier;
    ident->setTabBar(this);
    ident->setIcon(QPixmap());
    addSublayer(newLayer(ident));
    return ident;
}

// For identifiers made without a layer, such as those from TBTabManager::createItemWithName.
void TBView::createNewViewForIdentifier(TBTabItemIdentifier* ident)
{
    if (!ident)
        return;
    addSublayer(newLayer(ident));
}

void TBView::addButton(QObject*)
{
    if (!tabView_)
        return;
    TBTabItemIdentifier* ident = createItemAndView();
    auto* item = new KTTabViewItem(ident);
    auto* blank = new TBBlankInfoView;
    blank->resize(10, 10);
    item->setView(blank);
    item->setLabel(QStringLiteral("New Item"));
    // Must be set before the item is added: the change in number leads to resetItems, which drops
    // each layer whose identifier has no item in the tab view.
    ident->setItem(item);
    addSublayer(ident->view());
    tabView_->addTabViewItem(item);
    tabView_->selectTabViewItem(item);
    layoutSublayersOfLayer();
}

// ---- Layout ----

namespace {
// Places tabs left to right, each overlapping the one before by one point; the first tab that
// does not fit starts just past the bar's right edge, and the rest follow it out of sight.
class TabPacker {
public:
    explicit TabPacker(qreal barWidth) : width_(barWidth) {}
    // For a bar 250 wide and tabs of 100 the results are 0, 99, 250 and 349, as the third tab
    // would have ended at 298. Once one tab has overflowed the rest follow it, even if a narrower
    // one would fit.
    qreal place(qreal w)
    {
        qreal p = x_;
        if (!overflowed_ && x_ + w > width_) {
            p = width_;
            x_ = width_;
            overflowed_ = true;
        }
        x_ += w - 1;
        return p;
    }

private:
    qreal width_;
    qreal x_ = 0;
    bool overflowed_ = false;
};
}  // namespace

// Compares the middles of the frames, so a dragged tab changes place with a neighbour when its
// middle passes the other's. An item without a layer counts as 0 and sorts to the front.
bool TBView::sortTabItem(KTTabViewItem* a, KTTabViewItem* b)
{
    auto mid = [](KTTabViewItem* item) {
        TBTabItemIdentifier* ident = identOf(item);
        TBTabItemLayer* layer = ident ? ident->view() : nullptr;
        return layer ? layer->frame().x() + layer->frame().width() / 2 : 0.0;
    };
    return mid(a) < mid(b);
}

void TBView::layoutSublayersOfLayer()
{
    if (!tabView_)
        return;
    QList<KTTabViewItem*> items = tabView_->tabViewItems();
    std::stable_sort(items.begin(), items.end(), &TBView::sortTabItem);
    TabPacker packer(width());
    for (KTTabViewItem* item : items) {
        TBTabItemLayer* layer = layerOf(item);
        if (!layer)
            continue;
        const qreal p = packer.place(layer->frame().width());
        // goingToX is the last slot given, so tabs already on their way are not restarted. It
        // begins at -10, so that a new tab's first slot counts as a change even if it is 0.
        if (layer->goingToX() != p) {
            layer->setPosition(QPointF(p, 0));
            layer->setGoingToX(p);
        }
    }
    refreshOverflowMenuItems();
}

// Brings the layers in line with the tab view: drops those whose item is gone, gives an identifier
// to items without one, then stacks and places the rest in tab view order.
void TBView::resetItems()
{
    if (!tabView_)
        return;
    // Tabs whose item left the tab view shrink away.
    transactions_.append(kRemovalDuration);
    QList<TBTabItemLayer*> gone;
    for (TBTabItemLayer* layer : sublayers()) {
        TBTabItemIdentifier* ident = layer->ident();
        if (!ident || tabView_->indexOfTabViewItem(ident->item()) < 0) {
            QRectF f = layer->frame();
            f.setWidth(0);
            layer->setFrame(f);
            gone.append(layer);
        }
    }
    transactions_.removeLast();
    for (TBTabItemLayer* layer : gone) {
        removeSublayer(layer);
        // These layers live on while they shrink, so hover and press must let go of them here.
        if (lastHover_ == layer)
            lastHover_ = nullptr;
        if (selectingView_ == layer)
            selectingView_ = nullptr;
        // A shrinking layer is deleted along with its animation, which deletes itself on stopping.
        // Without an animation, as in a hidden bar, no such signal comes and the layer is deleted
        // here.
        bool animating = false;
        for (const auto& anim : animations_)
            if (anim && anim->targetObject() == layer) {
                animating = true;
                connect(anim, &QObject::destroyed, layer, &QObject::deleteLater);
            }
        if (!animating)
            layer->deleteLater();
    }

    beginIgnoringAnimations();
    for (KTTabViewItem* item : tabView_->tabViewItems()) {
        TBTabItemIdentifier* ident = identOf(item);
        if (!ident) {
            ident = createItemAndView();
            ident->setItem(item);
            item->setIdentifier(ident);
        }
        // Appending again in tab view order makes sublayers() below give the tabs from left to
        // right.
        if (TBTabItemLayer* layer = ident->view()) {
            sublayers_.removeAll(layer);
            sublayers_.append(layer);
            layer->raise();
        }
    }
    endIgnoringAnimations();

    // Tabs are placed here whatever their goingToX says. A dragged tab dropped near its old slot
    // still has that slot as goingToX, and layoutSublayersOfLayer alone would leave it where it
    // was dropped. New tabs need a position too: they start at 0 and would be sorted in among the
    // first.
    TabPacker packer(width());
    for (TBTabItemLayer* layer : sublayers()) {
        const qreal p = packer.place(layer->frame().width());
        layer->setPosition(QPointF(p, 0));
    }
    // Only after the placing, which reads the same list: moved to its end earlier, the selected
    // tab would get the last slot.
    if (TBTabItemLayer* selected = layerOf(tabView_->selectedTabViewItem()))
        bringViewToFront(selected);
    layoutSublayersOfLayer();
}

// Makes the tab view's order match the order on screen by taking the items out and adding them
// again. If A, B and C stand in the bar as C, A, B after a drag, they are added in that order. The
// selection is noted first and restored afterwards.
void TBView::resetOrdering()
{
    if (!tabView_)
        return;
    QList<KTTabViewItem*> items = tabView_->tabViewItems();
    std::stable_sort(items.begin(), items.end(), &TBView::sortTabItem);
    QPointer<KTTabViewItem> selected = tabView_->selectedTabViewItem();
    // Holds back the resetItems calls that the removals would set off; each would find an item
    // missing and delete its layer.
    resettingOrdering_ = true;
    QList<QPointer<KTTabViewItem>> keep(items.begin(), items.end());
    for (KTTabViewItem* item : items)
        tabView_->removeTabViewItem(item);
    for (const auto& item : keep)
        if (item)
            tabView_->addTabViewItem(item);
    if (selected)
        tabView_->selectTabViewItem(selected);
    resetItems();
    resettingOrdering_ = false;
}

void TBView::bringViewToFront(TBTabItemLayer* layer)
{
    // A layer already taken out by resetItems must not get back into the list.
    if (!layer || !sublayers_.contains(layer))
        return;
    sublayers_.removeAll(layer);
    sublayers_.append(layer);
    layer->raise();
}

void TBView::displayEverything()
{
    update();
    for (TBTabItemLayer* layer : sublayers())
        layer->update();
}

// ---- Overflow ----

void TBView::refreshOverflowMenuItems()
{
    if (overflowButton_) {
        overflowButton_->removeAllItems();
        overflowButton_->addTitleItem(QStringLiteral("Overflow"));
        QFont font = QApplication::font();
        font.setPixelSize(12);
        overflowButton_->setMenuFont(font);
        if (tabView_) {
            KTTabViewItem* selected = tabView_->selectedTabViewItem();
            for (KTTabViewItem* item : tabView_->tabViewItems()) {
                TBTabItemLayer* layer = layerOf(item);
                // An overflowed tab starts at the bar's width or beyond. The frame is tested, not
                // the widget, so a tab still sliding out is already listed.
                if (!layer || layer->position().x() < width())
                    continue;
                TBTabItemIdentifier* ident = identOf(item);
                QAction* entry = overflowButton_->addEntry(item->label(), ident->icon());
                entry->setData(QVariant::fromValue<QObject*>(ident));
                connect(entry, &QAction::triggered, this, [this, entry] { overflow(entry); });
                if (item == selected) {
                    QFont bold = font;
                    bold.setBold(true);
                    entry->setFont(bold);
                    entry->setCheckable(true);
                    entry->setChecked(true);
                }
            }
        }
        overflowButton_->update();
    }
    update();
}

void TBView::overflow(QAction* menuItem)
{
    auto* ident = menuItem ? qobject_cast<TBTabItemIdentifier*>(menuItem->data().value<QObject*>()) : nullptr;
    if (ident && tabView_ && ident->item())
        tabView_->selectTabViewItem(ident->item());
}

// ---- Mouse ----

TBTabItemLayer* TBView::sendEventToSublayers(const TBLayerEvent& event, Selector selector, TBTabItemLayer* layer)
{
    const QPointF p = event.location;
    // With no layer given, one is looked up by frame and remembered in selectingView_. Drag and
    // release pass that one back in, so a tab keeps getting its events after the pointer has left
    // it.
    if (!layer) {
        const auto layers = sublayers();
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            const QRectF f = (*it)->frame();
            if (p.x() >= f.left() && p.x() < f.right() && p.y() >= f.top() && p.y() < f.bottom()) {
                layer = *it;
                selectingView_ = layer;
            }
        }
        if (!layer)
            return nullptr;
    }
    TBLayerEvent inner = event;
    // The tab gets an offset from its own left edge: 130 in the bar is 31 in a tab at 99. In a
    // drag it can be negative or beyond the tab's width.
    inner.location = QPointF(p.x() - layer->frame().x(), 0);
    switch (selector) {
    case Selector::MouseDown: layer->sublayer_mouseDown(&inner); break;
    case Selector::MouseDragged: layer->sublayer_mouseDragged(&inner); break;
    case Selector::MouseUp: layer->sublayer_mouseUp(&inner); break;
    case Selector::MouseMoved: layer->sublayer_mouseMoved(&inner); break;
    }
    return layer;
}

namespace {
TBLayerEvent layerEvent(QMouseEvent* e)
{
    return TBLayerEvent{e->position(), e->modifiers(), 1};
}
}

void TBView::mousePressEvent(QMouseEvent* e) { mouseDown(layerEvent(e)); }
void TBView::mouseReleaseEvent(QMouseEvent* e) { mouseUp(layerEvent(e)); }

void TBView::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton)
        mouseDragged(layerEvent(e));
    else
        mouseMoved(layerEvent(e));
}

// A type not in the table gets the label alone. "Customers" with the type "Table Edit" gives
// "Customers — Table Data".
QString TBView::toolTipFor(const QString& label, const QString& type)
{
    static const QHash<QString, QString> views = {
        {QStringLiteral("Table Design"), QStringLiteral("Table Design")},
        {QStringLiteral("Table Edit"), QStringLiteral("Table Data")},
        {QStringLiteral("Form Design"), QStringLiteral("Form Design")},
        {QStringLiteral("Form Data"), QStringLiteral("Form")},
        {QStringLiteral("Report"), QStringLiteral("Report")},
        {QStringLiteral("ScriptEditor"), QStringLiteral("Script")},
    };
    const QString view = views.value(type);
    if (view.isEmpty() || label.isEmpty())
        return label;
    return label + QStringLiteral(" \u2014 ") + view;
}

QString TBView::toolTipAt(const QPoint& location) const
{
    const QList<TBTabItemLayer*> layers = sublayers();
    // The front-most tab under the point.
    for (auto it = layers.crbegin(); it != layers.crend(); ++it) {
        TBTabItemLayer* layer = *it;
        // Uses the widget's geometry, so the tip fits what is on screen even while tabs slide.
        if (!layer->isVisible() || !layer->geometry().contains(location))
            continue;
        TBTabItemIdentifier* ident = layer->ident();
        KTTabViewItem* item = ident ? ident->item() : nullptr;
        return item ? toolTipFor(item->label(), ident->type()) : QString();
    }
    return QString();
}

bool TBView::event(QEvent* e)
{
    // The tabs let mouse events through, so the bar answers for them.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(e);
}

void TBView::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    mouseExited();
}

static void hideUnlessOtherTabView(KTTabView* tabView)
{
    TBPreviewController* preview = TBPreviewController::sharedController();
    KTTabViewItem* subject = preview->subject();
    // The preview controller is shared; a preview that belongs to another tab view is left open.
    if (subject && subject->tabView() && subject->tabView() != tabView)
        return;
    preview->hide();
}

void TBView::mouseDown(const TBLayerEvent& event)
{
    sendEventToSublayers(event, Selector::MouseDown, nullptr);
    // Makes a hover timer that is still pending do nothing when it fires.
    lastHover_ = nullptr;
    hideUnlessOtherTabView(tabView_);
}

void TBView::mouseDragged(const TBLayerEvent& event)
{
    sendEventToSublayers(event, Selector::MouseDragged, selectingView_);
}

void TBView::mouseUp(const TBLayerEvent& event)
{
    sendEventToSublayers(event, Selector::MouseUp, selectingView_);
    selectingView_ = nullptr;
}

void TBView::mouseMoved(const TBLayerEvent& event)
{
    TBTabItemLayer* hit = sendEventToSublayers(event, Selector::MouseMoved, nullptr);
    lastHover_ = hit;
    if (!hit)
        return;
    TBPreviewController* preview = TBPreviewController::sharedController();
    TBTabItemIdentifier* ident = hit->ident();
    if (preview->isOpen()) {
        if (ident && ident->item())
            preview->showOnWindow(window(), ident->item());
    } else {
        // Timers are not cancelled: each reads lastHover_ when it fires. Moving from one tab to
        // another after 500 ms thus shows the second one 250 ms later, timed from the first move.
        scheduler_(kHoverDelay, this, [this] { previewWindowHoverTimerFire(); });
    }
}

void TBView::previewWindowHoverTimerFire()
{
    TBPreviewController* preview = TBPreviewController::sharedController();
    if (!lastHover_ || preview->isOpen())
        return;
    TBTabItemIdentifier* ident = lastHover_->ident();
    if (ident && ident->item())
        preview->showOnWindow(window(), ident->item());
}

void TBView::mouseExited()
{
    for (TBTabItemLayer* layer : sublayers())
        layer->sublayer_mouseExited(nullptr);
    lastHover_ = nullptr;
    hideUnlessOtherTabView(tabView_);
}

// ---- Dragging ----

void TBView::draggingTab(TBTabItemIdentifier* dragged)
{
    if (!tabView_ || !dragged || !dragged->view())
        return;
    auto* doc = dynamic_cast<TBTabDocument*>(document_.data());
    if (doc)
        doc->ignoreTabCleanupsAndRefereshes(true);
    TBTabItemLayer* draggedLayer = dragged->view();
    const qreal dW = draggedLayer->frame().width();
    const qreal W = width();
    // The slot the next tab would have if the dragged one were not in the bar.
    qreal x = 0;
    transactions_.append(kDragDuration);
    for (KTTabViewItem* item : tabView_->tabViewItems()) {
        TBTabItemIdentifier* ident = identOf(item);
        if (ident == dragged)
            continue;
        TBTabItemLayer* layer = ident ? ident->view() : nullptr;
        if (!layer)
            continue;
        const qreal w = layer->frame().width();
        const qreal dX = draggedLayer->frame().x();
        // A tab stays at x if the dragged tab's left edge less half its width is past x; otherwise
        // it moves right by the dragged width less the overlap. With tabs of 100 and the dragged
        // one at 120, 70 is past 0 but not past 99, so the others go to 0 and 198, leaving a gap
        // at 99.
        const qreal t = dX - dW / 2 > x ? x : x + dW - 1;
        // Already heading there: setting the frame again would restart the slide at each mouse
        // move. x must still advance for the tabs that follow.
        if (layer->goingToX() == t) {
            x = x + w - 1;
            continue;
        }
        layer->setGoingToX(t);
        QRectF f(t, 0, w, layer->frame().height());
        if (t + w > W) {
            f.moveLeft(W);
            x = W + w - 1;
        } else {
            x = x + w - 1;
        }
        layer->setFrame(f);
    }
    transactions_.removeLast();
    update();
    if (doc)
        doc->ignoreTabCleanupsAndRefereshes(false);
}

// ---- Tab view delegate ----

bool TBView::tabViewShouldSelect(KTTabView* tabView, KTTabViewItem* item)
{
    update();
    if (auto* d = dynamic_cast<KTTabViewDelegate*>(document_.data()))
        d->tabViewShouldSelect(tabView, item);
    return true;
}

void TBView::tabViewWillSelect(KTTabView* tabView, KTTabViewItem* item)
{
    if (auto* d = dynamic_cast<KTTabViewDelegate*>(document_.data()))
        d->tabViewWillSelect(tabView, item);
}

void TBView::tabViewDidSelect(KTTabView* tabView, KTTabViewItem* item)
{
    // Neighbours overlap by one point, so the selected tab must lie on top to show both its edges.
    if (TBTabItemLayer* layer = layerOf(item))
        bringViewToFront(layer);
    for (TBTabItemLayer* layer : sublayers())
        layer->update();
    if (auto* d = dynamic_cast<KTTabViewDelegate*>(document_.data()))
        d->tabViewDidSelect(tabView, item);
}

void TBView::tabViewWillClose(KTTabView* tabView, KTTabViewItem* item)
{
    if (auto* d = dynamic_cast<KTTabViewDelegate*>(document_.data()))
        d->tabViewWillClose(tabView, item);
}

void TBView::tabViewDidClose(KTTabView* tabView, KTTabViewItem* item)
{
    if (auto* d = dynamic_cast<KTTabViewDelegate*>(document_.data()))
        d->tabViewDidClose(tabView, item);
}

void TBView::tabViewDidChangeNumberOfTabViewItems(KTTabView*)
{
    // While resetOrdering runs, the items are out only for a moment; it calls resetItems itself
    // once they are back.
    if (!resettingOrdering_)
        resetItems();
}
