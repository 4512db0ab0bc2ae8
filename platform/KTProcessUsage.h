#pragma once

#include <QtGlobal>

// What a running process of ours uses, as the system counts it (-1 when it cannot be told): the
// helpers that read outside input watch it to end one that runs away.
namespace KTProcessUsage {
// The processor time the process has used, in milliseconds.
qint64 processorMs(qint64 pid);
// Its resident memory in bytes.
qint64 residentBytes(qint64 pid);
}  // namespace KTProcessUsage
