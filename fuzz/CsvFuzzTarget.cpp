// libFuzzer target over the CSV and TSV reader: the record parser fed in pieces of every size,
// the decoding of a file's bytes, and the import of the records into a table. Built with clang
// when configured with -DKELTO_BUILD_FUZZ=ON; run as
//   build-fuzz/bin/kelto_csv_fuzzer -max_total_time=600 corpus/ fuzz/corpus/csv
//
// The first byte of an input chooses the delimiter (its two lowest bits) and whether the records
// are imported too (the next bit: an import costs far more than a parse), the second the size of
// the pieces; the rest is the file. Besides crashes and hangs the target catches a parser whose
// records or error depend on where the text was cut.
#include "core/data/DBDatabase.h"
#include "exchange/DVCSVImportJob.h"
#include "exchange/DVCSVParser.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Parsed {
    QList<QStringList> records;
    bool ok = false;
    QString error;  // names a line for a quote that never closes
};

Parsed parse(const QString& text, QChar delimiter, qsizetype piece)
{
    DVCSVParser::Limits limits;
    limits.maxFieldLength = 4096;
    limits.maxFields = 64;
    DVCSVParser parser(delimiter, limits);
    Parsed out;
    parser.setHandler([&out](const QStringList& record) {
        out.records.append(record);
        return true;
    });
    bool ok = true;
    for (qsizetype at = 0; ok && at < text.size(); at += piece)
        ok = parser.feed(QStringView(text).mid(at, piece));
    out.ok = ok && parser.finish();
    out.error = parser.error();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "kelto_csv_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QChar delimiter = QLatin1Char(",\t;|"[data[0] & 3]);
    const qsizetype piece = 1 + data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    // The same text, whole and in pieces, gives the same records and the same error.
    DVCSVParser::Decoder decoder;
    const QString text = decoder.decode(bytes);
    const Parsed whole = parse(text, delimiter, qMax<qsizetype>(1, text.size()));
    const Parsed pieces = parse(text, delimiter, piece);
    if (whole.ok != pieces.ok || whole.records != pieces.records || whole.error != pieces.error)
        abort();

    // The bytes decoded a piece at a time, as the import reads a file.
    DVCSVParser::Decoder byPiece;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        byPiece.decode(bytes.mid(at, piece));
    (void)DVCSVParser::isUtf8(bytes);

    // The header, the first records and the import into a table of a database in memory.
    if (!(data[0] & 4))
        return 0;
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const QStringList header = DVCSVImportJob::readFirstRecord(device, delimiter, 64 * 1024);
    device.seek(0);
    (void)DVCSVImportJob::readRecords(device, delimiter, 8, 64 * 1024);
    device.seek(0);
    DVCSVImportJob::Request request;
    request.delimiter = delimiter;
    request.table = QStringLiteral("Imported");
    request.maxFieldLength = 4096;
    static const QStringList types{QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("Date"),
                                   QStringLiteral("Yes/No")};
    QStringList definitions;
    for (int i = 0; i < qMin<qsizetype>(header.size(), 16); ++i) {
        const QString column = QStringLiteral("C%1").arg(i);
        request.columnNames << column;
        request.columnTypes << types.at(i % types.size());
        request.columnEnabled << (i % 5 != 4);
        definitions << DBDatabase::quoteIdentifier(column) + QStringLiteral(" TEXT");
    }
    request.columnsSql = definitions.join(QStringLiteral(", "));
    DBDatabase database(QStringLiteral(":memory:"));
    if (!request.columnNames.isEmpty() && database.open())
        (void)DVCSVImportJob::run(database, device, request);
    return 0;
}
