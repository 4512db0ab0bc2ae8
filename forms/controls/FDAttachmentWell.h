#pragma once
// The form's attachment well (archived as "RNAttachmentWell"): shows the stored file of an
// Attachment field as its icon, its name and its size, and takes a file dropped on it. The
// form view holds the well's "t1": a drop is reported there and written into the record like
// any other edit. Placed on a form it has its Export button.

#include "forms/controls/FDFormControl.h"
#include "shell/wells/RNAttachmentWell.h"

class QPainter;

class FDAttachmentWell : public RNAttachmentWell, public FDFormControl {
    Q_OBJECT
public:
    explicit FDAttachmentWell(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNAttachmentWell"); }
    // "inForm": the well was placed on a form (it then has its Export button).
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return DvObjectValue | ObjectValue; }
    void dv_setObjectValue(const QVariant& value) override { RNAttachmentWell::dv_setObjectValue(value); }
    QVariant dv_objectValue() const override { return RNAttachmentWell::objectValue(); }
    void setObjectValue(const QVariant& value) override { RNAttachmentWell::setObjectValue(value); }
    QVariant objectValue() const override { return RNAttachmentWell::objectValue(); }
    QString stringValue() const override { return caption(); }
    // Drops are reported through "t1", not through a target and action.
    bool answersTargetAction() const override { return false; }

    // What the well shows under the icon: the file's name, and its size ("report.pdf", "12 KB");
    // empty texts without an attachment.
    QString fileName() const;
    QString sizeText() const;
    QString caption() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void drawFocusRing(QPainter& p) const;
};
