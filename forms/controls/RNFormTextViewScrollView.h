#pragma once
// The form's multi-line text control: a scrolling text view whose value is its plain text
// (nil shows an empty text). It sends its action when editing ends (the view loses the focus)
// after the text was changed.

#include "forms/controls/FDFormControl.h"

#include <QPlainTextEdit>

class RNFormTextViewScrollView : public QPlainTextEdit, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
public:
    explicit RNFormTextViewScrollView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNFormTextViewScrollView"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    // The text view itself, for code that asks a control for its cell.
    QPlainTextEdit* cell() { return this; }

    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable) { setReadOnly(!editable); }
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override { return toPlainText(); }

    // Editing ended: the action goes to the target when the text changed.
    void textDidEndEditing();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool edited_ = false;
    bool setting_ = false;
};
