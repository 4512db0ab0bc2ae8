#pragma once
// The stored value of an "Attachment" field: a file's name, the path it was taken from, its
// icon and its contents. Made from a file it keeps all four, so the value stays whole when the
// file is later moved or deleted.
//
// Archived (archivedData) as a keyed archive whose root object under "key" is of class
// "RNFileWrapper" with the fields "name", "path", "icon" and "data".

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <optional>

class RNFileWrapper {
public:
    RNFileWrapper() = default;
    // initWithPath: reads the file (bypassing the file cache); the data is empty when the file
    // cannot be read.
    explicit RNFileWrapper(const QString& path);

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    QImage icon() const { return icon_; }
    // Kept as 32-bit ARGB, so an archived icon reads back pixel for pixel.
    void setIcon(const QImage& icon);
    QByteArray data() const { return data_; }
    void setData(const QByteArray& data) { data_ = data; }

    // The keyed archive of the wrapper under "key".
    QByteArray archivedData() const;
    // The wrapper read back from such an archive; nothing for bytes that hold no wrapper.
    static std::optional<RNFileWrapper> wrapperWithArchivedData(const QByteArray& bytes);

    // The icon the desktop shows for the file (empty without a graphical session).
    static QImage iconForFile(const QString& path);

    bool operator==(const RNFileWrapper& o) const;
    bool operator!=(const RNFileWrapper& o) const { return !(*this == o); }

    // Joins the wrapper's class to those keyed archives read and write (done by
    // FDControlArchiver before its first use).
    static void registerArchiving();

private:
    QString name_;
    QString path_;
    QImage icon_;
    QByteArray data_;
};

Q_DECLARE_METATYPE(RNFileWrapper)
