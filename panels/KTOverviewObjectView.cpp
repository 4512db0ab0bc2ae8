/*
 * Keeps a copy of the data source's rows and draws, scrolls and selects from that copy, asking the
 * source again only on a reload. Positions follow from the pitch and the first shown row through
 * rectOfRow(), which both painting and clicking use, so the two agree on where a row lies. Mouse
 * and arrow keys change the selection first, then report it if it differs, then redraw at once.
 * Scrolling goes through scrollToRow(), which keeps the first shown row in range.
 */
#include "panels/KTOverviewObjectView.h"

#include "panels/DVOverviewStyle.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

KTOverviewObjectView::KTOverviewObjectView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setProperty("flipped", true);
}

void KTOverviewObjectView::reloadData()
{
    auto* source = dynamic_cast<KTOverviewObjectViewDataSource*>(datasource_.data());
    // Without a source that answers the interface, the rows already held stay as they are.
    if (!source)
        return;
    objects_.clear();
    const int count = source->numberOfRowsInTableView(this);
    for (int i = 0; i < count; ++i)
        objects_.append(source->tableViewObjectValue(this, QString(), i));
    // The new list may be shorter, so the first shown row is brought back into range.
    scrollToRow(topRow_);
    update();
}

void KTOverviewObjectView::awakeFromNib()
{
    if (datasource_)
        reloadData();
}

void KTOverviewObjectView::selectRowIndexes(const QList<int>& indexes, bool)
{
    if (indexes.isEmpty()) {
        selectedRow_ = -1;
        return;
    }
    const int first = indexes.first();
    // With three rows, 0 to 2 are accepted and 3 gives -1, which stands for no selection.
    selectedRow_ = (first < -1 || first >= numberOfRows()) ? -1 : first;
}

void KTOverviewObjectView::deselectAll(QObject*) { selectRowIndexes({-1}); }

QRectF KTOverviewObjectView::rectOfRow(int row) const
{
    // At pitch 17 with row 0 on top, row 2 starts at 34 and is 16 high, leaving a one-point gap
    // before row 3. Rows scrolled off the top get negative positions.
    return QRectF(0, double(pitch_) * (row - topRow_), width(), pitch_ - 1);
}

int KTOverviewObjectView::numberOfDrawnRows() const
{
    int drawn = 0;
    for (int i = topRow_; i < numberOfRows(); ++i) {
        // A row that would be cut off by the bottom edge is not drawn at all.
        if (rectOfRow(i).bottom() > height())
            break;
        ++drawn;
    }
    return drawn;
}

// The added point stands for the gap the last row does not need: 50 points hold rows ending at 16,
// 33 and 50, and (50 + 1) / 17 is 3. At least one row is counted, so even a very low list can
// scroll.
int KTOverviewObjectView::visibleRowCount() const { return std::max(1, (height() + 1) / pitch_); }

void KTOverviewObjectView::scrollToRow(int row)
{
    // The furthest scroll puts the last row at the bottom: 10 rows with 3 visible stop at 7. When
    // all rows fit this is 0.
    const int last = std::max(0, numberOfRows() - visibleRowCount());
    const int top = std::clamp(row, 0, last);
    if (top != topRow_) {
        topRow_ = top;
        update();
    }
}

void KTOverviewObjectView::scrollRowToVisible(int row)
{
    if (row < 0)
        return;
    // Scrolls just far enough: with 3 rows visible from 0, row 5 makes row 3 the first shown.
    if (row < topRow_)
        scrollToRow(row);
    else if (row >= topRow_ + visibleRowCount())
        scrollToRow(row - visibleRowCount() + 1);
}

void KTOverviewObjectView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch reports 120, which moves three rows. Smaller movements that come to zero
    // steps are ignored, as is a list that fits, so that a parent can scroll instead.
    const int steps = event->angleDelta().y() / 40;
    if (steps == 0 || numberOfRows() <= visibleRowCount()) {
        event->ignore();
        return;
    }
    scrollToRow(topRow_ - steps);
    event->accept();
}

// A taller list has a lower furthest scroll, so the same first row may now be too far down.
void KTOverviewObjectView::resizeEvent(QResizeEvent*) { scrollToRow(topRow_); }

void KTOverviewObjectView::displayMe()
{
    // The window's repaint draws at once what is marked for drawing; the list itself is marked
    // first, or a selection moved by a key would show only at the next redraw.
    update();
    if (QWidget* w = window())
        w->repaint();
}

void KTOverviewObjectView::paintEvent(QPaintEvent*)
{
    using namespace DVOverviewStyle;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const bool dark = current() == Dark;
    const int drawn = numberOfDrawnRows();
    for (int i = topRow_; i < topRow_ + drawn; ++i) {
        const QRectF row = rectOfRow(i);
        const bool selected = i == selectedRow_;
        // Moved down one point, the highlight covers the gap below the row. The flipped flag makes
        // 90 run downwards, from the lighter grey to the darker.
        if (selected)
            fillGradient(p, row.translated(0, 1), white(0.6), white(0.425), 90, true);
        p.setPen(selected ? QColor(Qt::white) : white(dark ? 0.56 : 0.2));
        const double textHeight = metrics.height();
        // Centres the text on the row: at pitch 17 a font 14 high starts 8 - 7 = 1 point down. The
        // ascent is added when drawing because drawText() takes the baseline.
        const double top = row.top() + std::floor((pitch_ - 1) / 2.0) - textHeight / 2.0;
        const QString text = metrics.elidedText(objects_.at(i).toString(), Qt::ElideRight, width() - 6);
        p.drawText(QPointF(3, top + metrics.ascent()), text);
    }
    // Rows beyond the list's height: a small arrow at the edge where they are.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(white(dark ? 0.56 : 0.35));
    const double cx = width() - 8;
    // The topmost row plus the rows drawn gives the first row not drawn, if there is one.
    if (topRow_ + drawn < numberOfRows()) {
        const double y = height() - 2;
        p.drawPolygon(QPolygonF({QPointF(cx - 4, y - 4), QPointF(cx + 4, y - 4), QPointF(cx, y)}));
    }
    if (topRow_ > 0)
        p.drawPolygon(QPolygonF({QPointF(cx - 4, 6), QPointF(cx + 4, 6), QPointF(cx, 2)}));
}

void KTOverviewObjectView::click(const QPointF& point, int clickCount)
{
    const int before = selectedRow_;
    for (int i = topRow_; i < numberOfRows(); ++i) {
        // Half-open, so the point just below a row falls into the gap.
        const QRectF r = rectOfRow(i);
        if (point.x() < r.left() || point.x() >= r.right() || point.y() < r.top() || point.y() >= r.bottom())
            continue;
        selectedRow_ = i;
        // The selection is already set here, so the delegate can read the clicked row from the
        // list. It is called before any selection signal.
        if (clickCount == 2)
            if (auto* d = dynamic_cast<KTOverviewObjectViewDelegate*>(delegate_.data()))
                d->doubleAction(this);
        userChangedSelection(before);
        displayMe();
        return;
    }
    // A click in a gap or below the rows clears the selection.
    selectedRow_ = -1;
    userChangedSelection(before);
    displayMe();
}

void KTOverviewObjectView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    click(event->position(), 1);
}

void KTOverviewObjectView::mouseDoubleClickEvent(QMouseEvent* event) { click(event->position(), 2); }

void KTOverviewObjectView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int before = selectedRow_;
    const bool up = key == Qt::Key_Up;
    // No selection acts as a stop between the two ends: with three rows, Down goes 0, 1, 2, none,
    // 0 and Up goes 2, 1, 0, none, 2.
    if (up && selectedRow_ > 0)
        --selectedRow_;
    else if (!up && selectedRow_ < numberOfRows() - 1)
        ++selectedRow_;
    else if (up && selectedRow_ == -1)
        selectedRow_ = numberOfRows() - 1;
    else if (!up && selectedRow_ == -1)
        selectedRow_ = 0;
    else
        selectedRow_ = -1;
    // With no selection this does nothing, so the list keeps its scroll position.
    scrollRowToVisible(selectedRow_);
    userChangedSelection(before);
    displayMe();
}

void KTOverviewObjectView::userChangedSelection(int before)
{
    // Emitted only for a real change, so clicking the selected row again is silent;
    // selectRowIndexes() does not come through here.
    if (before != selectedRow_)
        emit selectionDidChange(this);
}
