#pragma once
// The selection highlight of every table, list and tree view of the application: a vertical
// gradient in the colours of the control tint with a one-point line along the top of the row,
// grey when the view is not the focus of the active window. install() puts AllBlueStyle over
// the application's style so that every item view draws its selected rows this way.

#include <QColor>
#include <QRectF>
#include <optional>

class QPainter;
class QWidget;

namespace AllBlue {

enum class ControlTint { Blue, Graphite, Other };

// The tint of the controls (blue unless set otherwise).
ControlTint controlTint();
void setControlTint(ControlTint tint);

struct Gradient {
    QColor beginning;  // bottom of the row
    QColor ending;     // top of the row
};

// The gradient for a view whose window is active and which holds the focus (`focused`), or not;
// none for a focused view with a tint other than blue or graphite.
std::optional<Gradient> highlightGrad(bool focused, ControlTint tint);
// The same for the view's present state.
std::optional<Gradient> highlightGrad(const QWidget* view);
bool isFocused(const QWidget* view);

// The colour of the line along the top of a selected row.
QColor lineColor(bool focused, ControlTint tint);

// Draws the selection of row `row` in `rowRect` (view coordinates, top-left origin).
void highlightRow(QPainter& painter, const QRectF& rowRect, int row, bool focused, ControlTint tint);
void highlightRow(QPainter& painter, const QRectF& rowRect, int row, const QWidget* view);

// Makes every item view of the application draw its selection with the highlight above.
void install();

}  // namespace AllBlue
