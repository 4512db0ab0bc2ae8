/*
 * Gives typed access to one control's record, checking values as they are read and leaving the
 * record itself untouched. A stored rectangle passes from frame() through boundedFrame() to
 * boundedRect(), so limits on position and size hold for whoever asks for the frame, while
 * setFrame() stores what it is given.
 */
#include "forms/FormControlEntry.h"

#include "core/data/FDSerializationServices.h"

#include <algorithm>
#include <cmath>

const QString FormControlEntry::Class = QStringLiteral("Class");
const QString FormControlEntry::Frame = QStringLiteral("Frame");
const QString FormControlEntry::SpringsStruts = QStringLiteral("Springs Struts");
const QString FormControlEntry::Info = QStringLiteral("Info");
const QString FormControlEntry::ControlData = QStringLiteral("Control Data");
const QString FormControlEntry::IsLocked = QStringLiteral("Is Locked");

QString FormControlEntry::className() const { return d_.value(Class).toString(); }
void FormControlEntry::setClassName(const QString& name) { d_.set(Class, name.isNull() ? QVariant() : QVariant(name)); }

QRectF FormControlEntry::frame() const
{
    const QVariant v = d_.value(Frame);
    if (v.typeId() != QMetaType::QString)
        return QRectF();
    return boundedFrame(FDSerializationServices::unserializeRect(v.toString()));
}

void FormControlEntry::setFrame(const QRectF& rect) { d_.set(Frame, FDSerializationServices::serializeRect(rect)); }

int FormControlEntry::springsStruts() const
{
    // Bits above the six known ones are dropped: 100 is 64 + 32 + 4 and reads as 36. The setter
    // does not mask, so they can still be in the record.
    return FDSerializationServices::unserializeInt(d_.value(SpringsStruts).toString()) & 63;
}

void FormControlEntry::setSpringsStruts(int mask) { d_.set(SpringsStruts, FDSerializationServices::serializeInt(mask)); }

ControlInfo FormControlEntry::info() const { return ControlInfo(d_.dict(Info)); }
void FormControlEntry::setInfo(const ControlInfo& info) { d_.set(Info, info.isNull() ? QVariant() : QVariant(info.record())); }

QByteArray FormControlEntry::controlData() const
{
    const QVariant v = d_.value(ControlData);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void FormControlEntry::setControlData(const QByteArray& data) { d_.set(ControlData, data.isNull() ? QVariant() : QVariant(data)); }

bool FormControlEntry::isLocked() const { return KTVariantIsTrue(d_.value(IsLocked)); }

void FormControlEntry::setLocked(bool locked)
{
    // An unlocked control is marked by having no key at all, never by a stored false.
    if (locked)
        d_.set(IsLocked, true);
    else
        d_.remove(IsLocked);
}

QRectF FormControlEntry::boundedRect(const QRectF& r)
{
    constexpr double limit = kLargestCoordinate;
    auto clamp = [&](double v, double low) {
        // This test must come before the clamp: NaN compares false with both bounds, so std::clamp
        // would hand it back unchanged. Infinity also becomes 0 here, not the limit.
        if (!std::isfinite(v))
            return 0.0;
        return std::clamp(v, low, limit);
    };
    // Positions may be negative but sizes may not: a width of -20 becomes 0, and the rectangle is
    // not flipped to make it positive.
    return QRectF(clamp(r.x(), -limit), clamp(r.y(), -limit), clamp(r.width(), 0), clamp(r.height(), 0));
}

QRectF FormControlEntry::boundedFrame(const QRectF& r)
{
    const QRectF b = boundedRect(r);
    // Only the size is cut, the top-left corner stays: 5000 x 30 becomes 4000 x 30 at the same
    // place.
    return QRectF(b.topLeft(), QSizeF(std::min<double>(b.width(), kLargestSize), std::min<double>(b.height(), kLargestSize)));
}
