#include "exchange/KTTableExportRun.h"

#include "core/data/KTDatabase.h"

namespace {

constexpr int kProgressEvery = 256;

}  // namespace

KTTableExportRun::KTTableExportRun(const QString& table, KTDatabase* database, QIODevice* device)
{
    if (!database) {
        fail(QStringLiteral("There is no database to export from."));
        return;
    }
    columns_ = database->allNamesForTable(table);
    if (columns_.isEmpty()) {
        fail(QStringLiteral("The table \u201C%1\u201D does not exist.").arg(table));
        return;
    }
    for (const QString& column : columns_)
        types_.append(database->typeForTable(table, column));
    out_.emplace(device);
    if (out_->failed()) {
        fail(out_->error());
        return;
    }
    reader_.emplace(database, table, columns_);
    if (!reader_->isValid())
        fail(reader_->error());
}

bool KTTableExportRun::isMediaType(const QString& type)
{
    return type == QLatin1String("Image") || type == QLatin1String("Audio") || type == QLatin1String("Video")
        || type == QLatin1String("Attachment");
}

KTExportResult KTTableExportRun::fail(const QString& why)
{
    result_.status = KTExportResult::Failed;
    result_.error = why;
    return result_;
}

KTExportResult KTTableExportRun::cancelled()
{
    result_.status = KTExportResult::Cancelled;
    return result_;
}

KTExportResult KTTableExportRun::writeRows(const KTExportProgress& progress, const std::function<void()>& writeRow,
                                           const std::function<void(qint64 rows)>& writeEnd)
{
    if (!isOpen())
        return result_;
    KTExportSink& sink = *out_;
    KTTableRowReader& rows = *reader_;
    const qint64 total = rows.rowCount();
    if (progress && !progress(0, total))
        return cancelled();
    while (rows.next()) {
        writeRow();
        if (sink.failed())
            return fail(sink.error());
        ++result_.rows;
        if (progress && result_.rows % kProgressEvery == 0 && !progress(result_.rows, total)) {
            sink.flush();
            return cancelled();
        }
    }
    if (!rows.error().isEmpty())
        return fail(rows.error());
    writeEnd(result_.rows);
    if (!sink.flush())
        return fail(sink.error());
    if (progress && !progress(result_.rows, total))
        return cancelled();
    return result_;
}
