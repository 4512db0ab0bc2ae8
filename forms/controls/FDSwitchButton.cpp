#include "forms/controls/FDSwitchButton.h"

#include "platform/KTDict.h"

FDSwitchButton::FDSwitchButton(QWidget* parent) : QCheckBox(parent)
{
    setText(QStringLiteral("Check"));
    connect(this, &QCheckBox::clicked, this, [this] { sendAction(); });
    resize(120, 18);
}

void FDSwitchButton::setObjectValue(const QVariant& value)
{
    setChecked(KTVariantIsTrue(value));
}

void FDSwitchButton::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("buttonType"), QStringLiteral("switch"));
    coder.set(QStringLiteral("title"), text());
    coder.set(QStringLiteral("state"), isChecked() ? 1 : 0);
}

void FDSwitchButton::initWithCoder(const KTDict& coder)
{
    if (coder.contains(QStringLiteral("title")))
        setText(coder.string(QStringLiteral("title")));
    setChecked(coder.intValue(QStringLiteral("state")) != 0);
}
