#include "forms/design/FDCanvasUndoCommand.h"

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"

#include <QHash>
#include <QPointer>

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

FDCanvasUndoCommand::FDCanvasUndoCommand(FDCanvas* canvas, const FDCanvas::State& before,
                                         const FDCanvas::State& after, const void* mergeKey)
    : canvas_(canvas)
    , kind_(Change)
    , before_(before)
    , after_(after)
    , mergeKey_(mergeKey)
{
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

int FDCanvasUndoCommand::id() const
{
    // One id for every change that may merge; mergeWith() tells by key and controls.
    return kind_ == Change && mergeKey_ ? 1 : -1;
}

bool FDCanvasUndoCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const FDCanvasUndoCommand*>(other);
    if (!next || next->kind_ != Change || kind_ != Change || next->mergeKey_ != mergeKey_ || !mergeKey_
        || next->canvas_ != canvas_)
        return false;
    auto controlsOf = [](const FDCanvas::State& state) {
        QList<FDControl*> list;
        for (const FDCanvas::ControlState& c : state.controls)
            list << c.control.data();
        return list;
    };
    if (controlsOf(next->before_) != controlsOf(before_))
        return false;
    after_ = next->after_;
    // Typed and typed away again: the step changes nothing and goes.
    setObsolete(after_ == before_);
    return true;
}

void FDCanvasUndoCommand::redo()
{
    const bool first = firstRedo_;
    firstRedo_ = false;
    if (!canvas_)
        return;
    // While a step is done or undone, the changes it makes register no step of their own.
    const QPointer<FDCanvas> canvas = canvas_;
    ++canvas->restoring_;
    switch (kind_) {
    case AddControls:
        putBack();
        break;
    case RemoveControls:
        takeOff();
        break;
    case SetFrames:
        // Pushed once the drag has moved the controls, with the frames before it: the drag
        // itself did the first change.
        if (!first)
            swapFrames();
        break;
    case Change:
        // Registered once made.
        if (!first)
            canvas_->restoreState(after_);
        break;
    }
    if (canvas) {
        --canvas->restoring_;
        canvas->noteChange();
    }
}

void FDCanvasUndoCommand::undo()
{
    if (!canvas_)
        return;
    // While a step is done or undone, the changes it makes register no step of their own.
    const QPointer<FDCanvas> canvas = canvas_;
    ++canvas->restoring_;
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
    case Change:
        canvas_->restoreState(before_);
        break;
    }
    if (canvas) {
        --canvas->restoring_;
        canvas->noteChange();
    }
}
