/*
 * Draws one tab and turns the mouse events that its bar routes to it into selecting, dragging and
 * closing. Label, state and icon are read through the identifier at each paint or event, and the
 * identifier may be null. Frame changes are handed to the bar, which moves the widget. A press
 * sets the mode that later drag and release events follow: stopDragging_ for a press on the close
 * button, dragging_ once the pointer has moved; the release clears both.
 */
#include "shell/tabs/TBTabItemLayer.h"

#include "platform/KTImage.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/TBBlankInfoView.h"
#include "shell/tabs/TBTabDocument.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBView.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace {
const QString kCloseButton = QStringLiteral("CloseButton");

QColor white(qreal w, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(w), float(w), float(w), float(alpha));
}
}

TBTabItemLayer::TBTabItemLayer(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events pass through to the bar underneath, which does the hit testing and calls the
    // sublayer_ methods.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

TBTabItemLayer::~TBTabItemLayer() = default;

TBTabItemIdentifier* TBTabItemLayer::ident() const { return ident_; }
void TBTabItemLayer::setIdent(TBTabItemIdentifier* ident) { ident_ = ident; }

TBView* TBTabItemLayer::bar() const
{
    if (ident_ && ident_->tabBar())
        return ident_->tabBar();
    return qobject_cast<TBView*>(parentWidget());
}

void TBTabItemLayer::setFrame(const QRectF& frame)
{
    // Stored before the bar is told, because layerFrameChanged reads the target back through
    // frame(). Without a bar the widget jumps straight to the rectangle.
    frame_ = frame;
    if (TBView* b = bar())
        b->layerFrameChanged(this);
    else
        setGeometry(frame.toRect());
}

void TBTabItemLayer::setPosition(const QPointF& position)
{
    setFrame(QRectF(position, frame_.size()));
}

QList<TBTabItemLayer::TextAttributes> TBTabItemLayer::textAttributes() const
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    if (isSelected() && inMainWindow())
        return {{font, Qt::white}, {font, QColor::fromRgbF(0, 0, 0, 0.5f)}};
    return {{font, Qt::black}, {font, QColor::fromRgbF(1, 1, 1, 0.6f)}};
}

QRectF TBTabItemLayer::textRect() const
{
    const qreal w = width();
    const qreal h = height();
    const QPixmap icon = ident_ ? ident_->icon() : QPixmap();
    const QFontMetricsF metrics(textAttributes().first().font);
    const qreal th = metrics.height();
    const qreal y = h / 2 - th / 2;
    // The title ends 11 points before the right edge in both cases. With an icon 16 points wide it
    // starts at 44, since the icon is drawn from x = 23 and 5 points of space follow; with no icon
    // and a close button 14 points wide it starts at 25.
    if (!icon.isNull()) {
        const qreal iw = icon.deviceIndependentSize().width();
        return QRectF(28 + iw, y, w - 23 - 16 - iw, th);
    }
    const qreal cw = KTImage::pointSize(KTImage::named(kCloseButton)).width();
    return QRectF(18 + cw / 2, y, w - 16 - (13 + cw / 2), th);
}

// True when the only tab left shows the blank page. Such a tab draws no close button, and a press
// where the button would be is handled as a press on the tab.
bool TBTabItemLayer::isSingleBlankTab() const
{
    KTTabViewItem* item = ident_ ? ident_->item() : nullptr;
    KTTabView* tabView = item ? item->tabView() : nullptr;
    return tabView && tabView->numberOfTabViewItems() == 1 && qobject_cast<TBBlankInfoView*>(item->view());
}

bool TBTabItemLayer::isSelected() const
{
    KTTabViewItem* item = ident_ ? ident_->item() : nullptr;
    return item && item->tabState() == KTTabViewItem::SelectedTab;
}

bool TBTabItemLayer::inMainWindow() const
{
    return TBView::isMainWindow(this);
}

bool TBTabItemLayer::inCloseZone(const TBLayerEvent* event) const
{
    const qreal x = event->location.x();
    return x >= 3 && x < 23;
}

bool TBTabItemLayer::insideTab(const TBLayerEvent* event) const
{
    const qreal x = event->location.x();
    return x >= 0 && x < frame_.width();
}

void TBTabItemLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal w = width();
    const qreal h = height();
    const bool main = inMainWindow();
    KTTabViewItem* item = ident_ ? ident_->item() : nullptr;
    const auto state = item ? item->tabState() : KTTabViewItem::BackgroundTab;

    if (state == KTTabViewItem::SelectedTab) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, white(main ? 0.584 : 0.812));
        g.setColorAt(1, white(main ? 0.541 : 0.788));
        p.fillRect(QRectF(0, 0, w, h), g);
        p.fillRect(QRectF(0, h - 2, w, 1), white(main ? 0.592 : 0.788));
        const QColor edge = white(main ? 0.251 : 0.529);
        p.fillRect(QRectF(0, h - 1, w, 1), edge);
        p.fillRect(QRectF(0, 0, 1, h), edge);
        p.fillRect(QRectF(w - 1, 0, 1, h), edge);
    } else if (state == KTTabViewItem::BackgroundTab) {
        TBView::drawBackgroundInRect(p, QRectF(0, 0, w, h), false, !main, backgroundStatus_ == -1);
        p.fillRect(QRectF(0, 1, 1, h - 1), white(0.525));
        p.fillRect(QRectF(w - 1, 1, 1, h - 1), white(0.525));
    } else {
        p.fillRect(rect(), Qt::blue);
    }

    if (!isSingleBlankTab()) {
        const QPixmap close = KTImage::named(kCloseButton);
        if (!close.isNull()) {
            const QSizeF cs = close.deviceIndependentSize();
            const QPointF at(13 - cs.width() / 2, h / 2 - cs.height() / 2 + 1);
            p.drawPixmap(at, close);
            // A second pass over the same spot makes any translucent pixels of the image denser,
            // which marks the button as pressed.
            if (closeIconStatus_ == 1)
                p.drawPixmap(at, close);
        }
    }

    const QRectF tr = textRect();
    const auto attrs = textAttributes();
    const QString label = item ? item->label() : QString();
    const QString shown = QFontMetricsF(attrs[0].font).elidedText(label, Qt::ElideRight, tr.width());
    p.setFont(attrs[1].font);
    p.setPen(attrs[1].color);
    p.drawText(tr.translated(0, 1), Qt::AlignHCenter | Qt::AlignVCenter, shown);
    p.setFont(attrs[0].font);
    p.setPen(attrs[0].color);
    p.drawText(tr, Qt::AlignHCenter | Qt::AlignVCenter, shown);

    const QPixmap icon = ident_ ? ident_->icon() : QPixmap();
    if (!icon.isNull()) {
        const QSizeF is = icon.deviceIndependentSize();
        p.drawPixmap(QRectF(QPointF(23, h / 2 - is.height() / 2), is), icon, QRectF(icon.rect()));
    }
}

void TBTabItemLayer::sublayer_mouseDown(const TBLayerEvent* event)
{
    if (inCloseZone(event) && !isSingleBlankTab()) {
        closeIconStatus_ = 1;
        // From here to the release this press belongs to the close button: drag events only switch
        // its pressed look and don't move the tab.
        stopDragging_ = true;
        redraw();
        return;
    }
    if (insideTab(event)) {
        willHandleBringFront_ = true;
        KTTabViewItem* item = ident_ ? ident_->item() : nullptr;
        if (item && item->tabView())
            item->tabView()->selectTabViewItem(item);
    }
    redraw();
}

void TBTabItemLayer::sublayer_mouseDragged(const TBLayerEvent* event)
{
    const qreal x = event->location.x();
    if (stopDragging_) {
        if (isSingleBlankTab())
            return;
        closeIconStatus_ = inCloseZone(event) ? 1 : 0;
        redraw();
        return;
    }
    TBView* b = bar();
    if (!dragging_) {
        draggingPoint_ = event->location;
    } else if (b) {
        // Locations are offsets inside the tab, so the difference from the grab point is the
        // distance still to move. Grabbed at 40 with the tab at 100, an event at 55 gives 100 -
        // (40 - 55) = 115. The result is then kept inside the bar.
        qreal newX = position().x() - (draggingPoint_.x() - x);
        if (newX < 0)
            newX = 0;
        else if (newX + frame_.width() > b->width())
            newX = b->width() - frame_.width();
        // The dragged tab must stay under the pointer, so it jumps; draggingTab then slides the
        // others around it.
        b->beginIgnoringAnimations();
        setPosition(QPointF(newX, position().y()));
        b->endIgnoringAnimations();
        b->update();
        b->draggingTab(ident_);
    }
    dragging_ = true;
}

void TBTabItemLayer::sublayer_mouseUp(const TBLayerEvent* event)
{
    // Closing or reordering may delete this tab, so members are touched afterwards only if self is
    // still set.
    QPointer<TBTabItemLayer> self(this);
    // dragging_ stays false for a press that began on the close button, so moving off it and back
    // before the release still closes the tab.
    if (insideTab(event) && !dragging_ && inCloseZone(event)) {
        if (ident_)
            ident_->close();
        if (!self)
            return;
        closeIconStatus_ = 0;
    }
    TBView* b = bar();
    // resetOrdering takes the items out of the tab view and puts them back, so the document's
    // ignore switch is on around it.
    if (dragging_ && !stopDragging_ && b) {
        auto* doc = dynamic_cast<TBTabDocument*>(b->document());
        if (doc)
            doc->ignoreTabCleanupsAndRefereshes(true);
        b->resetOrdering();
        if (doc)
            doc->ignoreTabCleanupsAndRefereshes(false);
        if (!self)
            return;
    }
    stopDragging_ = false;
    dragging_ = false;
    if (willHandleBringFront_) {
        willHandleBringFront_ = false;
        if (b)
            b->bringViewToFront(this);
    }
    redraw();
}

void TBTabItemLayer::sublayer_mouseMoved(const TBLayerEvent* event)
{
    // The bar sends a move only to the tab under the pointer, so that tab clears the hover state
    // of the others.
    if (TBView* b = bar())
        for (TBTabItemLayer* other : b->sublayers())
            if (other != this)
                other->sublayer_mouseExited(event);
    backgroundStatus_ = -1;
    redraw();
}

void TBTabItemLayer::sublayer_mouseExited(const TBLayerEvent*)
{
    const int was = backgroundStatus_;
    backgroundStatus_ = 0;
    if (was != 0)
        redraw();
}
