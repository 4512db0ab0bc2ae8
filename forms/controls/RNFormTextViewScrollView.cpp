/*
 * Holds a multi-line text as a form value and sends the action once editing ends after a change. A
 * text too long for the editor is kept in whole_ while a preview is shown read-only, and
 * objectValue() then answers from whole_.
 */
#include "forms/controls/RNFormTextViewScrollView.h"

#include "toolkit/controls/KTShownText.h"

#include <QFocusEvent>

RNFormTextViewScrollView::RNFormTextViewScrollView(QWidget* parent) : KTBoundedPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text put in by setObjectValue() is no edit by the user and must not lead to an action.
        if (!setting_)
            edited_ = true;
    });
    resize(200, 80);
}

void RNFormTextViewScrollView::setObjectValue(const QVariant& value)
{
    const QString text = value.isValid() ? value.toString() : QString();
    const bool fits = KTShownText::fitsEditor(text, true);
    whole_ = fits ? QString() : text;
    // Both the form's setting and the fit decide, so a later value that fits makes an editable
    // view writable again.
    setReadOnly(!editable_ || !fits);
    setting_ = true;
    setPlainText(fits ? text : KTShownText::editorPreview(text));
    setting_ = false;
    edited_ = false;
}

void RNFormTextViewScrollView::setEditable(bool editable)
{
    editable_ = editable;
    setReadOnly(!editable || showsPart());
}

void RNFormTextViewScrollView::textDidEndEditing()
{
    // Runs before edited_ is tested, so that a change it makes still counts.
    finishPasting();
    if (!edited_)
        return;
    // Cleared before the action goes out, so that a focus change during the action does not send
    // it twice.
    edited_ = false;
    sendAction();
}

void RNFormTextViewScrollView::focusOutEvent(QFocusEvent* event)
{
    KTBoundedPlainTextEdit::focusOutEvent(event);
    textDidEndEditing();
}

void RNFormTextViewScrollView::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("stringValue"), objectValue().toString());
    coder.set(QStringLiteral("editable"), isEditable());
}

void RNFormTextViewScrollView::initWithCoder(const KTDict& coder)
{
    setObjectValue(coder.string(QStringLiteral("stringValue")));
    if (coder.contains(QStringLiteral("editable")))
        setEditable(coder.boolValue(QStringLiteral("editable")));
}
