/*
 * Shows the button from the start and ties the new image's opacity to the fade.
 */
#include "shell/bars/DVBottomButtonUnhidden.h"

DVBottomButtonUnhidden::DVBottomButtonUnhidden(QWidget* parent)
    : DVBottomButton(parent)
{
}

void DVBottomButtonUnhidden::awakeFromNib()
{
    setVisible(true);
    collapse();
}

// While an old image is held the new one fades in as it fades out; the enabled state plays no
// part.
double DVBottomButtonUnhidden::imageFraction() const
{
    return oldImage_.isNull() ? 1.0 : alpha_;
}
