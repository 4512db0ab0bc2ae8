#pragma once
// A colour well that shows the opacity control of the shared colour panel while it is active.

#include "toolkit/controls/KTColorWell.h"

class RNAlphaColorWell : public KTColorWell {
    Q_OBJECT
public:
    using KTColorWell::KTColorWell;

    void activate(bool exclusive) override;
    void deactivate() override;
};
