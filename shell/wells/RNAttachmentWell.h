#pragma once
// The attachment well: holds one stored file (RNFileWrapper: name, path, icon, contents), drawn
// as its icon over its name, and takes the first file a drag names. On a form it has an Export
// button that writes the stored contents to a file the user picks.
//
// Forms read and set its value with dv_objectValue and dv_setObjectValue, which also put it in
// form mode (black label).

#include "core/data/RNFileWrapper.h"
#include "toolkit/controls/RNFileWell.h"

class QPushButton;

class RNAttachmentWell : public RNFileWell {
    Q_OBJECT
public:
    explicit RNAttachmentWell(QWidget* parent = nullptr);

    bool hasAttachment() const { return has_; }
    RNFileWrapper attachment() const { return attachment_; }
    void setAttachment(const RNFileWrapper& attachment);
    void clearAttachment();

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    Q_INVOKABLE QVariant dv_objectValue();
    Q_INVOKABLE void dv_setObjectValue(const QVariant& value);

    bool inForm() const { return inForm_; }
    // Form mode; the first call adds the Export button.
    Q_INVOKABLE void setInForm(bool inForm);
    QPushButton* saveButton() const { return saveButton_; }
    void setAllowsExporting(bool allows);
    bool allowsExporting() const;

    // The Export button's action: asks where to write the contents and writes them there.
    Q_INVOKABLE void saveButtonPressed();
    // The write itself, for a chosen path; false when it failed. An existing file is never
    // replaced: the "Invalide Location" alert says so and nothing is written.
    bool exportToPath(const QString& path) const;

protected:
    bool hasUsableType(const QMimeData* data) const override;
    bool takeValue(const QMimeData* data) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RNFileWrapper attachment_;
    bool has_ = false;
    bool inForm_ = false;
    QPushButton* saveButton_ = nullptr;
};
