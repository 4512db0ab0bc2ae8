#pragma once
// The form's push button (archived as "NSButton" of the type "push"): a title, and its action
// on every click. Its value is its state, 0 for a push button. The title is kept whole; only the
// part that can show is laid out (KTShownText).

#include "forms/controls/FDFormControl.h"

#include <QPushButton>

class FDButton : public QPushButton, public FDFormControl {
    Q_OBJECT
public:
    explicit FDButton(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("NSButton"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return ObjectValue; }
    // A push button keeps no state: setting a value changes nothing.
    void setObjectValue(const QVariant&) override {}
    // Measured, and hit, by what of the title can show (a stored title may be megabytes long).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant objectValue() const override { return 0; }

protected:
    // Draws what of the title can show (a stored title may be megabytes long).
    void paintEvent(QPaintEvent* event) override;
};
