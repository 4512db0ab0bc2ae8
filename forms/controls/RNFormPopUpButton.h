#pragma once
// A pop-up button whose items a script or the form sets in one call.

#include "forms/controls/FDPopUpButton.h"

class RNFormPopUpButton : public FDPopUpButton {
    Q_OBJECT
public:
    explicit RNFormPopUpButton(QWidget* parent = nullptr) : FDPopUpButton(parent) {}

    QString archivedClassName() const override { return QStringLiteral("RNFormPopUpButton"); }
};
