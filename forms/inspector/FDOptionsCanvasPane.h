#pragma once
// The inspector pane for the canvas as a whole: its size, its grid (minor line spacing, major
// line interval and their colours) and its background colour. Out-of-range entries are set
// right in place: a side is at least 72 points, the spacing and the interval at least 2.
// Text that is not a number is refused and the field shows the canvas's value again.
// Every edit is a step of the canvas's undo stack (a colour picked in one well is one step).

#include "forms/design/FDCanvasPane.h"

#include <QPointer>
#include <QWidget>

class FDCanvas;
class KTColorWell;
class QCheckBox;
class QLineEdit;

class FDOptionsCanvasPane : public QWidget, public FDCanvasPane {
    Q_OBJECT
public:
    explicit FDOptionsCanvasPane(QWidget* parent = nullptr);

    FDCanvas* canvas() const { return canvas_; }
    void setCanvas(FDCanvas* canvas);

    // Copies the canvas's properties into the fields.
    void refresh() override;

    // The fields' actions (sent when the user ends an edit).
    void canvasWidth();
    void canvasHeight();
    void majorInterval();
    void minorInterval();
    void majorColor();
    void minorColor();
    void backgroundColor();
    void useBackgroundColor();

    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    QLineEdit* majorIntervalField() const { return majorInterval_; }
    QLineEdit* minorSpacingField() const { return minorSpacing_; }
    KTColorWell* majorColorWell() const { return majorColor_; }
    KTColorWell* minorColorWell() const { return minorColor_; }
    KTColorWell* backgroundColorWell() const { return backgroundColor_; }
    QCheckBox* useBackgroundColorBox() const { return useBackground_; }

    static constexpr int kSmallestSide = 72;
    static constexpr int kSmallestSpacing = 2;

private:
    void sizeEdited(QLineEdit* field, bool width);
    void gridEdited(QLineEdit* field, bool major);

    QPointer<FDCanvas> canvas_;
    QLineEdit* width_;
    QLineEdit* height_;
    QLineEdit* majorInterval_;
    QLineEdit* minorSpacing_;
    KTColorWell* majorColor_;
    KTColorWell* minorColor_;
    KTColorWell* backgroundColor_;
    QCheckBox* useBackground_;
    bool refreshing_ = false;
};
