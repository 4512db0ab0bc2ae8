#pragma once
// The record bar: the one-column list down the left side of a form data view. Row n stands for
// row n of the view's SELECT and shows the display text of the record's label field; a record
// whose label is empty (or the marker "$$__KT__NEW__RECORD__$$") is listed as "New Record" in
// grey. Selecting a row shows its record in the form.
//
// The bar keeps the id of each row, so that the view finds the record of a row without running
// its SELECT again. Texts are read for the rows the bar draws, a page of rows at a time, through
// the loader the view gives; dropping them (after an edit) costs nothing until they are drawn.

#include "platform/KTDict.h"

#include <QListView>
#include <QStringList>
#include <functional>
#include <vector>

class KTDatabase;
class FESourceListModel;

class FESourceList : public QListView {
    Q_OBJECT
public:
    static const QString NewRecordMarker;  // "$$__KT__NEW__RECORD__$$"
    static const QString NewRecordText;    // "New Record"

    explicit FESourceList(QWidget* parent = nullptr);
    ~FESourceList() override;

    // Keeps the document database and the form record; nothing reads them.
    void initWithDatabase(KTDatabase* database, const KTDict& form);
    KTDatabase* database() const { return database_; }
    KTDict dictionary() const { return dictionary_; }

    // The label texts of records, by id, in the order of the ids asked for.
    using LabelLoader = std::function<QStringList(const std::vector<qint64>& ids)>;

    // The row texts (every one read). setObjects() replaces the rows by texts without ids;
    // setRecords() by records whose texts the loader reads when they are needed.
    QStringList objects() const;
    void setObjects(const QStringList& objects);
    void setRecords(std::vector<qint64> ids, LabelLoader loader);
    // Forgets the texts read so far; they are read again when drawn or asked for.
    void invalidateTexts();
    int count() const;
    QString textAt(int row) const;
    // The record id of a row; -1 when the row has none.
    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const;
    void removeRowAt(int row);

    // The selected row, -1 for none.
    int selectedRow() const;
    // Scrolls the row into view and makes it the only selected row.
    void selectRow(int row);
    void deselectAll();

    // The text a row shows and whether it is drawn as "New Record".
    QString displayTextAt(int row) const;
    bool isNewRecordAt(int row) const;

signals:
    // After every change of the selection (also when it becomes empty).
    void selectionDidChange();

private:
    void connectSelection();

    FESourceListModel* model_ = nullptr;
    KTDatabase* database_ = nullptr;
    KTDict dictionary_;
    bool quiet_ = false;  // a selection kept across a new listing is no change
};
