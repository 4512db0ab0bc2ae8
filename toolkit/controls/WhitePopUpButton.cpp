/*
 * Gives QComboBox a pill look, borrowing the pill from WhiteButton and leaving selection and the
 * list to the base class. The size hints are computed from the selected title, so they change with
 * the selection.
 */
#include "toolkit/controls/WhitePopUpButton.h"

#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/KTControlImage.h"
#include "toolkit/controls/WhiteButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

WhitePopUpButton::WhitePopUpButton(QWidget* parent) : QComboBox(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFont(KTControlFont::system(11));
}

WhitePopUpButton::WhitePopUpButton(const QRect& frame, QWidget* parent) : WhitePopUpButton(parent)
{
    setGeometry(frame);
}

qreal WhitePopUpButton::widthOfFit() const
{
    const qreal w = KTControlImage::pointSize(KTControlImage::named(QStringLiteral("CircleButton"))).width();
    return w + 11 + QFontMetricsF(KTControlFont::system(11)).horizontalAdvance(currentText()) + 11;
}

void WhitePopUpButton::setStringValue(const QString& title)
{
    const int index = findText(title, Qt::MatchExactly);
    // An index of -1 would clear the selection, so a title that is not found is ignored.
    if (index >= 0)
        setCurrentIndex(index);
}

QSize WhitePopUpButton::sizeHint() const
{
    return QSize(int(std::ceil(widthOfFit())), 22);
}

QSize WhitePopUpButton::minimumSizeHint() const
{
    return sizeHint();
}

void WhitePopUpButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal alpha = isEnabled() ? 1.0 : 0.6;
    // The pill spans the whole button (drawing only a damaged part must not squeeze it).
    const qreal W = width();
    WhiteButton::drawPill(p, KTControlImage::named(QStringLiteral("CircleButton")), W, height(), alpha);

    const QFont font = KTControlFont::system(11);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    // The fade goes into the pen because the painter's own opacity is still 1 here; setting both
    // would fade a disabled title twice, 0.6 times 0.6 being 0.36.
    p.setPen(QColor::fromRgbF(0, 0, 0, float(alpha)));
    p.drawText(QPointF(11, height() - 5 - metrics.descent()), currentText());

    const QPixmap arrows = KTControlImage::named(QStringLiteral("PopupArrows"));
    const QSizeF size = KTControlImage::pointSize(arrows);
    p.setOpacity(alpha);
    // The arrows start 12 points from the right edge and end 7 above the bottom.
    KTControlImage::draw(p, QPointF(W - 12, height() - 7 - size.height()), arrows);
}
