/*
 * Turns lists into comma-separated text for the text field and splits that text into a list again.
 */
#include "forms/controls/FDTokenField.h"

#include "platform/KTList.h"

FDTokenField::FDTokenField(QWidget* parent) : FDTextField(parent) {}

void FDTokenField::setObjectValue(const QVariant& value)
{
    if (value.typeId() == qMetaTypeId<KTList>()) {
        FDTextField::setObjectValue(value.value<KTList>().toStringList().join(QStringLiteral(", ")));
        return;
    }
    // A plain variant list is joined item by item through each item's text form.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant& v : value.toList())
            items.append(v.toString());
        FDTextField::setObjectValue(items.join(QStringLiteral(", ")));
        return;
    }
    FDTextField::setObjectValue(value);
}

QVariant FDTokenField::objectValue() const
{
    QStringList items;
    // Splits stringValue(), which is whole even when only its start shows: "a, ,b," gives "a" and
    // "b".
    for (const QString& part : stringValue().split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}
