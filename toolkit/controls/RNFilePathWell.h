#pragma once
// The file-path well: holds the path of a file, drawn as the file's icon over its name, and
// takes the first file a drag names (linking to it; the file itself is not read).

#include "toolkit/controls/RNFileWell.h"

class RNFilePathWell : public RNFileWell {
    Q_OBJECT
public:
    explicit RNFilePathWell(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);

    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;
    Qt::DropActions wellOperations() const override { return Qt::LinkAction | Qt::CopyAction; }

    // The label under an icon: the last path component without its extension.
    static QString labelForPath(const QString& path);
    // Draws an icon centred over a label as the attachment and file-path wells do.
    static void drawIconAndLabel(QPainter& painter, const QSizeF& size, const QImage& icon, const QString& label,
                                 const QColor& colour);

protected:
    bool hasUsableType(const QMimeData* data) const override;
    bool takeValue(const QMimeData* data) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QImage icon_;
};
