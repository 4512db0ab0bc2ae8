#include "panels/KTOverviewObjectView.h"

#include "panels/DVOverviewStyle.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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
    if (!source)
        return;
    objects_.clear();
    const int count = source->numberOfRowsInTableView(this);
    for (int i = 0; i < count; ++i)
        objects_.append(source->tableViewObjectValue(this, QString(), i));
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
    selectedRow_ = (first < -1 || first >= numberOfRows()) ? -1 : first;
}

void KTOverviewObjectView::deselectAll(QObject*) { selectRowIndexes({-1}); }

QRectF KTOverviewObjectView::rectOfRow(int row) const
{
    return QRectF(0, double(pitch_) * row, width(), pitch_ - 1);
}

int KTOverviewObjectView::numberOfDrawnRows() const
{
    int drawn = 0;
    for (int i = 0; i < numberOfRows(); ++i) {
        if (rectOfRow(i).bottom() > height())
            break;
        ++drawn;
    }
    return drawn;
}

void KTOverviewObjectView::displayMe()
{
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
    for (int i = 0; i < drawn; ++i) {
        const QRectF row = rectOfRow(i);
        const bool selected = i == selectedRow_;
        if (selected)
            fillGradient(p, row.translated(0, 1), white(0.6), white(0.425), 90, true);
        p.setPen(selected ? QColor(Qt::white) : white(dark ? 0.56 : 0.2));
        const double textHeight = metrics.height();
        const double top = row.top() + std::floor((pitch_ - 1) / 2.0) - textHeight / 2.0;
        const QString text = metrics.elidedText(objects_.at(i).toString(), Qt::ElideRight, width() - 6);
        p.drawText(QPointF(3, top + metrics.ascent()), text);
    }
}

void KTOverviewObjectView::click(const QPointF& point, int clickCount)
{
    const int before = selectedRow_;
    for (int i = 0; i < numberOfRows(); ++i) {
        // Half-open, so the point just below a row falls into the gap.
        const QRectF r = rectOfRow(i);
        if (point.x() < r.left() || point.x() >= r.right() || point.y() < r.top() || point.y() >= r.bottom())
            continue;
        selectedRow_ = i;
        if (clickCount == 2)
            if (auto* d = dynamic_cast<KTOverviewObjectViewDelegate*>(delegate_.data()))
                d->doubleAction(this);
        userChangedSelection(before);
        displayMe();
        return;
    }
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
    userChangedSelection(before);
    displayMe();
}

void KTOverviewObjectView::userChangedSelection(int before)
{
    if (before != selectedRow_)
        emit selectionDidChange(this);
}
