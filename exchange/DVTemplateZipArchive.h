#pragma once
// Unpacks a zipped template (a ".kelto" package in a zip archive) into a folder. The archive is
// outside input, so the reader is bounded and allow-listed: only the zip format, only plain
// files and folders, names that stay inside the folder (no absolute name, no ".." step), a
// limited number of members and a limited size for each member and for them all. Links
// (symbolic or hard), devices and the like are refused.
//
// Members are written to a fresh staging folder inside the target folder and moved into place
// only when the whole archive was read; a refused or broken archive leaves nothing behind, and
// an item that already stands in the target folder is never replaced.

#include <QString>
#include <QStringList>

class DVTemplateZipArchive {
public:
    struct Limits {
        int maxMembers = 2000;
        qint64 maxMemberBytes = 64 * 1024 * 1024;
        qint64 maxTotalBytes = 256 * 1024 * 1024;
    };

    struct Result {
        bool ok = false;
        QString message;       // why the archive was refused; empty when it was unpacked
        QStringList topLevel;  // the items placed in the target folder
    };

    // Unpacks archivePath into the existing folder targetFolder.
    static Result unpack(const QString& archivePath, const QString& targetFolder);
    static Result unpack(const QString& archivePath, const QString& targetFolder, const Limits& limits);

    // The member's name as a relative path of plain steps ("a/b"), or empty when the name is
    // absolute, climbs out with "..", or names nothing.
    static QString safeRelativePath(const QString& memberName);
};
