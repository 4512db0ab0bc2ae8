#include "shell/bars/DVQueryFilterDatePicker.h"

#include "platform/KTEnvironment.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

DVQueryFilterDatePicker::DVQueryFilterDatePicker(const KTFieldFormatting& field, const QString& fieldName, QWidget* parent)
    : QDateTimeEdit(parent), field_(field), fieldName_(fieldName)
{
    setTimeSpec(Qt::LocalTime);
    setDisplayFormat(shownFormat());
    // The lowest date stands for no date: the picker holds it (shown empty) while a text is
    // typed, so that its parts leave the text alone.
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    setSpecialValueText(QStringLiteral(" "));
    setMoment(QDateTime::currentDateTime());
    // Whatever sets the date (a step of the arrows, the calendar), the moment is the one shown.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& date) {
        if (keepingShown_ || date == shownMoment(date))
            return;
        keepingShown_ = true;
        setDateTime(shownMoment(date));
        keepingShown_ = false;
    });
}

QString DVQueryFilterDatePicker::shownFormat()
{
    // Stored dates are whole seconds: the seconds are shown, so that any stored moment can be
    // named.
    QString time = QLocale().timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1String("ss"))) {
        const qsizetype minutes = time.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            time.insert(minutes + 2, QLatin1String(":ss"));
        else
            time = QStringLiteral("HH:mm:ss");
    }
    return KTFieldFormatting::shortDateFormat() + QLatin1Char(' ') + time;
}

QDateTime DVQueryFilterDatePicker::shownMoment(const QDateTime& date)
{
    if (!date.isValid())
        return date;
    QDateTime whole = date;
    const QTime t = date.time();
    whole.setTime(QTime(t.hour(), t.minute(), t.second()));
    return whole;
}

void DVQueryFilterDatePicker::setMoment(const QDateTime& date)
{
    typing_ = false;
    const QSignalBlocker quiet(this);
    keepingShown_ = true;
    setDateTime(shownMoment(date.toLocalTime()));
    keepingShown_ = false;
}

QDateTime DVQueryFilterDatePicker::dateFromTypedText(const QString& text) const
{
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return QDateTime();
    // What the picker shows, typed again; then every form a Date cell of the field reads.
    const QDateTime shown = QLocale().toDateTime(typed, displayFormat());
    if (shown.isValid())
        return shown;
    return field_.dateFromText(typed);
}

// ---- Typing a date -------------------------------------------------------------------------------
//
// The picker's own typing goes part by part in the shown form: a date typed in another form
// (an ISO date, the field's form) would land in the wrong parts. It is typed here as a whole text
// instead and read when the person moves on.

QValidator::State DVQueryFilterDatePicker::validate(QString& input, int& pos) const
{
    if (typing_)
        return QValidator::Intermediate;
    return QDateTimeEdit::validate(input, pos);
}

void DVQueryFilterDatePicker::beginTyping()
{
    typing_ = true;
    beforeTyping_ = dateTime();
    {
        const QSignalBlocker quiet(this);
        keepingShown_ = true;
        setDateTime(minimumDateTime());
        keepingShown_ = false;
    }
    lineEdit()->setText(QString());
}

bool DVQueryFilterDatePicker::endTyping()
{
    if (!typing_)
        return true;
    const QString text = lineEdit()->text();
    QDateTime date = text.trimmed().isEmpty() ? QDateTime() : dateFromTypedText(text);
    if (date.isValid() && date <= minimumDateTime())
        date = QDateTime();
    cancelTyping();
    if (!date.isValid()) {
        if (!text.trimmed().isEmpty()) {
            KTEnvironment::beep();
            lastRefusalLine_ = field_.whatFieldTakes(fieldName_);
            if (!lastRefusalLine_.isEmpty())
                KTRefusalTip::show(this, mapToGlobal(rect().bottomLeft()), lastRefusalLine_);
        }
        return false;
    }
    // A change only when the date typed differs from the one before (the condition is told then).
    setDateTime(shownMoment(date));
    return true;
}

void DVQueryFilterDatePicker::cancelTyping()
{
    typing_ = false;
    const QSignalBlocker quiet(this);
    keepingShown_ = true;
    setDateTime(beforeTyping_);  // shows its text again
    keepingShown_ = false;
}

void DVQueryFilterDatePicker::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    if (typing_) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endTyping();
            event->accept();
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            endTyping();
            QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
            event->accept();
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
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Stepping a part begins from the date typed so far.
            if (!endTyping())
                return;
            QDateTimeEdit::keyPressEvent(event);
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
    QDateTimeEdit::keyPressEvent(event);
}

void DVQueryFilterDatePicker::focusOutEvent(QFocusEvent* event)
{
    endTyping();
    QDateTimeEdit::focusOutEvent(event);
}
