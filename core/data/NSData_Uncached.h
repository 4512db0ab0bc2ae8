#pragma once
// Whole-file reads that leave the system's file cache as it was (large attachments are read
// once and stored; keeping them cached would only push other files out).

#include <QByteArray>
#include <QString>
#include <optional>

namespace NSData_Uncached {

// The file's contents; nothing when it cannot be read.
std::optional<QByteArray> dataWithUncachedContentsOfFile(const QString& path);

}  // namespace NSData_Uncached
