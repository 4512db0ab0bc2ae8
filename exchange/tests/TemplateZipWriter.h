#pragma once
// Zipped templates made by a test: a zip archive of plain files and the "Objects" file of a
// package, written as a document writes it.

#include "platform/KTDict.h"
#include "platform/KTKeyedArchive.h"

#include <QFile>
#include <QList>
#include <utility>

#include <archive.h>
#include <archive_entry.h>

// The "Objects" file of a package holding these objects, as a document writes it.
inline QByteArray objectsFile(const KTDict& objects)
{
    KTKeyedArchive::Entries entries;
    for (const QString& key : objects.keys())
        entries.append({key, objects.value(key)});
    return KTKeyedArchive::archive(entries);
}

// A zip archive of plain files, names kept exactly as given.
inline bool writeZip(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& files)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(writer);
        return false;
    }
    bool ok = true;
    for (const auto& [name, content] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, content.size());
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK
            && archive_write_data(writer, content.constData(), content.size()) == content.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

