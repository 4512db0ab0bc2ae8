#pragma once
// The form's check box (archived as "NSButton" of the type "switch"): a title and a state.
// Its value is the state as a number, 1 on and 0 off; any true value (a true number, "1",
// "YES", "true") switches it on, nil and anything else off.

#include "forms/controls/FDFormControl.h"

#include <QCheckBox>

class FDSwitchButton : public QCheckBox, public FDFormControl {
    Q_OBJECT
public:
    explicit FDSwitchButton(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("NSButton"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return ObjectValue; }
    void setObjectValue(const QVariant& value) override;
    // Measured, and hit, by what of the title can show (a stored title may be megabytes long).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant objectValue() const override { return isChecked() ? 1 : 0; }

protected:
    // Draws what of the title can show (a stored title may be megabytes long).
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
