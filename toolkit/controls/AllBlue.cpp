/*
 * Chooses the colours of a selected row and paints it. highlightRow() asks highlightGrad() and
 * lineColor() for the same focus and tint, then fills the row and adds the line. The overloads
 * that take a view get the focus from isFocused() and the tint from the shared currentTint.
 */
#include "toolkit/controls/AllBlue.h"

#include "toolkit/controls/AllBlueStyle.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace {

AllBlue::ControlTint currentTint = AllBlue::ControlTint::Blue;

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

QColor white(double level)
{
    return rgb(level, level, level);
}

}  // namespace

namespace AllBlue {

ControlTint controlTint()
{
    return currentTint;
}

void setControlTint(ControlTint tint)
{
    // Nothing is repainted here; rows on screen take the new tint at their next paint.
    currentTint = tint;
}

std::optional<Gradient> highlightGrad(bool focused, ControlTint tint)
{
    // Focus is tested before the tint, so an unfocused row is grey even for Other.
    if (!focused)
        return Gradient{white(0.541), white(0.706)};
    switch (tint) {
    case ControlTint::Blue:
        return Gradient{rgb(0.122, 0.361, 0.812), rgb(0.333, 0.584, 0.894)};
    case ControlTint::Graphite:
        return Gradient{rgb(0.255, 0.290, 0.384), rgb(0.337, 0.384, 0.490)};
    case ControlTint::Other:
        break;
    }
    return std::nullopt;
}

bool isFocused(const QWidget* view)
{
    // A null view counts as unfocused and therefore gets the grey colours.
    return view && view->isActiveWindow() && view->hasFocus();
}

std::optional<Gradient> highlightGrad(const QWidget* view)
{
    return highlightGrad(isFocused(view), controlTint());
}

QColor lineColor(bool focused, ControlTint tint)
{
    if (!focused)
        return white(0.592);
    switch (tint) {
    case ControlTint::Blue:
        return rgb(0.239, 0.482, 0.855);
    case ControlTint::Graphite:
        return rgb(0.302, 0.337, 0.439);
    case ControlTint::Other:
        break;
    }
    // Invalid colour, matching the missing gradient; highlightRow() replaces it in that case.
    return QColor();
}

void highlightRow(QPainter& painter, const QRectF& rowRect, int row, bool focused, ControlTint tint)
{
    const std::optional<Gradient> gradient = highlightGrad(focused, tint);
    QColor line = lineColor(focused, tint);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (gradient) {
        // Widget y grows downwards, so position 0 is the top of the row and takes the ending
        // colour.
        QLinearGradient fill(rowRect.topLeft(), rowRect.bottomLeft());
        fill.setColorAt(0, gradient->ending);
        fill.setColorAt(1, gradient->beginning);
        painter.fillRect(rowRect, fill);
    } else {
        // A tint of its own: the palette's plain selection colour, so a selection always shows.
        const QColor plain = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        painter.fillRect(rowRect, plain);
        // A factor of 115 divides the brightness by 1.15, for instance 230 to 200.
        line = plain.darker(115);
    }
    if (row != 0)
        painter.fillRect(QRectF(rowRect.x(), rowRect.y(), rowRect.width(), 1), line);
    painter.restore();
}

void highlightRow(QPainter& painter, const QRectF& rowRect, int row, const QWidget* view)
{
    highlightRow(painter, rowRect, row, isFocused(view), controlTint());
}

void install()
{
    // Repeated calls keep the installed style instead of replacing it.
    if (qobject_cast<AllBlueStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new AllBlueStyle);
}

}  // namespace AllBlue
