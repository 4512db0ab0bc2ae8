#pragma once
// What every view answers about inspector panes: a pane is any view with an
// FDOptionsHeaderButton among its children (its header); a pane is open while it is at least 22
// points high (a collapsed pane is 21, its header strip).

class FDOptionsHeaderButton;
class QWidget;

namespace FDOptionsPanes {

// The view's first child, in child order, that is a pane header; nothing when there is none.
FDOptionsHeaderButton* headerButton(const QWidget* view);
bool isOpen(const QWidget* view);

}  // namespace FDOptionsPanes
