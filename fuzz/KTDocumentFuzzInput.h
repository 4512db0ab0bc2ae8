#pragma once
// One input of the document fuzzer, shared by the libFuzzer target and by the test that replays
// the stored cases: the bytes are read as a keyed archive, then opened as the "Objects" of a
// package beside a valid database, as a document opens.

#include "document/MyDocument.h"
#include "platform/KTKeyedArchive.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace KTDocumentFuzzInput {

// A package with a small database and no "Objects" yet, made once per process.
inline QString package()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("Fuzz.kelto"));
        QDir().mkpath(p + QStringLiteral("/Contents"));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(p + QStringLiteral("/MainDatabase")).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE `Items` (`id` INTEGER PRIMARY KEY, `Title` TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

inline void run(const QByteArray& bytes)
{
    QString error;
    KTKeyedArchive::unarchive(bytes, &error);

    const QString folder = package();
    QFile objects(folder + QStringLiteral("/Objects"));
    if (!objects.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    objects.write(bytes);
    objects.close();
    MyDocument document;
    if (document.readFromPath(folder, QStringLiteral("Kelto"), &error)) {
        // What was read can be written again.
        document.saveToPath(folder, QStringLiteral("Kelto"), &error);
        document.close();
    }
}

}  // namespace KTDocumentFuzzInput
