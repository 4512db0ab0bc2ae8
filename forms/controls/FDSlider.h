#pragma once
// The form's slider (archived as "NSSlider"): a number between a minimum and a maximum. It
// sends its action when the user lets go of the knob or moves it by key or click.

#include "forms/controls/FDFormControl.h"

#include <QSlider>

class FDSlider : public QSlider, public FDFormControl {
    Q_OBJECT
public:
    explicit FDSlider(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("NSSlider"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return ObjectValue; }
    // A number (or numeric text) within the range; nil goes to the minimum.
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override { return double(value()); }

private:
    bool setting_ = false;
};
