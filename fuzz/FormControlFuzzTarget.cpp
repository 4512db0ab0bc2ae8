// libFuzzer target over the form control decoder: a stored form's "Control Data" (the keyed
// archive of one control) made into a control, and what was read archived and read again.
// Built with clang when configured with -DKELTO_BUILD_FUZZ=ON; run as
//   build-fuzz/bin/kelto_formcontrol_fuzzer -max_total_time=600 corpus/ fuzz/corpus/formcontrol
//
// With KELTO_FUZZ_WRITE_SEEDS=<folder> set, the target first writes the archive of every known
// control class there (the stored seeds of fuzz/corpus/formcontrol were made so).
#include "forms/controls/FDControlCoder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    QStringList classes = FDControlCoder::knownClasses();
    classes << QStringLiteral("NSButton:switch");
    for (const QString& name : classes) {
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(name));
        if (!control)
            continue;
        QFile file(folder + QLatin1Char('/') + QString(name).replace(QLatin1Char(':'), QLatin1Char('-')));
        if (file.open(QIODevice::WriteOnly))
            file.write(FDControlCoder::archiveControl(control.get()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A refused archive writes a log line: thousands a second say nothing here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 1;
    static char name[] = "kelto_formcontrol_fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    const QString seeds = qEnvironmentVariable("KELTO_FUZZ_WRITE_SEEDS");
    if (!seeds.isEmpty())
        writeSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<QWidget> control(FDControlCoder::unarchiveControl(bytes));
    if (!control)
        return 0;
    // What was read can be written, and what was written read again.
    const QByteArray again = FDControlCoder::archiveControl(control.get());
    if (again.isEmpty())
        abort();
    std::unique_ptr<QWidget> reread(FDControlCoder::unarchiveControl(again));
    if (!reread)
        abort();
    return 0;
}
