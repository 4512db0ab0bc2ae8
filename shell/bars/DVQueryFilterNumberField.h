#pragma once
// The operand of a Number condition in the filter bar (and of one on a table's key): a text field
// whose text is read, when the person presses Return or Enter or leaves the field, as a cell of
// the field reads a number typed into it (KTFieldFormatting::numberFromText: as the grid shows the
// field's numbers, in the person's locale, or as Kelto writes numbers). The condition holds the
// number in the stored form ("129.5"), which SQLite compares as a number; a text that is no number
// beeps, says beside the field what the field takes and brings the text read before back, as
// Escape does. Nothing empty is refused: an empty operand leaves the condition incomplete.
//
// A stored condition's operand is shown as the person's locale writes the number it holds (a
// number in the stored form, as queries have always kept it: "129.5" shows "129,5" in German); an
// operand that is no number in that form is shown as stored.

#include "core/data/KTFieldFormatting.h"

#include <QLineEdit>
#include <QVariant>

class DVQueryFilterNumberField : public QLineEdit {
    Q_OBJECT
public:
    // The field's formatting reads typed numbers; `fieldName` names the field when a text is
    // refused.
    DVQueryFilterNumberField(const KTFieldFormatting& field, const QString& fieldName, QWidget* parent = nullptr);

    // Shows a stored operand (no signal is sent).
    void setOperand(const QVariant& stored);
    // The operand the condition holds: the stored form of the number read, the empty text, or
    // a stored operand that is no number, as it was stored.
    QString operand() const { return operand_; }
    // The number a typed text stands for, read as the field's cells read it; none when it is
    // no number.
    std::optional<double> numberFromTypedText(const QString& text) const;
    // Reads the text typed, as Return does but without telling it (operandEntered); false when
    // it was no number: refused as Return refuses it, the text read before back.
    bool readText();
    // The line last said beside the field for a text that was no number (tests).
    QString lastRefusalLine() const { return lastRefusalLine_; }

signals:
    // A text was read into another operand.
    void operandEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Reads the text typed and tells a new operand.
    void enter();
    // The text a number shows as: the locale's form, without grouping, as short as it reads back.
    static QString shownText(double number);

    KTFieldFormatting field_;
    QString fieldName_;
    QString operand_;
    QString shown_;  // the text of the operand as shown when it was read or set
    QString lastRefusalLine_;
};
