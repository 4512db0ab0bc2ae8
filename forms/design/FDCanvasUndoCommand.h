#pragma once
// One undo step of the form designer: placed controls added to the canvas, taken off it, given
// other frames, or any other change of the canvas and its controls (from one state to another).
// Controls taken off stay alive in the step; a step dropped from the stack deletes the controls
// it alone still holds off the canvas. Every step tells the canvas when it is done, undone or
// redone.

#include "forms/design/FDCanvas.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QUndoCommand>

class FDControl;

class FDCanvasUndoCommand : public QUndoCommand {
public:
    enum Kind {
        AddControls,     // done: the controls are on the canvas; undone: off it
        RemoveControls,  // done: off the canvas; undone: back where they stood
        SetFrames,       // undone and redone: the controls swap their frames with the step's
        Change,          // undone: the state before; redone: the state after
    };

    FDCanvasUndoCommand(FDCanvas* canvas, Kind kind, const QList<FDControl*>& controls,
                        const QList<QRect>& frames = {});
    // A change, already made, from one state of the canvas to another. Changes of the same
    // merge key (not null) on the same controls that follow each other become one step.
    FDCanvasUndoCommand(FDCanvas* canvas, const FDCanvas::State& before, const FDCanvas::State& after,
                        const void* mergeKey);
    ~FDCanvasUndoCommand() override;

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    Kind kind() const { return kind_; }
    // Whether some step still holds the control.
    static bool holds(const FDControl* control);
    QList<FDControl*> controls() const;

private:
    QList<FDControl*> live() const;
    void swapFrames();
    void takeOff();
    void putBack();

    QPointer<FDCanvas> canvas_;
    Kind kind_;
    QList<QPointer<FDControl>> controls_;
    QList<const FDControl*> keys_;
    QList<QRect> frames_;
    // Where the controls stood when they were last taken off the canvas.
    QList<FDCanvas::Placement> placements_;
    bool firstRedo_ = true;
    FDCanvas::State before_, after_;
    const void* mergeKey_ = nullptr;
};
