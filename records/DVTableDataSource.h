#pragma once
// What the data grid asks of the view that feeds it (the table data view), beyond the item
// model it also is. Columns are told by their identifier, the field name; rows by position.

#include <QString>
#include <QVariant>

class KTDatabase;
class QObject;

class DVTableDataSource {
public:
    virtual ~DVTableDataSource() = default;
    // The field type of a column ("Text", "Number" ...); empty for an unknown column.
    virtual QString datatypeForColumn(const QString& identifier) const = 0;
    // The value of a cell. With `forGrid` the value the cell shows (a button image for media
    // fields); without it the stored value decoded (the image, the movie bytes, the file).
    virtual QVariant objectValue(const QString& identifier, int row, bool forGrid) = 0;
    // Validates and stores a value; a refusal is shown by the data source.
    virtual void setObjectValue(const QVariant& value, const QString& identifier, int row) = 0;
    virtual KTDatabase* database() const = 0;
    virtual QString pureName() const = 0;
    // Appends an empty record as the last row.
    virtual void addButton(QObject* sender) = 0;
    // After every end of in-place editing.
    virtual void sendOffCaches() {}
    // Whether a column may move (the field order changes with it).
    virtual bool moveColumnAtIndex(int from, int to) { return false; }
    // The data panel of the holding container, or none.
    virtual QObject* dataPanel() const { return nullptr; }
};

// The data panel as the grid drives it (optional: the grid works without one).
class DVDataPanelEditing {
public:
    virtual ~DVDataPanelEditing() = default;
    // Commits the value of the panel's current editor.
    virtual void complete() = 0;
    // Shows the editor of one cell; an empty column and row -1 show the not-applicable pane.
    virtual void startEditingForDatasource(QObject* dataSource, const QString& column, int row) = 0;
    // Brings the panel's window to the front as key window.
    virtual void makeKeyAndOrderFront() = 0;
};
