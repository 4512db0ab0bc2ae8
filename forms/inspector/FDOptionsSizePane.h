#pragma once
// The inspector pane for the position, size and springs of the selected placed controls: six
// whole numbers (left, top, right, bottom, width, height; right and bottom measured from the
// canvas's right and bottom edges) and six toggles around a box picture that build each
// control's autoresizing mask (top 8, bottom 32, left 1, right 4, width 2, height 16).
//
// With several controls selected a number shows only when all of them agree, and a toggle
// shows mixed when they disagree. A typed number applies to every selected control (so Left
// aligns them all on that edge); a width or height below 1 becomes 1. Text that is not a number
// is refused. A toggle click changes only that toggle's bit in every selected control.

#include "forms/design/FDCanvasPane.h"

#include <QPointer>
#include <QWidget>

class FDCanvas;
class FDControl;
class FDOptionsSpringStrut;
class QLineEdit;

class FDOptionsSizePane : public QWidget, public FDCanvasPane {
    Q_OBJECT
public:
    enum Field { Left, Top, Right, Bottom, Width, Height };
    enum Toggle { TopSprut, BottomSprut, LeftSprut, RightSprut, WidthSprut, HeightSprut };

    explicit FDOptionsSizePane(QWidget* parent = nullptr);

    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }
    FDCanvas* canvas() const { return canvas_; }

    void selectionDidChange(const QList<FDControl*>& selection) override;
    // A field's action: applies its number to the selection.
    void positionOrSize(Field field);
    // A toggle's action.
    Q_INVOKABLE void springsAndStruts(QObject* sender);

    QLineEdit* field(Field f) const { return fields_[f]; }
    FDOptionsSpringStrut* toggle(Toggle t) const { return toggles_[t]; }

    // The rectangle the pane shows for a placed control: its frame inset by the 4-point
    // selection margin.
    static QRect shownRect(const FDControl* control);

private:
    QPointer<FDCanvas> canvas_;
    QLineEdit* fields_[6];
    FDOptionsSpringStrut* toggles_[6];
};
