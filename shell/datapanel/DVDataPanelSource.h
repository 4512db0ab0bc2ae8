#pragma once
// What the data panel asks of a grid whose cell it edits (the table data view), and the panel
// as a grid drives it. Both sides are optional: a grid works without a panel, and the panel
// checks a data source with dynamic_cast before it reads or writes through it.

#include <QString>
#include <QVariant>

class KTDatabase;
class QObject;
class QWidget;

class DVDataPanelSource {
public:
    virtual ~DVDataPanelSource() = default;
    // The value of a cell. With `forGrid` the value the cell shows (a button image for media
    // fields); without it the stored value decoded (the image, the movie bytes, the file).
    virtual QVariant objectValue(const QString& identifier, int row, bool forGrid) = 0;
    // Why the last stored value asked for (objectValue without `forGrid`) could not be read, in a
    // person's words; empty when it was read (an empty value is then no value stored).
    virtual QString valueReadFailure() const { return QString(); }
    // Validates and stores a value; a refusal is shown by the data source, which then shows the
    // stored value again (in its grid and in the panel).
    virtual void setObjectValue(const QVariant& value, const QString& identifier, int row) = 0;
    virtual KTDatabase* database() const = 0;
    virtual QString pureName() const = 0;
    // The view that shows the cells (the grid): a cell is shown in the panel only while it is.
    virtual QWidget* cellView() const { return nullptr; }

    // Rows are read again behind the panel's back (another program's change); a cell is kept by
    // its record. The record (id) a row shows now; -1 for none.
    virtual qint64 recordIdAt(int row) { return -1; }
    // The row that shows the record now, looked for from the row `near` on (where it was); -1
    // when none does (it went, or is not counted yet).
    virtual int rowOfRecord(qint64 id, int near) { return -1; }
    // objectValue and setObjectValue for the cell of a record wherever it is shown. A record
    // no longer stored has no value and takes none: the person is told.
    virtual QVariant objectValueOfRecord(const QString& identifier, qint64 id, bool forGrid)
    {
        return objectValue(identifier, rowOfRecord(id, 0), forGrid);
    }
    virtual void setObjectValueOfRecord(const QVariant& value, const QString& identifier, qint64 id)
    {
        setObjectValue(value, identifier, rowOfRecord(id, 0));
    }
    // The same, written from the panel: a window of its own, left by a click into the grid that
    // aims at the cells as they are, so nothing in the grid moves (its columns keep their widths).
    virtual void setObjectValueOfRecordFromPanel(const QVariant& value, const QString& identifier, qint64 id)
    {
        setObjectValueOfRecord(value, identifier, id);
    }
};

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
