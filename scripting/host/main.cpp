// KTScriptHost: runs one document script for the application, which starts it beside itself,
// talks to it over its standard input and output (KTScriptWire frames) and ends it when the
// script is stopped or uses too much memory.
#include "scripting/runner/KTScriptEngineHost.h"

#include <QCoreApplication>
#include <unistd.h>

int main(int argc, char** argv)
{
    KTScriptEngineHost::limitProcess(argc, argv);
    // The frames get a descriptor of their own; anything else written to the standard output
    // (a library's message) goes to the standard error instead of into a frame.
    const int output = dup(STDOUT_FILENO);
    if (output < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    QCoreApplication app(argc, argv);
    return KTScriptEngineHost::serve(STDIN_FILENO, output);
}
