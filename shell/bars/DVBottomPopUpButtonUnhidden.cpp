/*
 * Supplies the selected item's title as the text the inherited painting shows.
 */
#include "shell/bars/DVBottomPopUpButtonUnhidden.h"

DVBottomPopUpButtonUnhidden::DVBottomPopUpButtonUnhidden(QWidget* parent)
    : DVBottomButtonUnhidden(parent)
{
}

// Any index may be stored, so the range is checked here; with no items, index 0 gives an empty
// string.
QString DVBottomPopUpButtonUnhidden::title() const
{
    return selected_ >= 0 && selected_ < items_.size() ? items_.at(selected_) : QString();
}
