#pragma once
// The white circle button with the sign "CircleButtonPlus" over it.

#include "toolkit/controls/WhiteCircleButton.h"

class WhiteAddButton : public WhiteCircleButton {
    Q_OBJECT
public:
    using WhiteCircleButton::WhiteCircleButton;

protected:
    void drawOverlay(QPainter& painter) override;
};
