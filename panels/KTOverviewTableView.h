#pragma once
// A table whose selected row is shaded from a darker blue-grey at the row's bottom edge to a
// lighter one at its top, instead of the standard highlight. Always 50 points high.
//
// gradientInterpolate is the shading: for t from 0 to 1 each of red, green, blue and alpha is
// (1 - t) * dark + t * light + 0.125, computed in double precision and kept as float; values
// above 1 (the alpha) are clamped when drawn.

#include <QTableView>
#include <array>

namespace KTOverviewShading {
inline constexpr std::array<double, 4> dark = {152.0 / 255.0, 170.0 / 255.0, 196.0 / 255.0, 1.0};
inline constexpr std::array<double, 4> light = {173.0 / 255.0, 187.0 / 255.0, 208.0 / 255.0, 1.0};
inline constexpr double delta = 0.125;
}  // namespace KTOverviewShading

// One input value, four output values; info is not read.
void gradientInterpolate(void* info, const double* in, float* out);

class KTOverviewTableView : public QTableView {
    Q_OBJECT
public:
    explicit KTOverviewTableView(QWidget* parent = nullptr);

    // The given origin and width with the height fixed at 50.
    void setFrame(const QRect& geometry);
    void awakeFromNib() {}

    static constexpr int fixedHeight = 50;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the shading into row r's rectangle.
    void highlightRow(QPainter& painter, int row);

private:
    QColor base_;
};
