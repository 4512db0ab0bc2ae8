#include "forms/controls/RNFormDatePicker.h"

#include "core/data/KTFieldFormatting.h"

#include "platform/KTEnvironment.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

RNFormDatePicker::RNFormDatePicker(QWidget* parent) : QDateTimeEdit(parent)
{
    setCalendarPopup(true);
    setTimeSpec(Qt::LocalTime);
    // The lowest date stands for no date and shows as an empty picker.
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    setSpecialValueText(QStringLiteral(" "));
    setDateTime(minimumDateTime());
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!setting_) {
            edited_ = true;
            typing_ = false;  // a date chosen in the calendar replaces a text being typed
        }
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
    typing_ = false;  // another record: a text being typed goes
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

// ---- Typing a date -------------------------------------------------------------------------------
//
// The picker's own typing goes section by section in the shown form and cannot begin in an
// empty picker (its first key is lost, and Tab stays inside); a date is typed here as a whole
// text instead and read when the person moves on.

QDateTime RNFormDatePicker::dateFromTypedText(const QString& text) const
{
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return QDateTime();
    // The form the picker shows (a time alone, too), then every form a Date cell of the grid
    // reads as well.
    if (!displayFormat().isEmpty()) {
        const QDateTime shown = QDateTime::fromString(typed, displayFormat());
        if (shown.isValid())
            return shown;
    }
    return KTFieldFormatting::dateFromLocaleText(typed);
}

QValidator::State RNFormDatePicker::validate(QString& input, int& pos) const
{
    // A typed text is read as a whole when the person moves on.
    if (typing_)
        return QValidator::Intermediate;
    return QDateTimeEdit::validate(input, pos);
}

void RNFormDatePicker::beginTyping()
{
    typing_ = true;
    beforeTyping_ = dateTime();
    {
        // Underneath, the picker holds no date while the text is typed (its sections then
        // leave the text alone); nothing is sent for it.
        const QSignalBlocker block(this);
        setting_ = true;
        setDateTime(minimumDateTime());
        setting_ = false;
    }
    lineEdit()->setText(QString());
}

bool RNFormDatePicker::endTyping()
{
    if (!typing_)
        return true;
    const QString text = lineEdit()->text();
    QDateTime date;  // none: the date is cleared
    if (!text.trimmed().isEmpty()) {
        date = dateFromTypedText(text);
        if (!date.isValid() || date <= minimumDateTime()) {
            KTEnvironment::beep();
            cancelTyping();
            if (!refusalLine_.isEmpty()) {
                lastRefusalLine_ = refusalLine_;
                KTRefusalTip::show(this, mapToGlobal(rect().bottomLeft()), refusalLine_);
            }
            return false;
        }
    }
    // Back to the date before without a change, so that the typed one is a change (and is
    // sent on) only when it differs.
    cancelTyping();
    setDateTime(date.isValid() ? date : minimumDateTime());
    return true;
}

void RNFormDatePicker::cancelTyping()
{
    typing_ = false;
    const QSignalBlocker block(this);
    setting_ = true;
    setDateTime(beforeTyping_.isValid() ? beforeTyping_ : minimumDateTime());  // shows its text again
    setting_ = false;
}

void RNFormDatePicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !command) {
        endTyping();
        // On to the next control of the form (the picker's own Tab would stay inside it).
        QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (typing_) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endTyping();
            QDateTimeEdit::keyPressEvent(event);  // editing finished
            return;
        case Qt::Key_Escape:
            cancelTyping();
            event->accept();
            return;
        case Qt::Key_Backspace:
            lineEdit()->backspace();
            event->accept();
            return;
        case Qt::Key_Delete:
            lineEdit()->del();
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            QApplication::sendEvent(lineEdit(), event);
            return;
        default:
            break;
        }
    }
    const QString text = event->text();
    if (!command && !text.isEmpty() && text.at(0).isPrint() && isEnabled() && !isReadOnly()) {
        if (!typing_)
            beginTyping();
        lineEdit()->insert(text);
        event->accept();
        return;
    }
    if (typing_ && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // Stepping a part of the date begins from the date typed so far.
        if (!endTyping())
            return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void RNFormDatePicker::commitEditing()
{
    endTyping();
    if (!edited_)
        return;
    edited_ = false;
    sendAction();
}

void RNFormDatePicker::focusOutEvent(QFocusEvent* event)
{
    endTyping();
    QDateTimeEdit::focusOutEvent(event);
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
        parts.append(KTFieldFormatting::shortDateFormat());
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
