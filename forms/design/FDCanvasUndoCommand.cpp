#include "forms/design/FDCanvasUndoCommand.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"

#include <QHash>

namespace {
// How many steps hold each control: a control off the canvas goes when the last one is dropped.
QHash<const FDControl*, int>& holders()
{
    static QHash<const FDControl*, int> h;
    return h;
}
}  // namespace

FDCanvasUndoCommand::FDCanvasUndoCommand(FDCanvas* canvas, Kind kind, const QList<FDControl*>& controls,
                                         const QList<QRect>& frames)
    : canvas_(canvas)
    , kind_(kind)
    , frames_(frames)
{
    for (FDControl* c : controls) {
        controls_ << QPointer<FDControl>(c);
        keys_ << c;
        ++holders()[c];
    }
}

FDCanvasUndoCommand::~FDCanvasUndoCommand()
{
    // A control off the canvas belongs to the steps that may bring it back; once none can, it
    // goes.
    for (int i = 0; i < keys_.size(); ++i) {
        auto it = holders().find(keys_[i]);
        if (it != holders().end() && --it.value() > 0)
            continue;
        if (it != holders().end())
            holders().erase(it);
        if (controls_[i] && !controls_[i]->parentWidget())
            delete controls_[i].data();
    }
}

bool FDCanvasUndoCommand::holds(const FDControl* control) { return holders().value(control) > 0; }

QList<FDControl*> FDCanvasUndoCommand::controls() const { return live(); }

QList<FDControl*> FDCanvasUndoCommand::live() const
{
    QList<FDControl*> list;
    for (const QPointer<FDControl>& c : controls_)
        if (c)
            list << c.data();
    return list;
}

void FDCanvasUndoCommand::swapFrames()
{
    if (!canvas_)
        return;
    QList<QRect> frames;
    QList<FDControl*> controls;
    for (int i = 0; i < controls_.size() && i < frames_.size(); ++i) {
        if (!controls_[i])
            continue;
        controls << controls_[i].data();
        frames << frames_[i];
    }
    QList<QRect> current;
    for (FDControl* c : controls)
        current << c->frameExcludingLabel();
    canvas_->undoManager_setFrames(frames, controls);
    // Keep the frames in the step's own order, skipping controls that are gone.
    int j = 0;
    for (int i = 0; i < controls_.size() && i < frames_.size(); ++i)
        if (controls_[i])
            frames_[i] = current[j++];
}

void FDCanvasUndoCommand::takeOff()
{
    placements_ = canvas_->placementsOf(live());
    canvas_->undoManager_removeControls(live());
}

void FDCanvasUndoCommand::putBack()
{
    if (placements_.isEmpty())
        canvas_->undoManager_addControls(live());
    else
        canvas_->restorePlacements(placements_);
}

void FDCanvasUndoCommand::redo()
{
    const bool first = firstRedo_;
    firstRedo_ = false;
    if (!canvas_)
        return;
    switch (kind_) {
    case AddControls:
        putBack();
        break;
    case RemoveControls:
        takeOff();
        break;
    case SetFrames:
        // Pushed when the drag begins, with the frames before it: the drag itself does the
        // first change.
        if (!first)
            swapFrames();
        break;
    }
}

void FDCanvasUndoCommand::undo()
{
    if (!canvas_)
        return;
    switch (kind_) {
    case AddControls:
        takeOff();
        break;
    case RemoveControls:
        putBack();
        break;
    case SetFrames:
        swapFrames();
        break;
    }
}
