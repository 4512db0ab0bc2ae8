/*
 * Turns a grid's rows into a rich text table. Option functions such as ":header" and ":limit"
 * write their choice into the record and return a new table built from it, so options can be
 * chained. attributedString() then picks the rows, reads their cells in one go and hands this
 * object as a data source to insertTextTable(), which asks for each cell's colours and text. The
 * row count and cell texts depend on the rows picked there, so they mean nothing before that call.
 */
#include "reports/language/KTTextTable.h"

#include "core/util/RNHex.h"
#include "platform/KTSealedTextDocument.h"
#include "reports/language/DVReportData.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableCellFormat>

using namespace KTFormulaKey;

namespace {
const QString kLimitStart = QStringLiteral("Limit Start");
const QString kLimitAmount = QStringLiteral("Limit Amount");
const QString kShowOnly = QStringLiteral("Show Only");
const QString kHeaderColor = QStringLiteral("Header Color");
const QString kSideColor = QStringLiteral("Side Color");
const QString kDataColor = QStringLiteral("Data Color");
const QString kAlternatingColor = QStringLiteral("Alternating Color");
}  // namespace

KTTextTable::KTTextTable(const KTDict& context) : KTFormulaObject(context) {}

KTFormulaRef KTTextTable::parseFormulaComponent(const QString& part)
{
    if (!part.startsWith(QLatin1Char(':')))
        return nullptr;
    return evaluateFormulaFunctionComponent(part);
}

QColor KTTextTable::color(const QString& key) const
{
    return RNHex::colorFromHex(dict_.string(key));
}

KTFormulaRef KTTextTable::callFunction(const QString& name)
{
    // A colour function without an argument gets its default here and then runs as if it had been
    // given, so ":header" acts like ":header(E8E8E8)".
    static const QHash<QString, QString> defaults{{QStringLiteral("header"), QStringLiteral("E8E8E8")},
                                                  {QStringLiteral("side"), QStringLiteral("F3F3F3")},
                                                  {QStringLiteral("data"), QStringLiteral("42D132")},
                                                  {QStringLiteral("alternating"), QStringLiteral("E6EFFF")}};
    const auto found = defaults.constFind(name);
    if (found == defaults.constEnd())
        return nullptr;
    return callFunction(name, {*found});
}

KTFormulaRef KTTextTable::callFunction(const QString& name, const QStringList& arguments)
{
    static const QHash<QString, QString> colourKeys{{QStringLiteral("header"), kHeaderColor},
                                                    {QStringLiteral("side"), kSideColor},
                                                    {QStringLiteral("data"), kDataColor},
                                                    {QStringLiteral("alternating"), kAlternatingColor}};
    if (colourKeys.contains(name)) {
        // For "header" and "side" the mere presence of the key also adds the header row or the
        // row-number column, whatever colour text it holds.
        dict_.set(colourKeys.value(name), arguments.value(0));
    } else if (name == QLatin1String("limit")) {
        // ":limit(5)" stores start 1 and amount 5, ":limit(3, 4)" start 3 and amount 4. With more
        // than two arguments the record stays as it is and the path still goes on.
        if (arguments.size() == 1 || arguments.size() == 2) {
            // Only 0 becomes 1 here; negative numbers pass through and are dealt with in
            // limitedRowids().
            auto atLeastOne = [](int n) { return n == 0 ? 1 : n; };
            const int start = arguments.size() == 2 ? atLeastOne(leadingInteger(arguments.at(0))) : 1;
            dict_.set(kLimitStart, start);
            dict_.set(kLimitAmount, atLeastOne(leadingInteger(arguments.last())));
        }
    } else if (name == QLatin1String("showOnly")) {
        dict_.set(kShowOnly, arguments);
        // The cached names were worked out from the old choice and would hide the new one.
        columnNames_.reset();
    } else {
        return nullptr;
    }
    return std::make_shared<KTTextTable>(dict_);
}

QStringList KTTextTable::columnNames()
{
    if (!columnNames_) {
        const QStringList all = data()->namesForTable(tableName());
        if (!dict_.contains(kShowOnly)) {
            columnNames_ = all;
        } else {
            QStringList shown;
            // The fields appear in the order the formula names them, not in the table's order, and
            // names the table lacks are left out.
            for (const QString& name : dict_.value(kShowOnly).toStringList()) {
                if (all.contains(name))
                    shown << name;
            }
            columnNames_ = shown;
        }
    }
    return *columnNames_;
}

QString KTTextTable::columnsDef()
{
    QStringList quoted;
    for (const QString& name : columnNames())
        quoted << DBDatabase::quoteIdentifier(name);
    return quoted.join(QStringLiteral(", "));
}

QStringList KTTextTable::limitedRowids() const
{
    QStringList ids = rowids();
    if (dict_.contains(kLimitStart) && dict_.contains(kLimitAmount)) {
        // The stored start counts from 1. With start 3 and amount 4 the slice begins at index 2
        // and shows rows 3 to 6; a negative start falls back to the first row, a negative amount
        // to one row.
        const int start = qMax(0, dict_.intValue(kLimitStart) - 1);
        int amount = dict_.intValue(kLimitAmount);
        if (amount < 0)
            amount = 1;
        // Rows past the end are not there to show: a start past the end shows nothing.
        ids = start >= ids.size() ? QStringList() : ids.mid(start, amount);
    }
    // The cap applies after the limit, so a limit can still reach rows beyond the first kMaxRows.
    if (ids.size() > kMaxRows)
        ids = ids.mid(0, kMaxRows);
    return ids;
}

int KTTextTable::numberOfRows()
{
    return int(shownRows_.size()) + (dict_.contains(kHeaderColor) ? 1 : 0);
}

int KTTextTable::numberOfColumns()
{
    return int(columnNames().size()) + (dict_.contains(kSideColor) ? 1 : 0);
}

void KTTextTable::styleForColumn(int column, int row, QColor& border, QColor& background)
{
    const bool header = dict_.contains(kHeaderColor);
    const bool side = dict_.contains(kSideColor);
    border = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
    // An invalid QColor means no background; insertTextTable() then leaves the cell's fill alone.
    background = dict_.contains(kDataColor) ? color(kDataColor) : QColor();
    // The first match wins: header row, then side column, then alternating rows, with the data
    // colour left for the rest. The two parity tests shade the same data rows, the second, fourth
    // and so on: table rows 2 and 4 under a header, 1 and 3 without one.
    if (row == 0 && header)
        background = color(kHeaderColor);
    else if (column == 0 && side)
        background = color(kSideColor);
    else if (dict_.contains(kAlternatingColor) && ((header && row % 2 == 0) || (!header && row % 2 == 1)))
        background = color(kAlternatingColor);
}

QString KTTextTable::formattedStringValueForTableColumn(int column, int row)
{
    // h and s shift table positions to data positions. With both a header and a side column, row 3
    // and column 2 show the third picked row and the second field, and column 0 of that row shows
    // 3 - 1 + 1 = 3.
    const int h = dict_.contains(kHeaderColor) ? 1 : 0;
    const int s = dict_.contains(kSideColor) ? 1 : 0;
    const QString newline = QStringLiteral("\n");
    if (h && s && column == 0 && row == 0)
        return newline;
    if (h && row == 0)
        return columnNames().value(column - s) + newline;
    if (s && column == 0)
        return QString::number(row - h + 1) + newline;
    const QString id = shownRows_.value(row - h);
    // The cache is keyed by canonical ids, so the id from the record must be brought to that form
    // before the lookup. An id that was not read gives a blank cell.
    const auto found = rowCache_.constFind(DVReportData::canonicalId(id));
    if (found == rowCache_.constEnd())
        return newline;
    const QString field = columnNames().value(column - s);
    const QString stored = found->value(column - s);
    const QVariant value = data()->dbToNative(stored, tableName(), field);
    if (!value.isValid())
        return newline;
    return data()->displayText(value, tableName(), field) + newline;
}

std::shared_ptr<QTextDocument> KTTextTable::attributedString()
{
    // The order matters: rows() needs the picked ids, and rendering needs both them and the cache.
    // Its texts follow columnNames(), which is why a cell can be found by column index. The cache
    // is dropped afterwards, so each rendering reads the cells anew.
    shownRows_ = limitedRowids();
    rowCache_ = data()->rows(tableName(), columnNames(), shownRows_);
    auto document = textTableStringFromDatasource(*this);
    rowCache_.clear();
    return document;
}

std::shared_ptr<QTextDocument> KTTextTable::textTableStringFromDatasource(DVTextTableDataSource& source)
{
    std::shared_ptr<QTextDocument> document = std::make_shared<KTSealedTextDocument>();
    // Without this the document would record undo steps for every cell filled in.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    insertTextTable(source, cursor);
    return document;
}

void KTTextTable::insertTextTable(DVTextTableDataSource& source, QTextCursor& cursor)
{
    const int rows = source.numberOfRows();
    const int columns = source.numberOfColumns();
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n"));
    // The line break is already in, so an empty source still adds that much. The edit block must
    // be closed on this way out too.
    if (rows <= 0 || columns <= 0) {
        cursor.endEditBlock();
        return;
    }
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0.5);
    format.setCellSpacing(0);
    format.setCellPadding(4.5);
    format.setBorderBrush(QColor::fromRgbF(0.25f, 0.25f, 0.25f));
    QTextTable* table = cursor.insertTable(rows, columns, format);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QColor border = QColor::fromRgbF(0.25f, 0.25f, 0.25f);
            // These are starting values that a source may leave as they are: a cell whose style it
            // does not touch is white with a grey border.
            QColor background = Qt::white;
            source.styleForColumn(c, r, border, background);
            QString text = source.formattedStringValueForTableColumn(c, r);
            // A table cell already has a paragraph of its own, so the closing line break would add
            // an empty line to it.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            QTextTableCell cell = table->cellAt(r, c);
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            if (background.isValid())
                cellFormat.setBackground(background);
            cellFormat.setBorder(0.5);
            cellFormat.setBorderBrush(border);
            cellFormat.setPadding(4.5);
            cell.setFormat(cellFormat);
            if (!text.isEmpty()) {
                QTextCursor at = cell.firstCursorPosition();
                at.insertText(text);
            }
        }
    }
    cursor.endEditBlock();
    // The caller's cursor is moved to the end of the whole document, ready for text to be
    // appended.
    cursor.movePosition(QTextCursor::End);
}
