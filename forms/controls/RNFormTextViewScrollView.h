#pragma once
// The form's multi-line text control: a scrolling text view whose value is its plain text
// (nil shows an empty text). It sends its action when editing ends (the view loses the focus)
// after the text was changed. A value longer than the view holds (KTShownText::fitsEditor)
// shows by its start, the view read-only until the next value: the value stays whole.

#include "forms/controls/FDFormControl.h"
#include "platform/KTBoundedPlainTextEdit.h"

class RNFormTextViewScrollView : public KTBoundedPlainTextEdit, public FDFormControl {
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

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override { return showsPart() ? whole_ : toPlainText(); }
    // Whether the view shows only the start of its value.
    bool showsPart() const { return !whole_.isNull(); }

    // Editing ended: the action goes to the target when the text changed.
    void textDidEndEditing();
    void commitEditing() override { textDidEndEditing(); }
    bool isEditing() const override { return edited_; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool edited_ = false;
    bool setting_ = false;
    bool editable_ = true;
    QString whole_;  // the value, while the view shows its start
};
