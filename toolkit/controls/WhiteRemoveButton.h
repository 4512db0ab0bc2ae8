#pragma once
// The white circle button with the sign "CircleButtonMinus" over it.

#include "toolkit/controls/WhiteCircleButton.h"

class WhiteRemoveButton : public WhiteCircleButton {
    Q_OBJECT
public:
    using WhiteCircleButton::WhiteCircleButton;

protected:
    void drawOverlay(QPainter& painter) override;
};
