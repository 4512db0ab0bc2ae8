#pragma once
// The record bar: the one-column list down the left side of a form data view. Row n stands for
// row n of the view's SELECT and shows the display text of the record's label field; a record
// whose label is empty (or the marker "$$__KT__NEW__RECORD__$$") is listed as "New Record" in
// grey. Selecting a row shows its record in the form.
//
// The bar finds the id of each row without running the view's SELECT again: it keeps a short
// list of ids as given, and lists the records of a table (under a condition) a page at a time
// from ids it notes while it counts them in short turns (FESourceListRows), so a table of a
// million records shows its first rows at once. Texts are read for the rows the bar draws, a
// page of rows at a time, through the loader the view gives; dropping them (after an edit)
// costs nothing until they are drawn.
//
// A read that fails (the disk, a busy database) is never shown as a record without a label, nor
// as the end of the records: a row whose id or label could not be read shows "Could not be
// read" in grey (a label read before stays), the count stops where it stands, and readFailure()
// says why until the rows are listed or their texts dropped again.

#include "forms/data/FESourceListRows.h"
#include "platform/KTDict.h"

#include <QTableView>
#include <QStringList>
#include <functional>
#include <vector>

class KTDatabase;
class FESourceListModel;

class FESourceList : public QTableView {
    Q_OBJECT
public:
    static const QString NewRecordMarker;  // "$$__KT__NEW__RECORD__$$"
    static const QString NewRecordText;    // "New Record"
    static const QString NotReadText;      // "Could not be read": a row whose label was not read

    explicit FESourceList(QWidget* parent = nullptr);
    ~FESourceList() override;

    // Keeps the document database and the form record; nothing reads them.
    void initWithDatabase(KTDatabase* database, const KTDict& form);
    KTDatabase* database() const { return database_; }
    KTDict dictionary() const { return dictionary_; }

    // The label texts of records, by id, in the order of the ids asked for; or, when they could
    // not be read, why (in a person's words).
    struct Labels {
        Labels() = default;
        Labels(QStringList read) : texts(std::move(read)) {}
        static Labels notRead(const QString& why)
        {
            Labels l;
            l.failure = why;
            return l;
        }
        QStringList texts;
        QString failure;
    };
    using LabelLoader = std::function<Labels(const std::vector<qint64>& ids)>;

    // The row texts (every one read). setObjects() replaces the rows by texts without ids;
    // setRecords() by records whose texts the loader reads when they are needed: the ids given,
    // or the records of a query, counted in turns (countDidChange() after each).
    QStringList objects() const;
    void setObjects(const QStringList& objects);
    void setRecords(std::vector<qint64> ids, LabelLoader loader);
    // With `keepIfUnread`, a listing whose first read failed (the disk) keeps the rows listed
    // before, and says why (readFailure()).
    void setRecords(const FESourceListRows::Query& query, LabelLoader loader, bool keepIfUnread = false);
    // Whether every row is listed; countAll() lists the rest now (where the last row must be
    // the last record, as after adding one).
    bool isCounted() const;
    void countAll();
    // Forgets the texts read so far; they are read again when drawn or asked for.
    void invalidateTexts();
    QString textAt(int row) const;
    // The rows listed so far.
    int count() const;
    // The record id of a row; -1 when the row has none.
    qint64 idAt(int row) const;
    // The row of a record, -1 when it is not listed; a record past the rows counted so far is
    // counted up to first.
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

    // Why the rows or labels could not be read whole since they were listed (or their texts
    // dropped), in a person's words; empty when every read succeeded.
    QString readFailure() const;

signals:
    // After every change of the selection (also when it becomes empty).
    void selectionDidChange();
    // After rows counted in turns joined the end of the bar.
    void countDidChange();
    // readFailure() changed (told from the event loop, never while the bar draws).
    void readFailureDidChange();

private:
    void connectSelection();
    void relist(const std::function<void(FESourceListRows&)>& list, LabelLoader loader, bool keepIfUnread);
    void tellReadFailure();

    FESourceListModel* model_ = nullptr;
    KTDatabase* database_ = nullptr;
    KTDict dictionary_;
    bool quiet_ = false;  // a selection kept across a new listing is no change
    bool failureToTell_ = false;
};
