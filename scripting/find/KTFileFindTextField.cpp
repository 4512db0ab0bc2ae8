/*
 * Passes find commands to whichever parent the field has at the time; if that is no
 * KTFileFindTarget, commands are dropped and validated as unavailable.
 */
#include "scripting/find/KTFileFindTextField.h"

KTFileFindTextField::KTFileFindTextField(QWidget* parent)
    : QLineEdit(parent)
{
}

void KTFileFindTextField::performFileFindPanelAction(int tag)
{
    if (auto* bar = dynamic_cast<KTFileFindTarget*>(parentWidget()))
        bar->action(tag);
}

bool KTFileFindTextField::validateFileFindPanelAction(int tag) const
{
    const auto* bar = dynamic_cast<const KTFileFindTarget*>(parentWidget());
    return bar && bar->validatesAction(tag);
}
