/*
 * Gives form controls a common way to show, clear and hand back a value, whatever kind they take.
 * The bits of valueSetters choose the path, tried in the order DvObjectValue, ObjectValue,
 * StringValue for reading and writing alike. The defaults do nothing or fall back on objectValue
 * and setObjectValue, so a control overrides just what it needs.
 */
#include "forms/controls/FDFormControl.h"

#include "platform/KTFormatter.h"
#include "platform/KTTargetAction.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

FDFormControl::~FDFormControl() = default;

FDFormControl* FDFormControl::of(const QObject* object)
{
    // Casts across from QObject to the interface beside it; null, or an object that is no form
    // control, gives null.
    return dynamic_cast<FDFormControl*>(const_cast<QObject*>(object));
}

void FDFormControl::encodeWithCoder(KTDict&) const {}
void FDFormControl::initWithCoder(const KTDict&) {}

void FDFormControl::dv_setObjectValue(const QVariant& value) { setObjectValue(value); }
QVariant FDFormControl::dv_objectValue() const { return objectValue(); }

QString FDFormControl::stringValue() const
{
    const QVariant v = objectValue();
    return v.isValid() ? v.toString() : QString();
}

void FDFormControl::showValue(const QVariant& value)
{
    const int setters = valueSetters();
    // A control that takes only text ignores a value of another type, so the number 5 leaves it
    // unchanged, while an invalid value empties it.
    if (setters & DvObjectValue)
        dv_setObjectValue(value);
    else if (setters & ObjectValue)
        setObjectValue(value);
    else if ((setters & StringValue) && (!value.isValid() || value.typeId() == QMetaType::QString))
        setStringValue(value.toString());
}

void FDFormControl::clearValue()
{
    const int setters = valueSetters();
    if (setters & DvObjectValue)
        dv_setObjectValue(QVariant());
    else if (setters & ObjectValue)
        setObjectValue(QVariant());
    else if (setters & StringValue)
        setStringValue(QString());
}

std::optional<QVariant> FDFormControl::valueForWrite(bool stringAllowed) const
{
    const int setters = valueSetters();
    if (setters & DvObjectValue)
        return dv_objectValue();
    if (setters & ObjectValue)
        return objectValue();
    // No value at all means there is nothing to write, unlike an invalid QVariant, which is a
    // value that happens to be empty.
    if ((setters & StringValue) && stringAllowed)
        return QVariant(stringValue());
    return std::nullopt;
}

void FDFormControl::setOptions(const QStringList&) {}
void FDFormControl::setFormatter(std::shared_ptr<KTFormatter>) {}
void FDFormControl::setRefusalLine(const QString&) {}

bool FDFormControl::sendAction()
{
    if (!target_ || action_.isEmpty())
        return false;
    return KTTargetAction::send(target_, action_, widget());
}

void FDFormControl::setControlSize(int size)
{
    // -1 is let through and gets the regular font size below.
    controlSize_ = std::clamp(size, -1, 2);
}

double FDFormControl::fontSizeForControlSize(int size)
{
    // The Mac's 13, 11 and 9 points are its regular, small and mini control fonts: here the
    // regular one is the application's font, the others shrink in the same proportion.
    const double regular = QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 10.0;
    // With a regular size of 10, small is about 8.5 and mini about 6.9. The 10 is also the
    // fallback when the application's font is set in pixels and reports -1 points.
    switch (size) {
    case 1: return regular * 11.0 / 13.0;
    case 2: return regular * 9.0 / 13.0;
    default: return regular;
    }
}
