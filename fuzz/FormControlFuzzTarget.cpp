// libFuzzer target over the form control decoder: a stored form's "Control Data" (the keyed
// archive of one control) made into a control, and what was read archived and read again.
// Built with clang when configured with -DKELTO_BUILD_FUZZ=ON; run as
//   build-fuzz/bin/kelto_formcontrol_fuzzer -max_total_time=600 corpus/ fuzz/corpus/formcontrol
//
// With KELTO_FUZZ_WRITE_SEEDS=<folder> set, the target first writes the archive of every known
// control class there, and the hostile shapes below (the stored cases of fuzz/corpus/formcontrol
// were made so; the largest is kept gzipped there).
//
// A named pipe that nobody writes to is made at kPipe when the target starts: stored cases name
// it, and a reader that opens it waits for ever.
#include "core/data/FDControlArchiver.h"
#include "forms/controls/FDControlCoder.h"
#include "platform/KTAttributedString.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr char kPipe[] = "/tmp/kelto-fuzz-pipe";

// A shape whose title is formatted text in the report editor's form (its characters and the
// whole text as HTML), longer than a shape keeps, so that the title is cut when it is read.
QByteArray shapeWithHtmlTitle(const QString& html)
{
    FDControlCoder::registerArchiving();
    std::unique_ptr<QWidget> shape(FDControlCoder::makeControl(QStringLiteral("FDShapeControl")));
    FDArchivedControl archived = FDControlCoder::archivedControl(shape.get());
    const KTAttributedString title(QString(5000, QLatin1Char('x')), KTDict{{QStringLiteral("HTML"), html}});
    archived.fields.set(QStringLiteral("Title"), QVariant::fromValue(title));
    return FDControlArchiver::archiveControl(QVariant::fromValue(archived));
}

void writeHostileShapes(const QString& folder)
{
    const QString words = QString(5000, QLatin1Char('x'));
    const QString pipe = QString::fromLatin1(kPipe);
    const struct {
        const char* name;
        QString html;
    } shapes[] = {
        // Read with a plain text document: /dev/zero read into memory without end.
        {"FDShapeControl-title-background-dev-zero", QStringLiteral("<body background='/dev/zero'>%1</body>").arg(words)},
        // ... and a named pipe read on the window's thread, for ever.
        {"FDShapeControl-title-background-pipe", QStringLiteral("<body background='%1'>%2</body>").arg(pipe, words)},
        {"FDShapeControl-title-background-image-pipe",
         QStringLiteral("<p style=\"background-image: url('%1')\">%2</p>").arg(pipe, words)},
        {"FDShapeControl-title-image-pipe", QStringLiteral("<p><img src='%1'>%2</p>").arg(pipe, words)},
        {"FDShapeControl-title-stylesheet-pipe", QStringLiteral("<link rel='stylesheet' href='%1'>%2").arg(pipe, words)},
        // Nested 140,000 deep: the HTML reader's time grows with the square of the depth.
        {"FDShapeControl-title-nested",
         QStringLiteral("<b>").repeated(140000) + words + QStringLiteral("</b>").repeated(140000)},
    };
    for (const auto& shape : shapes) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(shape.name));
        if (file.open(QIODevice::WriteOnly))
            file.write(shapeWithHtmlTitle(shape.html));
    }
}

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
    writeHostileShapes(folder);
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
    ::mkfifo(kPipe, 0600);  // (already there from another run: the same pipe)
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
