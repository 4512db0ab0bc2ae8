/*
 * Switches the shared panel's alpha option on before the base class activates, and off after it
 * has deactivated.
 */
#include "toolkit/controls/RNAlphaColorWell.h"

#include <QColorDialog>

void RNAlphaColorWell::activate(bool exclusive)
{
    sharedColorPanel()->setOption(QColorDialog::ShowAlphaChannel, true);
    KTColorWell::activate(exclusive);
}

void RNAlphaColorWell::deactivate()
{
    KTColorWell::deactivate();
    sharedColorPanel()->setOption(QColorDialog::ShowAlphaChannel, false);
}
