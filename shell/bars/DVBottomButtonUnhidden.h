#pragma once
// A bottom-bar button that is visible from the start (the record switcher's buttons); it keeps
// showing its pressed look and sending its action when disabled.

#include "shell/bars/DVBottomButton.h"

class DVBottomButtonUnhidden : public DVBottomButton {
    Q_OBJECT
public:
    explicit DVBottomButtonUnhidden(QWidget* parent = nullptr);
    void awakeFromNib() override;

protected:
    double imageFraction() const override;
    bool tracksWhenDisabled() const override { return true; }
    bool showsPressedLook() const override { return down_; }
};
