#pragma once
// Rows of a table shown as a table inside the report text, with a choice of rows, fields and
// colours; and the one routine that renders any table data source as rich text (also used by
// the Insert Text Table sheet's preview).

#include "reports/language/KTFormulaObject.h"

#include <QColor>
#include <QStringList>
#include <memory>
#include <optional>

class QTextCursor;
class QTextDocument;

// Rows and columns count from 0 and include a header row and a row-number column.
class DVTextTableDataSource {
public:
    virtual ~DVTextTableDataSource() = default;
    virtual int numberOfRows() = 0;
    virtual int numberOfColumns() = 0;
    // May change the border and background colours (an invalid background: none).
    virtual void styleForColumn(int column, int row, QColor& border, QColor& background) = 0;
    // The cell text, ending with a line break.
    virtual QString formattedStringValueForTableColumn(int column, int row) = 0;
};

class KTTextTable : public KTFormulaObject, public DVTextTableDataSource {
public:
    explicit KTTextTable(const KTDict& context);
    KTFormulaRef parseFormulaComponent(const QString& part) override;

    // The rendered table: a line break, then the table.
    std::shared_ptr<QTextDocument> attributedString();

    QStringList columnNames();
    QString columnsDef();
    QStringList limitedRowids() const;

    int numberOfRows() override;
    int numberOfColumns() override;
    void styleForColumn(int column, int row, QColor& border, QColor& background) override;
    QString formattedStringValueForTableColumn(int column, int row) override;

    // Renders a data source into a new document.
    static std::shared_ptr<QTextDocument> textTableStringFromDatasource(DVTextTableDataSource& source);
    // Renders a data source at a cursor (a line break, then the table).
    static void insertTextTable(DVTextTableDataSource& source, QTextCursor& cursor);

    // Rows a table shows at most: a formula cannot make the report text grow without end.
    static constexpr int kMaxRows = 100000;

protected:
    KTFormulaRef callFunction(const QString& name) override;
    KTFormulaRef callFunction(const QString& name, const QStringList& arguments) override;

private:
    QColor color(const QString& key) const;
    std::optional<QStringList> columnNames_;
    // Rows read for rendering: id -> texts of the shown fields.
    QHash<QString, QStringList> rowCache_;
    QStringList shownRows_;
};

// A text table already rendered (a query formula renders its table before its temporary
// table goes): the end of a path.
class KTRenderedTable : public KTFormulaObject {
public:
    explicit KTRenderedTable(std::shared_ptr<QTextDocument> document)
        : KTFormulaObject(KTDict(), false), document_(std::move(document))
    {
    }
    KTFormulaRef parseFormulaComponent(const QString&) override { return nullptr; }
    std::shared_ptr<QTextDocument> document() const { return document_; }

private:
    std::shared_ptr<QTextDocument> document_;
};
