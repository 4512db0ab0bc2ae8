/*
 * Recognises panes by structure and size alone: a header among the direct children makes a pane,
 * and the current height tells whether it is open.
 */
#include "forms/inspector/FDOptionsPanes.h"

#include "forms/inspector/FDOptionsHeaderButton.h"

#include <QWidget>

namespace FDOptionsPanes {

FDOptionsHeaderButton* headerButton(const QWidget* view)
{
    if (!view)
        return nullptr;
    for (QObject* child : view->children())
        if (auto* header = qobject_cast<FDOptionsHeaderButton*>(child))
            return header;
    return nullptr;
}

bool isOpen(const QWidget* view)
{
    return view && view->height() >= 22;
}

}  // namespace FDOptionsPanes
