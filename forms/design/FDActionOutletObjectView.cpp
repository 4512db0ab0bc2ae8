/*
 * Shows titles as a single-selection list and lets the user mark one of them with a double click.
 * Titles arrive through setObjects() or are pulled from the data source by reloadData(); painting
 * and hit testing then both work from that list and the row pitch. A press moves only the
 * highlight, while a double click also moves the mark and then tells the target. The data source
 * and the target are plain pointers that this class does not delete.
 */
#include "forms/design/FDActionOutletObjectView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

FDActionOutletObjectView::FDActionOutletObjectView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::ClickFocus);
}

// Only the first letter of each word changes and the rest keeps its case, so "URL field" gives
// "uRLField".
QString FDActionOutletObjectView::makeIntoMethod(const QString& title)
{
    QString name;
    bool first = true;
    for (const QString& word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        name += first ? word.left(1).toLower() : word.left(1).toUpper();
        name += word.mid(1);
        first = false;
    }
    return name;
}

void FDActionOutletObjectView::setObjects(const QStringList& titles)
{
    objects_ = titles;
    selectedRow_ = -1;
    update();
}

void FDActionOutletObjectView::reloadData()
{
    if (!datasource_)
        return;
    QStringList titles;
    const int n = datasource_->numberOfRows(this);
    for (int i = 0; i < n; ++i)
        titles << datasource_->objectValue(this, i);
    objects_ = titles;
    update();
}

// Only the first index counts and the flag is ignored: with three rows, {5, 1} highlights nothing.
void FDActionOutletObjectView::selectRowIndexes(const QList<int>& indexes, bool)
{
    const int first = indexes.isEmpty() ? -1 : indexes.first();
    selectedRow_ = first >= 0 && first < numberOfRows() ? first : -1;
    update();
}

void FDActionOutletObjectView::doubleAction()
{
    circledRow_ = selectedRow_;
    update();
}

QRectF FDActionOutletObjectView::rowRect(int row) const
{
    return QRectF(0, qreal(row) * pitch_, width(), pitch_ - 1);
}

// The strip between two rows belongs to neither: at a pitch of 17, y = 50.5 lies between rows 2
// and 3 and gives -1.
int FDActionOutletObjectView::rowAt(const QPointF& point) const
{
    for (int i = 0; i < numberOfRows(); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

void FDActionOutletObjectView::mousePressEvent(QMouseEvent* event)
{
    selectedRow_ = rowAt(event->position());
    repaint();
    event->accept();
}

void FDActionOutletObjectView::mouseDoubleClickEvent(QMouseEvent* event)
{
    selectedRow_ = rowAt(event->position());
    doubleAction();
    repaint();
    event->accept();
    if (target_) {
        std::optional<QString> name;
        if (selectedRow_ >= 0)
            name = makeIntoMethod(objects_.value(selectedRow_));
        target_->doubleAction(this, selectedRow_, name);
    }
}

void FDActionOutletObjectView::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void FDActionOutletObjectView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const qreal left = event->rect().left(), w = event->rect().width();
    // Only rows that fit whole are drawn: a height of 40 at a pitch of 17 shows two.
    for (int i = 0; (i + 1) * pitch_ <= height() && i < numberOfRows(); ++i) {
        const QRectF row(left, qreal(i) * pitch_, w, pitch_ - 1);
        if (i == selectedRow_) {
            QLinearGradient g(row.topLeft(), row.bottomLeft());
            g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.125));
            g.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.25));
            p.fillRect(row, g);
        }
        const qreal top = row.top() + std::floor((pitch_ - 1) / 2.0) - fm.height() / 2;
        const qreal x = i == circledRow_ ? 17 : 5;
        // Set again for each row, because drawing the dot leaves the painter without a pen.
        p.setPen(Qt::white);
        p.drawText(QPointF(x, top + fm.ascent()), objects_[i]);
        if (i == circledRow_) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(5, top + 3, 8, 8));
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}
