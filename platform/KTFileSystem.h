#pragma once
// File operations the document layer needs beyond QFile/QDir: recursive copy and removal that
// report their first failure, flushing written files to disk, and the atomic exchange of two
// paths (a directory package included) so that a save replaces the old package in one step.

#include <QString>

namespace KTFileSystem {

// Copies a file or a whole folder tree to target (which must not exist). On failure the partial
// copy is removed and error (when given) tells what failed.
bool copyPath(const QString& source, const QString& target, QString* error = nullptr);

// Removes a file or a folder tree; true when nothing is left at path.
bool removePath(const QString& path);

// Flushes a file, or every file of a folder tree and the folders themselves, to the disk.
bool syncPath(const QString& path);

// Puts source in place of target in one step: when target exists the two are exchanged
// atomically (target then holds source's contents and source the old target); otherwise source
// is renamed to target. Both must lie on the same file system. When the kernel cannot exchange
// atomically the old target is first renamed aside and restored on failure.
// exchanged (when given) tells whether source now holds the old target, to be removed.
bool replacePath(const QString& source, const QString& target, bool* exchanged, QString* error = nullptr);

// A file name that does not exist yet in folder, built from base and a random suffix.
QString uniqueSiblingName(const QString& folder, const QString& base);

}  // namespace KTFileSystem
