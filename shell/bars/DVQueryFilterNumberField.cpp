/*
 * Turns typed text into the operand of a number condition and back into text for display. Two
 * values move together: operand_, which the condition holds, and shown_, the text last put in the
 * field. Setting or reading renews both, while a refused text changes neither. Return, Enter and
 * loss of focus share one path that reads the text and signals when the operand differs.
 */
#include "shell/bars/DVQueryFilterNumberField.h"

#include "core/data/KTDatabase.h"
#include "platform/KTEnvironment.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <cmath>

DVQueryFilterNumberField::DVQueryFilterNumberField(const KTFieldFormatting& field, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), field_(field), fieldName_(fieldName)
{
}

// Without group separators 1234.5 shows as "1234,5" in German, not "1.234,5"; the shortest form
// keeps just the digits needed to get the same double back.
QString DVQueryFilterNumberField::shownText(double number)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(number, 'g', QLocale::FloatingPointShortest);
}

void DVQueryFilterNumberField::setOperand(const QVariant& stored)
{
    const QString text = stored.toString();
    QString shown = text;
    operand_ = text;
    // The stored form, as the bar has always kept it, read as SQLite reads it.
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(number)) {
        shown = shownText(number);
    } else if (const std::optional<double> typed = numberFromTypedText(text)) {
        // Typed as the person writes numbers before the bar read them ("129,5"): the number meant.
        operand_ = KTDatabase::decimalText(*typed);
    }
    const QSignalBlocker quiet(this);
    setText(shown);
    shown_ = shown;
}

std::optional<double> DVQueryFilterNumberField::numberFromTypedText(const QString& text) const
{
    if (field_.type() == QLatin1String("Number"))
        return field_.numberFromText(text);
    return KTFieldFormatting::numberFromTextShownBy(text, nullptr);
}

bool DVQueryFilterNumberField::readText()
{
    const QString typed = text();
    // An untouched text is not parsed again, so a stored operand that is no number can stay
    // without being refused.
    if (typed == shown_)
        return true;
    QString operand;
    QString shown;
    if (!typed.trimmed().isEmpty()) {
        const std::optional<double> number = numberFromTypedText(typed);
        if (!number) {
            KTEnvironment::beep();
            lastRefusalLine_ = field_.whatFieldTakes(fieldName_);
            if (lastRefusalLine_.isEmpty())
                lastRefusalLine_ = QStringLiteral("\u201C%1\u201D takes a number.").arg(fieldName_);
            KTRefusalTip::show(this, mapToGlobal(rect().bottomLeft()), lastRefusalLine_);
            setText(shown_);
            return false;
        }
        operand = KTDatabase::decimalText(*number);
        shown = shownText(*number);
    }
    setText(shown);
    shown_ = shown;
    operand_ = operand;
    return true;
}

void DVQueryFilterNumberField::enter()
{
    const QString before = operand_;
    // Typing "129,50" over "129,5" yields the same operand and sends nothing; so does losing focus
    // right after Return.
    if (readText() && operand_ != before)
        emit operandEntered();
}

void DVQueryFilterNumberField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enter();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape is used up here just when there is typing to undo; otherwise it goes on to
        // QLineEdit.
        if (text() != shown_) {
            setText(shown_);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DVQueryFilterNumberField::focusOutEvent(QFocusEvent* event)
{
    enter();
    QLineEdit::focusOutEvent(event);
}
