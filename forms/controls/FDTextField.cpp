/*
 * Shows a value as text and sends the action for the user's edits only. Values go through
 * showText(), which shows either the whole text or a read-only start of it with the rest kept in
 * whole_. edited_ is set by typing and cleared by act() and by each new value, and Return, focus
 * loss and commitEditing() act only while it is set.
 */
#include "forms/controls/FDTextField.h"

#include "platform/KTFormatter.h"
#include "toolkit/controls/KTShownText.h"

#include <QFocusEvent>

FDTextField::FDTextField(QWidget* parent) : QLineEdit(parent)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // textEdited comes from the user's changes and not from setText(), so showText() never marks
    // an edit.
    connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
    // Return acts on an edit: on a value as the form showed it, it writes nothing back (a
    // number or a date shows less than is stored, an empty number would be stored as 0).
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (edited_)
            act();
    });
    resize(150, 22);
}

void FDTextField::act()
{
    // Cleared before sending: if the action moves the focus away, focusOutEvent() finds no edit
    // and does not send again.
    edited_ = false;
    sendAction();
}

void FDTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (edited_)
        act();
}

void FDTextField::showText(const QString& text)
{
    const bool fits = KTShownText::fitsEditor(text, false);
    // A null string is the mark that nothing is cut off, and showsPart() tests for just that.
    whole_ = fits ? QString() : text;
    setReadOnly(!editable_ || !fits);
    setText(fits ? text : KTShownText::editorPreview(text));
}

void FDTextField::setObjectValue(const QVariant& value)
{
    edited_ = false;
    if (!value.isValid()) {
        showText(QString());
        return;
    }
    if (formatter_) {
        showText(formatter_->stringForObjectValue(value));
        return;
    }
    if (value.typeId() == QMetaType::QStringList)
        showText(value.toStringList().join(QStringLiteral(", ")));
    else
        showText(value.toString());
}

QVariant FDTextField::objectValue() const
{
    // text() holds only the preview here, so the value has to come from whole_.
    if (showsPart())
        return formatter_ ? formatter_->objectValueForString(whole_) : QVariant(whole_);
    if (formatter_) {
        // An emptied field means no value, so the formatter is not asked to read an empty text.
        if (text().isEmpty())
            return QVariant();
        return formatter_->objectValueForString(text());
    }
    return text();
}

void FDTextField::setStringValue(const QString& text)
{
    edited_ = false;
    showText(text);
}

void FDTextField::setFormatter(std::shared_ptr<KTFormatter> formatter) { formatter_ = std::move(formatter); }

void FDTextField::setEditable(bool editable)
{
    editable_ = editable;
    // A field made editable while it shows a part stays read-only, or an edit of the preview would
    // stand for the whole value.
    setReadOnly(!editable || showsPart());
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void FDTextField::setBordered(bool bordered)
{
    setFrame(bordered);
    if (!bordered)
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    else
        setStyleSheet(QString());
}

int FDTextField::textAlignment() const
{
    const Qt::Alignment a = alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return 1;
    if (a & Qt::AlignHCenter)
        return 2;
    return 0;
}

void FDTextField::setTextAlignment(int alignment)
{
    // Numbers other than 1 and 2 align left, so textAlignment() then answers 0.
    const Qt::Alignment h = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
}

QColor FDTextField::textColor() const { return textColor_.isValid() ? textColor_ : palette().color(QPalette::Text); }

void FDTextField::setTextColor(const QColor& color)
{
    // An archived colour that cannot be parsed arrives invalid and leaves the present colour
    // alone.
    if (!color.isValid())
        return;
    textColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void FDTextField::encodeWithCoder(KTDict& coder) const
{
    // stringValue() gives the whole text even while only its start shows, so archiving loses
    // nothing.
    coder.set(QStringLiteral("stringValue"), stringValue());
    if (!placeholderText().isEmpty())
        coder.set(QStringLiteral("placeholder"), placeholderText());
    coder.set(QStringLiteral("editable"), isEditable());
    coder.set(QStringLiteral("bordered"), isBordered());
    coder.set(QStringLiteral("alignment"), textAlignment());
    if (textColor_.isValid())
        coder.set(QStringLiteral("textColor"), textColor_.name(QColor::HexArgb));
}

void FDTextField::initWithCoder(const KTDict& coder)
{
    showText(coder.string(QStringLiteral("stringValue")));
    setPlaceholderText(coder.string(QStringLiteral("placeholder")));
    if (coder.contains(QStringLiteral("editable")))
        setEditable(coder.boolValue(QStringLiteral("editable")));
    if (coder.contains(QStringLiteral("bordered")))
        setBordered(coder.boolValue(QStringLiteral("bordered")));
    setTextAlignment(coder.intValue(QStringLiteral("alignment")));
    if (coder.contains(QStringLiteral("textColor")))
        setTextColor(QColor::fromString(coder.string(QStringLiteral("textColor"))));
    // Whatever was being typed before is replaced by the archived text and must not be sent.
    edited_ = false;
}
