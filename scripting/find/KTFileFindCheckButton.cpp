/*
 * Draws a checkable button as a small box with its title to the right, leaving the painting of box
 * and title to KTFileFindGradientButton and adding the mark itself.
 */
#include "scripting/find/KTFileFindCheckButton.h"

#include "scripting/find/KTFileFindGradientButton.h"

#include <QPainter>

KTFileFindCheckButton::KTFileFindCheckButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void KTFileFindCheckButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // Centres the box on whole pixels: at a height of 19, (19 - 12) / 2 = 3.5 is floored to 3 and
    // the box starts at y = 3.5.
    const qreal top = qFloor((height() - 12) / 2.0);
    KTFileFindGradientButton::paintBezel(p, QRectF(3.5, top + 0.5, 11, 11), 2, pressed);
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    KTFileFindGradientButton::paintTitle(p, QRectF(20, 0, width() - 20, height()), text(),
                                         Qt::AlignLeft | Qt::AlignVCenter, pressed);
    if (isChecked()) {
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(QColor::fromRgbF(0.22f, 0.22f, 0.22f));
        // The rectangle starts 5 pixels above the widget at full height, which lifts the mark by 5
        // pixels against the title's centre line.
        p.drawText(QRectF(5, -5, 14, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("✓"));
    }
}
