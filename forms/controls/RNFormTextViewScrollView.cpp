#include "forms/controls/RNFormTextViewScrollView.h"

#include <QFocusEvent>

RNFormTextViewScrollView::RNFormTextViewScrollView(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!setting_)
            edited_ = true;
    });
    resize(200, 80);
}

void RNFormTextViewScrollView::setObjectValue(const QVariant& value)
{
    setting_ = true;
    setPlainText(value.isValid() ? value.toString() : QString());
    setting_ = false;
    edited_ = false;
}

void RNFormTextViewScrollView::textDidEndEditing()
{
    if (!edited_)
        return;
    edited_ = false;
    sendAction();
}

void RNFormTextViewScrollView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    textDidEndEditing();
}

void RNFormTextViewScrollView::encodeWithCoder(KTDict& coder) const
{
    coder.set(QStringLiteral("stringValue"), toPlainText());
    coder.set(QStringLiteral("editable"), !isReadOnly());
}

void RNFormTextViewScrollView::initWithCoder(const KTDict& coder)
{
    setObjectValue(coder.string(QStringLiteral("stringValue")));
    if (coder.contains(QStringLiteral("editable")))
        setReadOnly(!coder.boolValue(QStringLiteral("editable")));
}
