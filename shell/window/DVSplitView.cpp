/*
 * Lays out two panes side by side and lets the user drag the divider between them. The divider's
 * handle and the grip in the left pane both turn pointer positions into split-view coordinates and
 * call moveDivider(), which applies the delegate's limits, sizes the panes, stores the position
 * and places the grip again. A resize takes the pane widths from the delegate without storing
 * them. The autosave name must be set before the first resize with two panes, because the stored
 * position is read once, at that moment.
 */
#include "shell/window/DVSplitView.h"

#include "platform/KTSettings.h"
#include "shell/window/DVSplitViewDelegate.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <cmath>

namespace {

// The divider: grey 0.4 with the first 40 points shading in from a darker grey.
class Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation o, DVSplitView* parent)
        : QSplitterHandle(o, parent)
        , split_(parent)
    {
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgbF(0.4, 0.4, 0.4, 1));
        // In an inactive window the shade starts at 0.529, lighter than the 0.4 below it.
        const double start = window()->isActiveWindow() ? 0.251 : 0.529;
        const QRectF top(0, 0, width(), 40);
        QLinearGradient g(top.topLeft(), top.bottomLeft());
        g.setColorAt(0, QColor::fromRgbF(start, start, start, 1));
        g.setColorAt(1, QColor::fromRgbF(0.4, 0.4, 0.4, 1));
        p.fillRect(top, g);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (split_->isEnabled())
            pressX_ = e->position().x();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!split_->isEnabled() || !(e->buttons() & Qt::LeftButton))
            return;
        // Taking off the place in the handle where the press fell gives the wanted position of the
        // handle's left edge.
        const double x = mapTo(split_, e->position()).x() - pressX_;
        split_->moveDivider(x);
    }
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    DVSplitView* split_;
    double pressX_ = 0;
};

// The extra grab area of the divider in the source-list pane's corner.
class Grip : public QWidget {
public:
    Grip(DVSplitView* split, QWidget* parent)
        : QWidget(parent)
        , split_(split)
    {
        setCursor(Qt::SplitHCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    // The distance to the divider is kept so that it does not jump to the pointer: pressed at 190
    // with the divider at 200, the offset is 10, and a move to 230 asks for 240.
    void mousePressEvent(QMouseEvent* e) override { offset_ = split_->dividerPosition() - mapTo(split_, e->position()).x(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (split_->isEnabled() && (e->buttons() & Qt::LeftButton))
            split_->moveDivider(mapTo(split_, e->position()).x() + offset_);
    }
    void paintEvent(QPaintEvent*) override
    {
        // Three small ridges, the usual sign of a resize grip.
        QPainter p(this);
        for (int i = 0; i < 3; ++i) {
            const double x = width() / 2.0 - 3 + i * 3;
            p.fillRect(QRectF(x, height() / 2.0 - 5, 1, 10), QColor::fromRgbF(0.55, 0.55, 0.55, 1));
            p.fillRect(QRectF(x + 1, height() / 2.0 - 5, 1, 10), QColor::fromRgbF(1, 1, 1, 0.8));
        }
    }

private:
    DVSplitView* split_;
    double offset_ = 0;
};

}  // namespace

class DVSplitViewHandle;

DVSplitView::DVSplitView(const QRect& frame, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
{
    if (frame.isValid())
        setGeometry(frame);
    setHandleWidth(1);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

QSplitterHandle* DVSplitView::createHandle()
{
    return new Handle(orientation(), this);
}

DVSplitViewDelegate* DVSplitView::splitDelegate() const
{
    // The cast crosses from QObject to the delegate interface, so the delegate must inherit both;
    // a destroyed or unrelated delegate gives null.
    return dynamic_cast<DVSplitViewDelegate*>(delegate_.data());
}

void DVSplitView::setAutosaveName(const QString& name)
{
    autosaveName_ = name;
}

double DVSplitView::dividerPosition() const
{
    return count() > 0 ? widget(0)->width() : 0;
}

void DVSplitView::moveDivider(double position)
{
    if (count() < 2)
        return;
    if (DVSplitViewDelegate* d = splitDelegate()) {
        // The maximum is applied last and wins over a larger minimum: 100 with limits 150 and 120
        // becomes 150, then 120.
        position = qMax(position, d->splitViewConstrainMinCoordinate(this, position, 0));
        position = qMin(position, d->splitViewConstrainMaxCoordinate(this, position, 0));
    }
    const int left = int(std::round(position));
    // With a width of 800, a position of 200.4 gives 200 for the left pane and 800 - 200 - 1 = 599
    // for the right.
    const int right = qMax(0, width() - left - handleWidth());
    laying_ = true;
    setSizes({left, right});
    laying_ = false;
    // saveDivider() does nothing while laying_ is set, so the flag has to be cleared first.
    saveDivider();
    placeGrip();
}

void DVSplitView::adjustSubviews(const QSizeF& oldSize)
{
    DVSplitViewDelegate* d = splitDelegate();
    if (!d || count() < 2)
        return;
    const QList<QRectF> frames = d->splitViewResizeSubviews(this, oldSize);
    if (frames.size() < 2)
        return;
    laying_ = true;
    setSizes({int(std::round(frames[0].width())), int(std::round(frames[1].width()))});
    laying_ = false;
    placeGrip();
}

void DVSplitView::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // Restoring comes before adjustSubviews(), so the stored width is in place when the delegate
    // is asked for the frames.
    if (!restored_ && count() >= 2) {
        restored_ = true;
        restoreDivider();
    }
    adjustSubviews(event->oldSize());
}

void DVSplitView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        for (int i = 0; i < count(); ++i)
            handle(i)->update();
    QSplitter::changeEvent(event);
}

bool DVSplitView::eventFilter(QObject* watched, QEvent* event)
{
    return QSplitter::eventFilter(watched, event);
}

void DVSplitView::placeGrip()
{
    DVSplitViewDelegate* d = splitDelegate();
    const QRectF r = d ? d->splitViewAdditionalEffectiveRectOfDivider(this, 0) : QRectF();
    if (count() < 1)
        return;
    // The grip lives in the left pane (a child of the split view itself would become a pane).
    QWidget* left = widget(0);
    // When another widget has become the first pane, the grip is made anew inside it.
    if (!grip_ || grip_->parentWidget() != left) {
        delete grip_;
        grip_ = new Grip(this, left);
    }
    if (r.isEmpty()) {
        grip_->hide();
        return;
    }
    // The delegate's rectangle is in split-view coordinates; a child needs the pane's own.
    grip_->setGeometry(r.toRect().translated(-left->x(), -left->y()));
    grip_->show();
    grip_->raise();
}

void DVSplitView::saveDivider()
{
    if (!autosaveName_.isEmpty() && !laying_)
        KTSettings::standard().setValue(QStringLiteral("NSSplitView Subview Frames ") + autosaveName_, dividerPosition());
}

void DVSplitView::restoreDivider()
{
    if (autosaveName_.isEmpty())
        return;
    const QVariant saved = KTSettings::standard().value(QStringLiteral("NSSplitView Subview Frames ") + autosaveName_);
    // Going through moveDivider() applies the present limits and stores the result again: a stored
    // 300 under a maximum of 250 becomes 250.
    if (saved.isValid())
        moveDivider(saved.toDouble());
}
