#pragma once
// What the design canvas tells the inspector's panes. A pane answers the notices it cares for;
// the canvas sends each only to a pane that implements this interface.

#include <QList>

class FDControl;

class FDCanvasPane {
public:
    virtual ~FDCanvasPane() = default;
    // Before the selection changes (the action pane saves what it edits).
    virtual void selectionWillChange() {}
    // After every selection change, and to the size pane after moves and resizes.
    virtual void selectionDidChange(const QList<FDControl*>& selection) { (void)selection; }
    // The canvas's content table changed.
    virtual void contentTableDidChange() {}
    // The canvas's settings changed as a whole (a form was loaded, the canvas was resized).
    virtual void refresh() {}
};
