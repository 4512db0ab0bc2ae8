/*
 * Draws a bubble with an upward arrow, a soft shadow around it and, when there is one, the tab's
 * picture in a frame put together from eight images. bubbleBox fixes the body's place, bubblePath
 * adds the arrow and the round corners, and paintEvent paints shadow, fill, outline, picture and
 * frame in that order, each over the one before. The margins in bubbleBox are plain numbers that
 * must agree with the sizes fullSize adds up.
 */
#include "shell/tabs/TBTabContentsPreviewView.h"

#include "platform/KTImage.h"

#include <QLinearGradient>
#include <QPainter>

TBTabContentsPreviewView::TBTabContentsPreviewView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// 168 plus twice 8 + 9 gives a width of 202; 9 + 98 + 34 gives a height of 141.
QSizeF TBTabContentsPreviewView::fullSize()
{
    const qreal edge = 2 * (borderWidth() + shadowWidth());
    return {contentSize().width() + edge, arrowSize().height() + contentSize().height() + edge};
}

QRectF TBTabContentsPreviewView::bubbleBox(const QSizeF& size)
{
    // 9 is left free on each side for the shadow, and 9 more on top for the arrow. A view of 202
    // by 141 gives a box of 184 by 114, and 8 of border all round leaves 168 by 98 for the
    // picture.
    return QRectF(9, 18, size.width() - 18, size.height() - 27);
}

QPainterPath TBTabContentsPreviewView::bubblePath(const QSizeF& size)
{
    const QRectF b = bubbleBox(size);
    const qreal r = 6;
    const qreal mid = b.center().x();
    QPainterPath path;
    path.moveTo(b.left(), b.top() + r);
    // Runs clockwise from the left edge: negative sweeps turn clockwise in Qt, and arcTo draws the
    // straight edge up to each arc's start by itself.
    path.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(mid - 9, b.top());
    // The tip is 9 above the body, with a base 18 wide: in a view 202 wide it runs from 92 to 110
    // around 101.
    path.lineTo(mid, b.top() - 9);
    path.lineTo(mid + 9, b.top());
    path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.closeSubpath();
    return path;
}

void TBTabContentsPreviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    const QPainterPath path = bubblePath(size);
    const QRectF b = bubbleBox(size);
    QLinearGradient fill(0, b.top(), 0, b.bottom());
    fill.setColorAt(0, QColor::fromRgbF(0.94f, 0.94f, 0.94f));
    fill.setColorAt(1, Qt::white);
    const QColor stroke = QColor::fromRgbF(0.53f, 0.78f, 1.0f);

    // Soft shadow: the outline widened step by step, faint, one point down.
    for (int i = 9; i >= 1; --i) {
        QPainterPathStroker stroker;
        // A stroke 2 * i wide reaches i beyond the outline, so next to it all nine layers add up
        // and at the far edge only the widest one shows. The part inside the bubble is covered by
        // the fill.
        stroker.setWidth(2 * i);
        stroker.setJoinStyle(Qt::RoundJoin);
        p.fillPath(stroker.createStroke(path).translated(0, 1), QColor(0, 0, 0, 6));
    }
    p.fillPath(path, fill);
    p.setPen(QPen(stroke, 1));
    p.drawPath(path);

    if (!image_.isNull()) {
        const QRectF r = b.adjusted(borderWidth(), borderWidth(), -borderWidth(), -borderWidth());
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, image_);
        const qreal dpr = devicePixelRatioF();
        auto piece = [&](const char* name) { return KTImage::named(QString::fromLatin1(name)); };
        const QPixmap tl = piece("TBPreviewBox_Top_Left"), t = piece("TBPreviewBox_Top"),
                     tr = piece("TBPreviewBox_Top_Right"), l = piece("TBPreviewBox_Left"),
                     rr = piece("TBPreviewBox_Right"), bl = piece("TBPreviewBox_Bottom_Left"),
                     bt = piece("TBPreviewBox_Bottom"), br = piece("TBPreviewBox_Bottom_Right");
        if (!tl.isNull() && !br.isNull()) {
            // All four corners take the top left image's size and the edges are stretched between
            // them: corners of 10 by 10 on a picture of 168 by 98 leave 148 across and 78 down.
            const QSizeF c = tl.deviceIndependentSize();
            const qreal cw = c.width(), ch = c.height();
            p.drawPixmap(QRectF(r.left(), r.top(), cw, ch), tl, QRectF(tl.rect()));
            p.drawPixmap(QRectF(r.right() - cw, r.top(), cw, ch), tr, QRectF(tr.rect()));
            p.drawPixmap(QRectF(r.left(), r.bottom() - ch, cw, ch), bl, QRectF(bl.rect()));
            p.drawPixmap(QRectF(r.right() - cw, r.bottom() - ch, cw, ch), br, QRectF(br.rect()));
            p.drawPixmap(QRectF(r.left() + cw, r.top(), r.width() - 2 * cw, ch), t, QRectF(t.rect()));
            p.drawPixmap(QRectF(r.left() + cw, r.bottom() - ch, r.width() - 2 * cw, ch), bt, QRectF(bt.rect()));
            p.drawPixmap(QRectF(r.left(), r.top() + ch, cw, r.height() - 2 * ch), l, QRectF(l.rect()));
            p.drawPixmap(QRectF(r.right() - cw, r.top() + ch, cw, r.height() - 2 * ch), rr, QRectF(rr.rect()));
        }
        p.restore();
    }
}
