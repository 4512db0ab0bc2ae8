#include "forms/controls/FDMovieViewWell.h"

FDMovieViewWell::FDMovieViewWell(QWidget* parent) : RNMovieViewWell(parent)
{
    resize(140, 105);
    // A click focuses the well, so the data panel can follow it like any other field.
    setFocusPolicy(Qt::ClickFocus);
}

void FDMovieViewWell::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("controllerVisible"), controllerVisible());
    coder.set(QStringLiteral("preservesAspectRatio"), preservesAspectRatio());
}

void FDMovieViewWell::initWithCoder(const KTDict& coder)
{
    if (coder.contains(QStringLiteral("controllerVisible")))
        setControllerVisible(coder.boolValue(QStringLiteral("controllerVisible")));
    if (coder.contains(QStringLiteral("preservesAspectRatio")))
        setPreservesAspectRatio(coder.boolValue(QStringLiteral("preservesAspectRatio")));
}
