/*
 * Paints the alert's backdrop, icon and title from what its controller holds at that moment, and
 * stores none of it. Vertical positions are worked out from the bottom edge, rounded there and
 * then turned top-down, so the place of the rounding decides where half points fall. The title is
 * a list of runs in two weights, measured and drawn with the same titleFont(); without a
 * controller only the backdrop appears.
 */
#include "shell/window/KTDocumentAlertView.h"

#include "platform/KTImage.h"
#include "shell/window/KTDocumentAlertSheet.h"

#include <QPainter>
#include <cmath>

const double KTDocumentAlertView_TopBarHeight = 43.0;
const double KTDocumentAlertView_BottomBarHeight = 28.0;

namespace {

QFont titleFont(const QFont& base, bool bold)
{
    QFont f = base;
    f.setPixelSize(13);
    f.setBold(bold);
    return f;
}

double titleWidth(const QFont& base, const QList<KTDocumentAlertSheet::TitleRun>& runs)
{
    double w = 0;
    // Each run is measured in its own weight, as bold text is generally wider.
    for (const auto& run : runs)
        w += QFontMetricsF(titleFont(base, run.second)).horizontalAdvance(run.first);
    return w;
}

}  // namespace

KTDocumentAlertView::KTDocumentAlertView(QWidget* parent)
    : QWidget(parent)
{
}

QRectF KTDocumentAlertView::titleRect() const
{
    if (!controller_ || controller_->title().isEmpty())
        return QRectF();
    const double H = height(), W = width(), T = KTDocumentAlertView_TopBarHeight;
    const QSize is = KTImage::pointSize(controller_->icon());
    const double x = 10 + is.width() + 10;
    // The bold height serves the whole line, whichever weights the runs have.
    const double h = std::round(QFontMetricsF(titleFont(font(), true)).height());
    // Mac y (from the bottom) of the title's lower edge, turned top-down.
    const double yUp = std::round(H - T / 2 - h / 2 + 1);
    return QRectF(x, H - yUp - h, W - x - 12, h);
}

void KTDocumentAlertView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double W = width(), H = height(), T = KTDocumentAlertView_TopBarHeight, B = KTDocumentAlertView_BottomBarHeight;
    // Slightly translucent; the window's translucent background lets what lies behind show
    // through.
    p.fillRect(rect(), QColor::fromRgbF(0.91, 0.91, 0.91, 0.9));
    // Mac rectangles counted from the bottom, turned top-down: y' = H - y - h.
    p.fillRect(QRectF(0, H - B - 1, W, 1), QColor::fromRgbF(0, 0, 0, 0.12));
    p.fillRect(QRectF(0, 0, W, T), QColor::fromRgbF(0, 0, 0, 0.04));
    p.fillRect(QRectF(0, T, W, 1), QColor::fromRgbF(0, 0, 0, 0.12));
    p.fillRect(QRectF(0, T + 1, W, 1), QColor::fromRgbF(1, 1, 1, 0.37));
    if (!controller_)
        return;
    const QPixmap icon = controller_->icon();
    if (!icon.isNull()) {
        const QSize is = KTImage::pointSize(icon);
        // Halved as a double so that odd heights keep their half. An icon 32 high gives
        // round(82.5) = 83 and a top of 120 - 83 - 32 = 5.
        const double yUp = std::round(H - T / 2 - is.height() / 2.0);
        p.drawPixmap(QRectF(10, H - yUp - is.height(), is.width(), is.height()), icon, QRectF());
    }
    const QRectF r = titleRect();
    if (r.isEmpty())
        return;
    // Runs drawn one after another, the tail cut with an ellipsis where the width ends.
    const auto runs = controller_->title();
    // Decided once for the whole title, so a small rounding difference in the room left cannot cut
    // a title that fits.
    const bool fits = titleWidth(font(), runs) <= r.width();
    // The shadow of all runs is finished before any text, so no run's shadow falls on its
    // neighbour's letters.
    for (int pass = 0; pass < 2; ++pass) {
        // First the light shadow one point lower, then the text.
        const QColor colour = pass == 0 ? QColor::fromRgbF(1, 1, 1, 0.3) : QColor::fromRgbF(0.25, 0.25, 0.25, 1);
        const double dy = pass == 0 ? 1 : 0;
        double x = r.x();
        for (const auto& run : runs) {
            const QFont f = titleFont(font(), run.second);
            const QFontMetricsF fm(f);
            QString text = run.first;
            const double room = r.right() - x;
            if (room <= 0)
                break;
            // In a width of 336, runs of 200 and 180 do not fit: the first is drawn whole, leaving
            // 136, and the second is shortened to that.
            if (!fits && fm.horizontalAdvance(text) > room)
                text = fm.elidedText(text, Qt::ElideRight, room);
            p.setFont(f);
            p.setPen(colour);
            // The point given is the baseline, hence the ascent added to the top.
            p.drawText(QPointF(x, r.y() + dy + fm.ascent()), text);
            x += fm.horizontalAdvance(text);
        }
    }
}
