#pragma once
// What the data grid asks of the view that feeds it (the table data view), beyond the item
// model it also is. Columns are told by their identifier, the field name; rows by position, and
// records by their id: a person's click or key is taken to the record its row showed at that
// moment (recordIdAt), and whatever acts later acts on that record, wherever the rows read again
// since show it (rowOfRecord), or on none when it went.

#include "shell/datapanel/DVDataPanelSource.h"

#include <QString>
#include <QVariant>

class KTDatabase;
class QObject;

// Cell values (objectValue, setObjectValue), the database and the table name come from
// DVDataPanelSource, which the data panel reads and writes a grid cell through.
class DVTableDataSource : public DVDataPanelSource {
public:
    // The field type of a column ("Text", "Number" ...); empty for an unknown column.
    virtual QString datatypeForColumn(const QString& identifier) const = 0;
    // Whether text typed into a cell of the column can be stored: a Date cell takes a date or
    // the empty text, and keeps its editor open for anything else.
    virtual bool acceptsTypedText(const QString& identifier, const QString& text) const { return true; }
    // Text typed into a cell of the column was refused: the line that says what the field takes
    // shows beside the cell (at `cell`, in the grid's viewport).
    virtual void sayWhatColumnTakes(const QString& identifier, QWidget* cell) {}
    // What a cell of the column takes, in the field's words (empty when it takes any text).
    virtual QString whatColumnTakes(const QString& identifier) const { return QString(); }
    // Appends an empty record as the last row.
    virtual void addButton(QObject* sender) = 0;
    // Whether the row is still stored; when it is not, the grid is brought to show what is (a
    // moment later) and the row is the base of nothing.
    virtual bool rowIsStored(int row) { return true; }
    // Whether the table holds the record (a read that failed counts as yes).
    virtual bool recordIsStored(qint64 id) { return true; }
    // A person's click or key was meant for a record that is no longer among the rows (another
    // program or a script deleted or changed it): nothing was done, and this tells the person.
    virtual void sayRecordIsGone(qint64 id) {}
    // After every end of in-place editing.
    virtual void sendOffCaches() {}
    // A cell is about to be entered (a click, Return, Tab): rows that changed behind the grid's
    // back (another program's commit) are shown as stored first. Answers whether the rows were
    // read again: the row at a position may then show another record, or none; the selection
    // and the grid's cursor stay on their records.
    virtual bool showStoredRowsIfChanged() { return false; }
    // Whether a column may move (the field order changes with it).
    virtual bool moveColumnAtIndex(int from, int to) { return false; }
    // After an allowed move, once the grid has put its sections back in model order: the model
    // now lays its columns out in the new order.
    virtual void columnDidMove(int from, int to) {}
    // The grid went to its last row by a key (Ctrl+End).
    virtual void gridWentToLastRow() {}
    // The data panel of the holding container, or none.
    virtual QObject* dataPanel() const { return nullptr; }
};
