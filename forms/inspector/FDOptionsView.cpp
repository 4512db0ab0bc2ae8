/*
 * Stacks the inspector's panes, collapses and expands them from their headers, and slides the
 * surrounding scroll area sideways so that its scroller shows only while the stack is too high.
 * setPanes comes first; awakeFromNib then places the panes and looks up the scroll area, so the
 * view must already be inside it. A pane's height change shifts other panes and this view's own
 * height, and the resulting resize leads to the scroller rule.
 */
#include "forms/inspector/FDOptionsView.h"

#include "forms/inspector/FDOptionsHeaderButton.h"
#include "forms/inspector/FDOptionsPanes.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>

const QStringList& FDOptionsView::titles()
{
    static const QStringList list{QStringLiteral("Attributes"), QStringLiteral("Data"), QStringLiteral("Size"),
                                  QStringLiteral("Action"), QStringLiteral("Canvas"), QStringLiteral("Controls")};
    return list;
}

FDOptionsView::FDOptionsView(QWidget* parent) : QWidget(parent)
{
    setProperty("flipped", true);
    resize(inspectorWidth, 0);
}

QWidget* FDOptionsView::makePane(const QString& title, int tag, QWidget* content)
{
    auto* pane = new QWidget;
    pane->setProperty("flipped", true);
    auto* header = new FDOptionsHeaderButton(title, tag, pane);
    // The content must have its final height by now, since the pane's height is fixed from it.
    const int contentHeight = content ? content->height() : 0;
    pane->resize(inspectorWidth - scrollerWidth, collapsedHeight + contentHeight);
    header->setGeometry(0, 0, pane->width(), collapsedHeight);
    if (content) {
        content->setParent(pane);
        content->move(0, collapsedHeight);
        // Changing a widget's parent hides it, so it has to be shown again.
        content->show();
    }
    header->raise();  // a collapsed pane shows its header above its content
    return pane;
}

void FDOptionsView::setPanes(const QList<QWidget*>& panes)
{
    panes_ = panes;
}

void FDOptionsView::setCanvasViews(QWidget* mainCanvas, QWidget* canvasScroll)
{
    mainCanvas_ = mainCanvas;
    canvasScroll_ = canvasScroll;
}

QWidget* FDOptionsView::pane(const QString& title) const
{
    for (QWidget* p : panes_)
        if (FDOptionsHeaderButton* header = FDOptionsPanes::headerButton(p); header && header->title() == title)
            return p;
    return nullptr;
}

void FDOptionsView::awakeFromNib()
{
    // A second call would stack the panes again and record collapsed frames as open ones.
    if (awake_)
        return;
    awake_ = true;
    // The stack starts one point above the view, which hides the first header's top line; x is 1
    // to keep the view's left edge line free.
    int y = -1;
    for (QWidget* p : panes_) {
        if (FDOptionsHeaderButton* header = FDOptionsPanes::headerButton(p))
            header->setTarget(this, "headerButton");
        p->setParent(this);
        p->move(1, y);
        p->show();
        // Records the full frame as the height to expand to later, so the panes have to be open at
        // this point.
        if (FDOptionsHeaderButton* header = FDOptionsPanes::headerButton(p))
            header->setOpenRect(p->geometry());
        y += p->height();
    }
    // The scroll view is the inspector's superview's superview (the scroll area around its
    // viewport); its frame changes re-apply the scroller rule.
    scroll_ = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
    if (scroll_) {
        scroll_->viewport()->setProperty("flipped", true);
        scroll_->installEventFilter(this);
    }
    // The scroller starts out of sight; setting the frame shows it when the stack does not fit.
    scrollIsOut_ = false;
    int total = 0;
    for (QWidget* p : panes_)
        total += p->height();
    resize(inspectorWidth, total);
    scrollFrameChanged();
}

bool FDOptionsView::anyIsAnimating() const
{
    for (QWidget* p : panes_)
        if (FDOptionsHeaderButton* header = FDOptionsPanes::headerButton(p); header && header->animating())
            return true;
    return false;
}

// Gives the bottom of the last pane after a move by delta, which is the height this view needs;
// with no panes it is the present height.
int FDOptionsView::bottomOfControls(int delta) const
{
    const QWidget* controls = panes_.isEmpty() ? nullptr : panes_.last();
    return controls ? controls->y() + delta + controls->height() : height();
}

// The header flipped its flag before sending this, so open() already says where the pane is to go:
// true means collapse.
void FDOptionsView::headerButton(QObject* sender)
{
    auto* header = qobject_cast<FDOptionsHeaderButton*>(sender);
    if (!header)
        return;
    if (anyIsAnimating()) {
        header->setOpen(!header->open());  // undone: one pane moves at a time
        return;
    }
    header->setAnimating(true);
    RNBlockAnimator::startBlock();
    const double d = RNBlockAnimator::duration();  // read before slow motion is switched off
    // The flag blocks other headers for the length of the animation and is cleared by the clock,
    // not by the animation itself.
    RNAnimationClock::schedule(d, header, [header] { header->setAnimating(false); });
    RNBlockAnimator::doDisableSlowSpeed();
    const int full = header->openRect().height();
    // One more than the height the pane loses: for a full height of 121 the pane shrinks by 100
    // and those below move by 101, overlapping the strip's last row. Expanding uses the same
    // number, so they return to their exact places.
    const int m = full - 20;
    const int index = int(panes_.indexOf(pane(header->title())));
    if (index >= 0) {
        QWidget* target = panes_[index];
        const bool collapse = header->open();
        const int move = collapse ? -m : m;
        // Every new place comes from the frames as they are now (without animations the moves
        // below apply at once).
        const int newHeight = index == panes_.size() - 1 ? target->y() + (collapse ? collapsedHeight : full)
                                                         : bottomOfControls(move);
        RNViewAnimation::blockAnimator(target)->setHeight(collapse ? collapsedHeight : full);
        for (int i = index + 1; i < panes_.size(); ++i)
            RNViewAnimation::blockAnimator(panes_[i])->setY(panes_[i]->y() + move);
        RNViewAnimation::blockAnimator(this)->setHeight(newHeight);
    }
    RNBlockAnimator::endBlock();
}

void FDOptionsView::setHeightOfAttributesAndCheckIfOpenTo(int height)
{
    QWidget* attributes = pane(titles().first());
    if (!attributes)
        return;
    if (FDOptionsPanes::isOpen(attributes)) {
        setHeightOfAttributesTo(height);
        return;
    }
    // Collapsed: the next expansion opens to the new height; nothing moves now.
    if (FDOptionsHeaderButton* header = FDOptionsPanes::headerButton(attributes)) {
        QRect open = attributes->geometry();
        open.setHeight(height);
        header->setOpenRect(open);
    }
}

// The height is that of the whole pane, header included.
void FDOptionsView::setHeightOfAttributesTo(int height)
{
    QWidget* attributes = pane(titles().first());
    if (!attributes)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::doDisableSlowSpeed();
    // Positive when the pane shrinks: from 200 to 150 gives 50, and the other panes go up by 50.
    const int delta = attributes->height() - height;
    const int newHeight = bottomOfControls(-delta);
    RNViewAnimation::blockAnimator(attributes)->setHeight(height);
    if (FDOptionsHeaderButton* header = FDOptionsPanes::headerButton(attributes)) {
        // Only the height is replaced, because the animated frame may not have reached it yet.
        QRect open = attributes->geometry();
        open.setHeight(height);
        header->setOpenRect(open);
    }
    // Moves all the other panes whatever their index, which relies on Attributes being at the top
    // of the stack.
    for (QWidget* p : panes_)
        if (p != attributes)
            RNViewAnimation::blockAnimator(p)->setY(p->y() - delta);
    RNViewAnimation::blockAnimator(this)->setHeight(newHeight);
    RNBlockAnimator::endBlock();
}

bool FDOptionsView::stackFits() const
{
    // Without a scroll area there is nothing to overflow, so the stack counts as fitting.
    return !scroll_ || scroll_->height() >= height();
}

// Shifts the scroll area by dx and widens the canvas view by the same amount, so their common edge
// stays joined. Callers must have checked scroll_.
void FDOptionsView::moveScroll(int dx, QWidget* canvas, bool animated)
{
    const QRect scrollFrame = scroll_->geometry().translated(dx, 0);
    if (animated)
        RNViewAnimation::blockAnimator(scroll_)->setGeometry(scrollFrame);
    else
        scroll_->setGeometry(scrollFrame);
    if (!canvas)
        return;
    QRect canvasFrame = canvas->geometry();
    canvasFrame.setWidth(canvasFrame.width() + dx);
    if (animated)
        RNViewAnimation::blockAnimator(canvas)->setGeometry(canvasFrame);
    else
        canvas->setGeometry(canvasFrame);
}

// Every frame change of the inspector (also the steps of its own animated height changes)
// checks whether the stack still fits.
void FDOptionsView::applyScrollerRule()
{
    // Resizes before awakeFromNib are ignored, as the scroll area is not known yet.
    if (!awake_ || !scroll_)
        return;
    RNBlockAnimator::startBlock();
    RNBlockAnimator::doDisableSlowSpeed();
    RNBlockAnimator::setDuration(0.25);
    // scrollIsOut_ is true while the area stands shifted to the left with its scroller in view.
    // Testing it in both branches makes a repeated call move nothing twice.
    if (stackFits() && scrollIsOut_) {
        moveScroll(scrollerWidth, mainCanvas_, true);
        scrollIsOut_ = false;
    } else if (!stackFits() && !scrollIsOut_) {
        moveScroll(-scrollerWidth, mainCanvas_, true);
        scrollIsOut_ = true;
    }
    // Checks once more shortly after the animation's end, as the height may have changed
    // meanwhile.
    RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.05, this, [this] { scrollFrameChanged(); });
    RNBlockAnimator::endBlock();
}

void FDOptionsView::scrollFrameChanged()
{
    // The moves below can cause a resize that comes back here through eventFilter; the flag stops
    // that recursion.
    if (isScrollFrameChanged_ || !scroll_)
        return;
    isScrollFrameChanged_ = true;
    if (stackFits() && scrollIsOut_) {
        moveScroll(scrollerWidth, canvasScroll_, false);
        scrollIsOut_ = false;
    } else if (!stackFits() && !scrollIsOut_) {
        moveScroll(-scrollerWidth, canvasScroll_, false);
        scrollIsOut_ = true;
    }
    isScrollFrameChanged_ = false;
}

void FDOptionsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScrollerRule();
}

bool FDOptionsView::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the scroll view is being destroyed its pointer must not be read (it
    // would be taken for a scroll view that no longer is one).
    if (event->type() == QEvent::Resize && watched == scroll_)
        scrollFrameChanged();
    // The event is only observed, so the scroll area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void FDOptionsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.937f, 0.937f, 0.937f));
    p.fillRect(QRect(0, 0, 1, height()), QColor::fromRgbF(0.753f, 0.753f, 0.753f));
}
