/*
 * Paints a login window's backdrop and positions child widgets by rectangles measured from its
 * bottom edge. placeSubview() stores each rectangle in frames_ at the index its widget has in
 * subviews_, and resizeEvent() feeds the stored ones to applyFrame() again, so they have to stay
 * unflipped. Painting depends on just the current size and databaseName_.
 */
#include "security/DVLoginBackgroundView.h"

#include "platform/KTNamedImage.h"

#include <QFontMetricsF>
#include <QPainter>

DVLoginBackgroundView::DVLoginBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void DVLoginBackgroundView::setDbName(const QString& name)
{
    databaseName_ = name;
    update();
}

void DVLoginBackgroundView::placeSubview(QWidget* view, const QRectF& frame)
{
    if (!view)
        return;
    // Entries are not removed when a widget is destroyed: its QPointer turns null and the indexes
    // of both lists keep matching.
    const int at = subviews_.indexOf(view);
    if (at < 0) {
        view->setParent(this);
        subviews_.append(view);
        frames_.append(frame);
    } else {
        frames_[at] = frame;
    }
    applyFrame(view, frame);
}

QRectF DVLoginBackgroundView::subviewFrame(const QWidget* view) const
{
    for (int i = 0; i < subviews_.size(); ++i)
        if (subviews_[i] == view)
            return frames_[i];
    return QRectF();
}

QList<QWidget*> DVLoginBackgroundView::subviews() const
{
    QList<QWidget*> views;
    for (const QPointer<QWidget>& view : subviews_)
        if (view)
            views.append(view);
    return views;
}

void DVLoginBackgroundView::applyFrame(QWidget* view, const QRectF& frame)
{
    // In a view 208 high, a frame at y 15 and 32 high gets its top at 208 - 15 - 32 = 161.
    view->setGeometry(QRectF(frame.x(), height() - frame.y() - frame.height(), frame.width(), frame.height()).toRect());
}

void DVLoginBackgroundView::resizeEvent(QResizeEvent*)
{
    for (int i = 0; i < subviews_.size(); ++i)
        if (subviews_[i])
            applyFrame(subviews_[i], frames_[i]);
}

void DVLoginBackgroundView::paintEvent(QPaintEvent*)
{
    const double w = width();
    const double h = height();
    QPainter p(this);
    // Source mode replaces the old pixels with transparency; blended over them, a transparent fill
    // would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Header at the top, the body's one-point strip stretched between, footer at the bottom.
    KTNamedImage::draw(p, QStringLiteral("Header"), QRectF(0, 0, 342, headerHeight));
    // Zero or negative once the view is no higher than 77 + 57 = 134 points; the body is then left
    // out.
    const double bodyHeight = h - headerHeight - footerHeight;
    if (bodyHeight > 0)
        KTNamedImage::draw(p, QStringLiteral("Body"), QRectF(0, headerHeight, 342, bodyHeight), QRectF(0, 0, 342, 1));
    KTNamedImage::draw(p, QStringLiteral("Footer"), QRectF(0, h - footerHeight, 342, footerHeight));

    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(3, 81.5), QPointF(339, 81.5));

    if (databaseName_.isEmpty())
        return;
    QFont font = this->font();
    font.setPixelSize(22);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(Qt::white);
    // The title's box stands on the line 44 points below the top edge.
    const QString title = metrics.elidedText(databaseName_, Qt::ElideMiddle, w - 24);
    const double x = w / 2 - metrics.horizontalAdvance(title) / 2;
    // drawText() takes the baseline, so the descent is subtracted to put the bottom of the box on
    // that line.
    p.drawText(QPointF(x, 44 - metrics.descent()), title);
}
