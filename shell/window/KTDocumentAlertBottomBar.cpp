/*
 * Lays the button titles out from the right edge and turns a press and release on the same one
 * into a call on the sheet. Painting and hit testing each walk the titles with the same fonts and
 * the same step, so a change to one must be made in the other. The bar holds no titles itself: it
 * reads them from the sheet through its parent view, and clickedIndex_ carries the pressed button
 * from press to release.
 */
#include "shell/window/KTDocumentAlertBottomBar.h"

#include "shell/window/KTDocumentAlertSheet.h"
#include "shell/window/KTDocumentAlertView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
const double kMargin = 10;
}

KTDocumentAlertBottomBar::KTDocumentAlertBottomBar(QWidget* parent)
    : QWidget(parent)
{
}

KTDocumentAlertSheet* KTDocumentAlertBottomBar::controller() const
{
    // The bar must be a direct child of the alert view; under any other parent it paints only its
    // background and has no buttons.
    auto* view = qobject_cast<KTDocumentAlertView*>(parentWidget());
    return view ? view->controller() : nullptr;
}

QFont KTDocumentAlertBottomBar::attributesBold(bool bold) const
{
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(bold);
    return f;
}

QColor KTDocumentAlertBottomBar::attributesShadow(bool shadow) const
{
    // True gives the translucent white of the shadow, false the dark colour of the text itself.
    return shadow ? QColor::fromRgbF(1, 1, 1, 0.3) : QColor::fromRgbF(0.25, 0.25, 0.25, 1);
}

QRectF KTDocumentAlertBottomBar::rectOfButton(int index) const
{
    KTDocumentAlertSheet* sheet = controller();
    if (!sheet)
        return QRectF();
    const double W = width(), H = height();
    double c = 0;
    for (int i = 0; i <= 2; ++i) {
        const QString title = sheet->buttonTitle(i);
        if (title.isEmpty()) {
            // An absent button takes no room, so the next one moves right into its place.
            if (i == index)
                return QRectF();
            continue;
        }
        // Only the main title is bold, and it has to be measured bold, or the areas would drift
        // from the drawn text.
        const double w = QFontMetricsF(attributesBold(i == 0)).horizontalAdvance(title);
        // A margin on both sides plus 1 for the separator, rounded to keep separators on whole
        // pixels. A main title 50 wide in a 400 wide bar takes 20 + 50 + 1 = 71, so its area
        // starts at 329; a second one 60 wide takes 81 and starts at 248.
        const double step = std::round(2 * kMargin + w + 1);
        if (i == index)
            return QRectF(W - c - step, 0, step, H);
        c += step;
    }
    return QRectF();
}

int KTDocumentAlertBottomBar::buttonAt(const QPointF& point) const
{
    // Neighbouring areas share an edge, which goes to the lower index. The empty area of an absent
    // button contains no point.
    for (int i = 0; i <= 2; ++i)
        if (rectOfButton(i).contains(point))
            return i;
    return -1;
}

void KTDocumentAlertBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double W = width(), H = height();
    QLinearGradient g(0, 0, 0, H);  // lighter at the top
    g.setColorAt(0, QColor::fromRgbF(0.91, 0.91, 0.91, 1));
    g.setColorAt(1, QColor::fromRgbF(0.82, 0.82, 0.81, 1));
    p.fillRect(rect(), g);
    p.fillRect(QRectF(0, 0, W, 1), QColor::fromRgbF(1, 1, 1, 0.51));
    KTDocumentAlertSheet* sheet = controller();
    if (!sheet)
        return;
    double c = 0;
    for (int i = 0; i <= 2; ++i) {
        const QString title = sheet->buttonTitle(i);
        if (title.isEmpty())
            continue;
        const QFont f = attributesBold(i == 0);
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(title);
        const double h = fm.height();
        // Here c is the room taken by the buttons further right. With c = 0, W = 400 and w = 50
        // the text starts at 340, leaving the margin of 10 at its right.
        const double x = W - c - kMargin - w;
        const double top = H / 2 - h / 2;
        p.setFont(f);
        // Filled before the text, so that the highlight lies under it.
        if (clickedIndex_ == i)
            p.fillRect(rectOfButton(i), QColor::fromRgbF(0, 0, 0, 0.08));
        p.setPen(attributesShadow(true));
        p.drawText(QPointF(x, top + 1 + fm.ascent()), title);
        p.setPen(attributesShadow(false));
        p.drawText(QPointF(x, top + fm.ascent()), title);
        c += std::round(2 * kMargin + w + 1);
        p.fillRect(QRectF(W - c, 0, 1, H), QColor::fromRgbF(0, 0, 0, 0.12));
    }
}

void KTDocumentAlertBottomBar::mousePressEvent(QMouseEvent* event)
{
    clickedIndex_ = buttonAt(event->position());
    update();
}

void KTDocumentAlertBottomBar::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = clickedIndex_;
    // Cleared before the sheet is called, so the bar is already back at rest when the choice ends
    // the sheet and its listeners run.
    clickedIndex_ = -1;
    update();
    // Drops a press on an empty part of the bar and a release away from the pressed button.
    if (index < 0 || buttonAt(event->position()) != index)
        return;
    if (KTDocumentAlertSheet* sheet = controller()) {
        if (index == KTDocumentAlertSheet::MainButton)
            sheet->mainButton();
        else if (index == KTDocumentAlertSheet::SecondaryButton)
            sheet->secondaryButton();
        else
            sheet->cancelButton();
    }
}
