#pragma once
// The form's text field (archived as "NSTextField"): editable or not, bordered or not, with a
// placeholder, an alignment and an optional formatter for Number and Date fields. It sends its
// action once per edit: when Return is pressed or the field loses the focus after the text was
// changed, never both for one edit, and never for a value as it was shown.
//
// A value longer than the field holds (KTShownText::fitsEditor) shows by its start, the field
// read-only until the next value: the value itself stays the field's value, whole.

#include "forms/controls/FDFormControl.h"

#include <QColor>
#include <QLineEdit>

class FDTextField : public QLineEdit, public FDFormControl {
    Q_OBJECT
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    Q_PROPERTY(bool bordered READ isBordered WRITE setBordered)
    Q_PROPERTY(int textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
public:
    explicit FDTextField(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("NSTextField"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    void setObjectValue(const QVariant& value) override;
    QVariant objectValue() const override;
    void setStringValue(const QString& text) override;
    QString stringValue() const override { return showsPart() ? whole_ : text(); }

    bool answersFormatter() const override { return true; }
    void setFormatter(std::shared_ptr<KTFormatter> formatter) override;
    KTFormatter* formatter() const { return formatter_.get(); }

    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isBordered() const { return hasFrame(); }
    void setBordered(bool bordered);
    // 0 left, 1 right, 2 centred.
    int textAlignment() const;
    void setTextAlignment(int alignment);
    // The colour of the text; archived ("textColor", "#AARRGGBB") once it was set.
    QColor textColor() const;
    void setTextColor(const QColor& color);

    // Whether the text was changed by the user since it was last set or acted on.
    bool isEditedSinceAction() const { return edited_; }
    void commitEditing() override
    {
        if (edited_)
            act();
    }
    bool isEditing() const override { return edited_; }
    // Whether the field shows only the start of its value.
    bool showsPart() const { return !whole_.isNull(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void act();
    void showText(const QString& text);

    std::shared_ptr<KTFormatter> formatter_;
    bool edited_ = false;
    bool editable_ = true;
    QString whole_;  // the value, while the field shows its start
    QColor textColor_;
};
