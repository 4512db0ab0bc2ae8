/*
 * Carries out the part of a table export that does not depend on the format. The constructor looks
 * up the columns, opens the sink and then the row reader, and records the first failure in the
 * result. writeRows() returns that failure or drives the loop, calling the format's writeRow for
 * each row and writeEnd once after the last, with progress and errors handled between them.
 */
#include "exchange/KTTableExportRun.h"

#include "core/data/DVRelationshipManager.h"
#include "core/data/KTDatabase.h"
#include "core/data/RelationshipDefinition.h"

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
    // Types are kept in column order, so one index serves both lists.
    for (const QString& column : columns_)
        types_.append(database->typeForTable(table, column));
    out_.emplace(device);
    if (out_->failed()) {
        fail(out_->error());
        return;
    }
    // A list of linked records names only those still stored: rows deleted since (by another
    // program too) are left out.
    QHash<QString, QString> expressions;
    KTDocumentServices* document = database->document();
    for (int i = 0; i < columns_.size(); ++i) {
        if (types_.value(i) != QLatin1String("Relationship") || !document)
            continue;
        const RelationshipDefinition::FieldLine found =
            RelationshipDefinition::lineForField(document->relationships(), table, columns_[i]);
        // Checks that the related table has an id column to look records up by. A table that does
        // not exist gives no rows, so its field gets no expression.
        const DBCursorRef stored = found.isNull() ? nullptr
            : database->executeQuery(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = 'id'"),
                                     {found.relatedTable()});
        // Keyed by the column name in lower case.
        if (stored && stored->rowCount() > 0)
            expressions.insert(columns_[i].toLower(), DVRelationshipManager::existingIdsExpression(
                                                          DBDatabase::quoteIdentifier(columns_[i]), found.relatedTable()));
    }
    reader_.emplace(database, table, columns_, expressions);
    if (!reader_->isValid())
        fail(reader_->error());
}

// The comparison is exact, including case.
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
        // The sink buffers and drops appends after a failure, so the error may belong to earlier
        // rows; checking here stops the reading early.
        if (sink.failed())
            return fail(sink.error());
        ++result_.rows;
        // For 600 rows progress is told 0, 256, 512 and, after the loop, 600.
        if (progress && result_.rows % kProgressEvery == 0 && !progress(result_.rows, total)) {
            sink.flush();
            return cancelled();
        }
    }
    // The loop also ends when reading fails, so this must come before writeEnd, or a broken export
    // would get a proper ending.
    if (!rows.error().isEmpty())
        return fail(rows.error());
    writeEnd(result_.rows);
    if (!sink.flush())
        return fail(sink.error());
    // Everything is already written here, yet answering false still reports the export as
    // cancelled.
    if (progress && !progress(result_.rows, total))
        return cancelled();
    return result_;
}
