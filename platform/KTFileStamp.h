#pragma once
// What a document's file looked like on the disk when this copy last read or wrote it, to tell
// at the next save whether anyone else wrote it since (another copy of the program, another
// person, a backup copied back over it).
//
// For every visible file of the document (the file itself, or each file of a package folder,
// names beginning with "." left out): its place, device and inode, size, time of the last change
// of its contents and time of the last change of the file at all. The last one can be set by no
// one: a file copied back with its old times, even of the same size, changes it. Reading the
// document (opening it, a backup copying it) changes none of them.

#include <QString>
#include <QtGlobal>
#include <vector>

class KTFileStamp {
public:
    // Looks at path now (without following links).
    static KTFileStamp ofPath(const QString& path);

    // Nothing was looked at.
    bool isNull() const { return !taken_; }
    // Something was at the path.
    bool exists() const { return exists_; }
    bool operator==(const KTFileStamp& other) const = default;

private:
    struct Entry {
        QString name;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds
        qint64 changed = 0;   // nanoseconds
        bool operator==(const Entry& other) const = default;
    };
    void add(const QString& path, const QString& name, int depth);

    bool taken_ = false;
    bool exists_ = false;
    bool cut_ = false;  // more entries than are looked at
    std::vector<Entry> entries_;
};
