// libFuzzer target over the archive reader and the package opener (see KTDocumentFuzzInput.h).
// Built with clang when configured with -DKELTO_BUILD_FUZZ=ON; run as
//   build-fuzz/bin/kelto_document_fuzzer -max_total_time=600 corpus/ document/tests/data/hostile
#include "fuzz/KTDocumentFuzzInput.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kelto_document_fuzzer";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a long read shows its progress window, and a QApplication destroyed by the
    // exit handlers (after Qt's own thread data has gone) crashes tearing down what that window
    // made. The program proper ends its application object in main().
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KTDocumentFuzzInput::run(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
