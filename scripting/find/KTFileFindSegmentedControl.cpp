/*
 * Turns mouse presses into clicks on one of two halves and paints them. pressed_ holds the half
 * under a held button, or -1; the press sets it, the release clears it and emits segmentClicked,
 * and painting reads it to darken that half.
 */
#include "scripting/find/KTFileFindSegmentedControl.h"

#include "platform/KTImage.h"
#include "scripting/find/KTFileFindGradientButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KTFileFindSegmentedControl::KTFileFindSegmentedControl(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

int KTFileFindSegmentedControl::segmentAt(const QPoint& point) const
{
    if (!rect().contains(point))
        return -1;
    // At width 63 the division gives 31: x 0 to 30 is segment 0, x 31 to 62 is segment 1.
    return point.x() < width() / 2 ? 0 : 1;
}

void KTFileFindSegmentedControl::click(int segment)
{
    emit segmentClicked(segment);
}

void KTFileFindSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    pressed_ = segmentAt(event->position().toPoint());
    update();
}

void KTFileFindSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int segment = pressed_;
    // Cleared before the signal, so that a receiver already finds no segment pressed. A release
    // outside the pressed half emits nothing, which lets the user cancel by dragging away.
    pressed_ = -1;
    update();
    if (segment >= 0 && segment == segmentAt(event->position().toPoint()))
        emit segmentClicked(segment);
}

void KTFileFindSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KTFileFindGradientButton::paintBezel(p, r, 3, false);
    const int half = width() / 2;
    if (pressed_ >= 0) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(r, 3, 3);
        p.setClipPath(clip);
        // The pressed bezel is drawn full size and clipped to one half, so the outer corners stay
        // round and the middle straight. The right half takes the odd pixel: 31 and 32 at width
        // 63.
        p.setClipRect(QRect(pressed_ * half, 0, pressed_ ? width() - half : half, height()), Qt::IntersectClip);
        KTFileFindGradientButton::paintBezel(p, r, 3, true);
        p.restore();
    }
    p.setPen(QColor::fromRgbF(0.506f, 0.506f, 0.506f));
    p.drawLine(QPointF(half + 0.5, 0), QPointF(half + 0.5, height()));
    const char* names[2] = {"KTFileFind_Back", "KTFileFind_Forward"};
    const char* glyphs[2] = {"◀", "▶"};
    for (int i = 0; i < 2; ++i) {
        const QPixmap image = KTImage::named(QString::fromLatin1(names[i]));
        if (!image.isNull()) {
            // The images stand on a common bottom edge at y 16, whatever their heights.
            p.drawPixmap(11 + i * half, 16 - image.height(), image);
            continue;
        }
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(QColor::fromRgbF(0.22f, 0.22f, 0.22f));
        p.drawText(QRect(i * half, 0, half, height()), Qt::AlignCenter, QString::fromUtf8(glyphs[i]));
    }
}
