#pragma once
// The steps every table writer takes around its own text: it opens the table (its columns and
// their field types), the output and a row reader, reports progress before the first row, every
// few hundred rows and at the end, stops when the progress callback answers false, and gives up
// at the first failed write or read. A writer writes its head, then passes writeRows() what it
// writes for one row and for the end.

#include "exchange/KTExportOptions.h"
#include "exchange/KTExportSink.h"
#include "exchange/KTTableRowReader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class KTDatabase;
class QIODevice;

class KTTableExportRun {
public:
    // Opens the table's columns, the device and the reader; a failure to do so is in result().
    KTTableExportRun(const QString& table, KTDatabase* database, QIODevice* device);

    bool isOpen() const { return result_.status != KTExportResult::Failed; }
    // Why the run did not open, while it is not open.
    const KTExportResult& result() const { return result_; }

    // While the run is open:
    const QStringList& columns() const { return columns_; }
    const QStringList& types() const { return types_; }
    KTExportSink& out() { return *out_; }
    KTTableRowReader& reader() { return *reader_; }

    // Reports the start, calls writeRow for each row the reader steps to (it appends the row to
    // out()), then writeEnd with the number of rows written, and writes everything out.
    KTExportResult writeRows(const KTExportProgress& progress, const std::function<void()>& writeRow,
                             const std::function<void(qint64 rows)>& writeEnd);

    // The field types whose values are not exported: a placeholder names the kind.
    static bool isMediaType(const QString& type);

private:
    KTExportResult fail(const QString& why);
    KTExportResult cancelled();

    KTExportResult result_;
    QStringList columns_;
    QStringList types_;
    std::optional<KTExportSink> out_;
    std::optional<KTTableRowReader> reader_;
};
