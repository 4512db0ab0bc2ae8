#include "shell/wells/RNAttachmentWell.h"

#include "platform/KTFilePanel.h"
#include "platform/KTModalAlert.h"
#include "toolkit/controls/RNFilePathWell.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

RNAttachmentWell::RNAttachmentWell(QWidget* parent) : RNFileWell(parent)
{
    setObjectName(QStringLiteral("attachmentWell"));
}

void RNAttachmentWell::setAttachment(const RNFileWrapper& attachment)
{
    attachment_ = attachment;
    has_ = true;
    if (saveButton_)
        saveButton_->setEnabled(true);
    update();
}

void RNAttachmentWell::clearAttachment()
{
    attachment_ = RNFileWrapper();
    has_ = false;
    if (saveButton_)
        saveButton_->setEnabled(false);
    update();
}

QVariant RNAttachmentWell::objectValue() const
{
    return has_ ? QVariant::fromValue(attachment_) : QVariant();
}

void RNAttachmentWell::setObjectValue(const QVariant& value)
{
    if (value.metaType().id() == qMetaTypeId<RNFileWrapper>())
        setAttachment(value.value<RNFileWrapper>());
    else
        clearAttachment();
}

QVariant RNAttachmentWell::dv_objectValue()
{
    inForm_ = true;
    return objectValue();
}

void RNAttachmentWell::dv_setObjectValue(const QVariant& value)
{
    setObjectValue(value);
    inForm_ = true;
}

void RNAttachmentWell::setInForm(bool inForm)
{
    inForm_ = inForm;
    if (!saveButton_) {
        saveButton_ = new QPushButton(QStringLiteral("Export"), this);
        saveButton_->setObjectName(QStringLiteral("exportButton"));
        saveButton_->setEnabled(has_);
        connect(saveButton_, &QPushButton::clicked, this, &RNAttachmentWell::saveButtonPressed);
        saveButton_->show();
        resizeEvent(nullptr);
    }
    update();
}

void RNAttachmentWell::setAllowsExporting(bool allows)
{
    if (saveButton_)
        saveButton_->setEnabled(allows);
}

bool RNAttachmentWell::allowsExporting() const
{
    return saveButton_ && !saveButton_->isHidden();
}

void RNAttachmentWell::saveButtonPressed()
{
    if (!has_)
        return;
    const QString folder = attachment_.path().isEmpty() ? QString() : QFileInfo(attachment_.path()).absolutePath();
    auto* panel = new KTFilePanel(window(), QStringLiteral("Export Attachment"), KTFilePanel::SaveFile, folder);
    panel->setObjectName(QStringLiteral("exportPanel"));
    // A file is never replaced (exportToPath refuses an existing path), so the panel asks no
    // question about replacing one.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->selectFile(QFileInfo(attachment_.path()).fileName().isEmpty() ? attachment_.name()
                                                                          : QFileInfo(attachment_.path()).fileName());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) { exportToPath(path); });
    panel->open();
}

bool RNAttachmentWell::exportToPath(const QString& path) const
{
    if (!has_)
        return false;
    // As the grid's Save as File: an empty path, or one where a file (or anything else) stands
    // already, is refused with the alert people know, and nothing is written.
    const QFileInfo info(path);
    if (path.isEmpty() || info.exists() || info.isSymLink()) {
        KTModalAlert::runModal(QString(), QStringLiteral("Invalide Location"),
                               QStringLiteral("A file at this path already exists."), {QStringLiteral("OK")}, window());
        return false;
    }
    // Made only when nothing stands there yet, so a file that appeared meanwhile is not
    // replaced either; a write that fails leaves no part of the file behind.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray contents = attachment_.data();
    if (file.write(contents) != contents.size() || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    return true;
}

bool RNAttachmentWell::hasUsableType(const QMimeData* data) const
{
    return !droppedPaths(data).isEmpty();
}

bool RNAttachmentWell::takeValue(const QMimeData* data)
{
    const QString path = droppedPaths(data).value(0);
    // A file that cannot be read (or is larger than a well takes) makes no attachment.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable() || info.size() > maxDroppedFileBytes)
        return false;
    RNFileWrapper wrapper(path);
    if (wrapper.data().isEmpty() && info.size() > 0)
        return false;
    setAttachment(wrapper);
    return true;
}

void RNAttachmentWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!has_) {
        drawOutline(p, size(), phase());
        return;
    }
    RNFilePathWell::drawIconAndLabel(p, size(), attachment_.icon(), RNFilePathWell::labelForPath(attachment_.path()),
                                     inForm_ ? Qt::black : Qt::white);
    if (isDragging())
        drawOutline(p, size(), phase());
}

void RNAttachmentWell::resizeEvent(QResizeEvent*)
{
    // Centred near the bottom edge.
    if (saveButton_)
        saveButton_->setGeometry(width() / 2 - 36, height() - 20 - 19, 72, 19);
}
