// KTScriptHost: runs one document script for the application, which starts it beside itself,
// talks to it over its standard input and output (KTScriptWire frames) and ends it when the
// script is stopped or uses too much memory.
#include "scripting/runner/KTScriptEngineHost.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {
constexpr int kPipeBytes = 1024 * 1024;
}  // namespace

int main(int argc, char** argv)
{
    // Large blocks (a whole column read, its frame) come from the heap and stay there for the
    // next one instead of being mapped and unmapped each time: every new mapping is paid for
    // again in page faults. The memory limit bounds what is kept.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    KTScriptEngineHost::limitProcess(argc, argv);
    // The frames get a descriptor of their own; anything else written to the standard output
    // (a library's message) goes to the standard error instead of into a frame.
    const int output = dup(STDOUT_FILENO);
    if (output < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    // Larger pipes both ways: a whole column answered, or a run of posted writes, crosses in a
    // few turns instead of one per 64 KB. Where the system refuses, the pipes stay as they are.
    fcntl(STDIN_FILENO, F_SETPIPE_SZ, kPipeBytes);
    fcntl(output, F_SETPIPE_SZ, kPipeBytes);
    QCoreApplication app(argc, argv);
    return KTScriptEngineHost::serve(STDIN_FILENO, output);
}
