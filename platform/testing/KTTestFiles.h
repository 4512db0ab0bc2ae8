// What this process holds of files, as the kernel tells it: its POSIX locks (/proc/locks) and
// its open descriptors (/proc/self/fd). For tests of what the program keeps open and locked.
#pragma once

#include <QString>
#include <QStringList>

namespace KTTestFiles {

// Whether this process holds a POSIX lock (shared or exclusive, on any range) on the file.
bool holdsLockOn(const QString& path);

// The files of this process's open descriptors that lie in the folder (or are the file), as the
// kernel names them: a file removed while open keeps its former path with " (deleted)" after it.
// The path is compared as given, so give it with its links resolved (canonicalFilePath()).
QStringList descriptorsUnder(const QString& path);

}  // namespace KTTestFiles
