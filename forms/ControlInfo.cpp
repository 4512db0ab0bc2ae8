/*
 * Keeps one control's settings as text entries in a KTDict, with the spelling of the keys fixed
 * here. A new control starts in makeForNewControl(), which fills a fresh record through setText();
 * the header's named getters read it back through text(), so the rules on types and nulls sit in
 * those two functions.
 */
#include "forms/ControlInfo.h"

#include <QDateTime>
#include <QRandomGenerator>

const QString ControlInfo::UUID = QStringLiteral("UUID");
const QString ControlInfo::LabelText = QStringLiteral("Label Text");
const QString ControlInfo::ValuePath = QStringLiteral("Value Path");
const QString ControlInfo::EnabledPath = QStringLiteral("Enabled Path");
const QString ControlInfo::VisiblePath = QStringLiteral("Visible Path");
const QString ControlInfo::TooltipPath = QStringLiteral("Tooltip Path");
const QString ControlInfo::ScriptBridgeName = QStringLiteral("Script Bridge Name");
const QString ControlInfo::ControlActionType = QStringLiteral("Control Action Type");
const QString ControlInfo::ControlActionScript = QStringLiteral("Control Action Script");
const QString ControlInfo::Target = QStringLiteral("Target");
const QString ControlInfo::Action = QStringLiteral("Action");
const QString ControlInfo::OutletValue = QStringLiteral("Outlet Value");
const QString ControlInfo::OutletKey = QStringLiteral("Outlet Key");
const QString ControlInfo::ActionTypeCall = QStringLiteral("Call");
const QString ControlInfo::ActionTypeRun = QStringLiteral("Run");
const QString ControlInfo::DefaultLabel = QStringLiteral("Label:");

ControlInfo ControlInfo::makeForNewControl()
{
    ControlInfo info = make();
    info.setText(UUID, makeUUID());
    info.setText(LabelText, DefaultLabel);
    info.setText(ControlActionType, ActionTypeCall);
    return info;
}

QString ControlInfo::text(const QString& key) const
{
    const QVariant v = d_.value(key);
    // A stored number 5 would turn into "5" with toString() alone; the type check makes it read as
    // no text.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void ControlInfo::setText(const QString& key, const QString& value)
{
    if (d_.isNull())
        return;
    // Null and empty differ: QString() removes the entry, while "" is stored as a text of its own.
    if (value.isNull())
        d_.remove(key);
    else
        d_.set(key, value);
}

QString ControlInfo::makeUUID()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const double seconds = reference.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
    // The upper limit is excluded, so this runs from 0 to 2147483646; it is what separates two
    // controls made within the same millisecond.
    const quint32 random = QRandomGenerator::global()->bounded(quint32(0x7fffffff));
    // 86400500 ms after the reference gives "86400.500000-" followed by the random number.
    return QString::number(seconds, 'f', 6) + QLatin1Char('-') + QString::number(random);
}
