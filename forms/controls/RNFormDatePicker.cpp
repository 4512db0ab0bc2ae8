#include "forms/controls/RNFormDatePicker.h"

#include <QLocale>

RNFormDatePicker::RNFormDatePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setTimeSpec(Qt::LocalTime);
    // The lowest date stands for no date and shows as an empty picker.
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    setSpecialValueText(QStringLiteral(" "));
    setDateTime(minimumDateTime());
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!setting_)
            edited_ = true;
    });
    connect(this, &QDateTimeEdit::editingFinished, this, [this] {
        if (!edited_)
            return;
        edited_ = false;
        sendAction();
    });
    applyFormat();
    resize(150, 24);
}

void RNFormDatePicker::setObjectValue(const QVariant& value)
{
    setting_ = true;
    QDateTime when;
    if (value.typeId() == QMetaType::QDateTime)
        when = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        when = value.toDate().startOfDay();
    setDateTime(when.isValid() && when > minimumDateTime() ? when.toLocalTime() : minimumDateTime());
    setting_ = false;
    edited_ = false;
}

QVariant RNFormDatePicker::objectValue() const
{
    if (dateTime() <= minimumDateTime())
        return QVariant();
    return dateTime();
}

void RNFormDatePicker::setDatePickerElements(int flags)
{
    elements_ = flags & (DateFlags | TimeFlags);
    applyFormat();
}

void RNFormDatePicker::setElementsFor(bool date, bool time)
{
    setDatePickerElements((date ? DateFlags : 0) | (time ? TimeFlags : 0));
}

void RNFormDatePicker::setShowsDate(bool shows)
{
    if (shows != showsDate())
        setElementsFor(shows, showsTime());
}

void RNFormDatePicker::setShowsTime(bool shows)
{
    if (shows != showsTime())
        setElementsFor(showsDate(), shows);
}

void RNFormDatePicker::applyFormat()
{
    const QLocale locale;
    QStringList parts;
    if (showsDate()) {
        QString date = locale.dateFormat(QLocale::ShortFormat);
        if (!date.contains(QLatin1String("yyyy")))
            date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        parts.append(date);
    }
    if (showsTime())
        parts.append(locale.timeFormat(QLocale::ShortFormat));
    setDisplayFormat(parts.isEmpty() ? QString() : parts.join(QLatin1Char(' ')));
}

void RNFormDatePicker::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("elementFlags"), elements_);
}

void RNFormDatePicker::initWithCoder(const KTDict& coder)
{
    if (coder.contains(QStringLiteral("elementFlags")))
        setDatePickerElements(coder.intValue(QStringLiteral("elementFlags")));
}
