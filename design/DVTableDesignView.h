#pragma once
// The table designer: the controller of a "Table Design" tab, in which the user designs one
// table (its fields, their types and options, its name).
//
// The designer works on copies. While the user edits, the table's design record and its SQL
// table stay as they are; only the commit brings them up to date:
//   - a new table is created with CREATE TABLE;
//   - a changed table is rebuilt: renamed aside to "^Kelto__Design__Backup^", created anew, the
//     kept columns copied back (every row keeps its id), the old one dropped. A column retyped
//     to Number keeps only its values that are numbers; the others are emptied, and the
//     designer says how many before it accepts such a type change.
// The rebuild runs inside one savepoint and checks every statement: on any failure everything is
// rolled back, the table, its rows, its id counter and its stored design stay as they were, and
// the user is told why. The id counter (sqlite_sequence) is carried over, so ids of deleted rows
// are never handed out again.
//
// Working state: `schema` holds copies of the field records; `schemaMapLeft` the current name of
// each working row, `schemaMapRight` the name of its column in the stored SQL table (empty for a
// field that has no column yet), both parallel to `schema`.

#include "design/DVTableDesignHost.h"
#include "platform/KTDict.h"
#include "platform/KTList.h"
#include "platform/KTToolbarDelegate.h"
#include "shell/tabs/DVTabController.h"
#include "toolkit/controls/RNEasyTableView.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class DVAttributesView;
class DVIdentifiedView;
class DVTableDesignModel;
class DVTableOptionsPane;
class KTDatabase;
class KTToolbarItem;
class QLabel;
class QLineEdit;
class QPushButton;
class QUndoStack;
class DVWash;
struct DVTabControllerRequest;

class DVTableDesignView : public QObject,
                          public DVTabController,
                          public DVTabCleanUp,
                          public DVTabStoreWork,
                          public DVTabSaveWork,
                          public DVTabUnstoredWork,
                          public DVTabRefresh,
                          public DVTabItemRename,
                          public DVTabUndo,
                          public KTToolbarDelegate,
                          public RNEasyTableViewDataSource {
    Q_OBJECT
public:
    // A designer of the named table, or of a new table when the name is empty. The host may be
    // null (then nothing of the document is reached).
    DVTableDesignView(const QString& name, KTDatabase* database, QWidget* window,
                      std::unique_ptr<DVTableDesignHost> host);
    ~DVTableDesignView() override;

    // Registers the designer with the tabs; hostFor makes the document's side for a request.
    using HostMaker = std::function<std::unique_ptr<DVTableDesignHost>(const DVTabControllerRequest&)>;
    static void registerWithTabs(HostMaker hostFor);

    // ---- Tab protocol --------------------------------------------------------------------
    DVIdentifiedView* view() override;
    void cleanUp() override;
    // A change elsewhere: a named table is committed; a table still being named waits for its
    // name, and the form question waits for the person's own leaving of the tab.
    void storeWork() override;
    // A save: as leaving the tab (an unnamed table is named and made), but the form question
    // waits for the person's own leaving of the tab.
    void saveWork() override;
    bool holdsUnstoredWork() const override { return !refusal_.isEmpty(); }
    QString unstoredWorkRefusal() const override
    {
        return refusal_.isEmpty()
            ? QString()
            : QStringLiteral("The design of the table \u201C%1\u201D is not stored: %2").arg(pureName_, refusal_);
    }
    // A refresh keeps a design whose last commit was refused: it is the person's pending work.
    void refresh() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;

    // ---- Working state -------------------------------------------------------------------
    QString name() const { return name_; }
    QString pureName() const { return pureName_; }
    KTList schema() const { return schema_; }
    QStringList schemaMapLeft() const { return schemaMapLeft_; }
    QStringList schemaMapRight() const { return schemaMapRight_; }
    QStringList oldColumnsToClear() const { return oldColumnsToClear_; }
    bool isNewTable() const { return newTable_; }
    bool isNewInstance() const { return newInstance_; }
    bool dontCommit() const { return dontCommit_; }
    bool isCancelling() const { return cancelling_; }
    bool attsIsOut() const { return attsIsOut_; }
    KTDatabase* database() const { return database_; }

    // Commits the working state (see the top of this file). Answers NO when a statement failed;
    // then nothing was stored and the working state is kept for another try.
    bool commitTable();
    // Why the last commit was refused (the design stays as typed, pending, until a commit
    // lands); empty when it was not.
    QString refusal() const { return refusal_; }
    QLabel* refusalLine() const { return refusalLine_; }
    Q_INVOKABLE void commitButtonPressed(QObject* sender = nullptr) { commitTable(); }

    // ---- Field grid ----------------------------------------------------------------------
    int numberOfRowsInTableView() const;
    // Column "Name": the name (text); column "Type": the type number (int); else no value.
    QVariant objectValue(const QString& column, int row) const;
    // An edited name (text) or a chosen type (number; no value empties the type).
    void setObjectValue(const QVariant& value, const QString& column, int row);
    bool shouldEditTableColumn(const QString& column, int row) const { return row != 0; }
    RNEasyTableView* tableView() const { return tableView_; }
    DVTableOptionsPane* optionsPane() const { return optionsPane_; }
    // The selected row, -1 for none; selecting points the options pane at it.
    int selectedRow() const;
    void selectRow(int row);
    void tableViewSelectionDidChange();

    void addRowButtonPressed(RNEasyTableView* sender) override;
    void removeRowButtonPressed(RNEasyTableView* sender) override;
    Q_INVOKABLE void addRowToolbarButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void removeRowButtonPressed(QObject* sender = nullptr) { removeRowButtonPressed(static_cast<RNEasyTableView*>(nullptr)); }
    // The naming field: the row (or -1 for none).
    void setHumanKey(int row);

    // ---- Undo ----------------------------------------------------------------------------
    // The steps of the working state; the Edit menu's Undo and Redo reach them while the
    // designer's tab has the focus or is shown.
    QUndoStack* undoStack() const override { return undo_; }
    // Takes a snapshot of the working state, undoable from the undo stack.
    void aboutToChangeSchema();
    // Restores a snapshot made by snapshotData(); nothing when it lacks a working list or map.
    void setSchemasAndStuff(const QByteArray& snapshot);
    QByteArray snapshotData() const;

    // ---- Name panel ----------------------------------------------------------------------
    Q_INVOKABLE void showNameSheetButtonPressed(QObject* sender = nullptr);
    Q_INVOKABLE void askForNameSheetFinished(QObject* sender = nullptr);
    // Why a typed name cannot be given to the table (the alert's title and words); nothing when
    // it can.
    std::pair<QString, QString> nameRefusal(const QString& text) const;
    Q_INVOKABLE void askForNameSheetCancel(QObject* sender = nullptr);
    QLineEdit* askForNameText() const { return askForNameText_; }
    DVAttributesView* atts() const { return atts_; }

    // ---- The table's other views, deleting -----------------------------------------------
    Q_INVOKABLE void switchToEditDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToFormDataCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void switchToFormDesignCounterpart(QObject* sender = nullptr);
    Q_INVOKABLE void deleteMe(QObject* sender = nullptr);
    Q_INVOKABLE void toggleSourceList(QObject* sender = nullptr);
    Q_INVOKABLE void switchToOverview(QObject* sender = nullptr);

    // ---- Toolbar -------------------------------------------------------------------------
    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;
    bool validateToolbarItem(const QString& identifier) const;
    // Enables or disables every item this designer made, by validateToolbarItem().
    void revalidateToolbar();

    // ---- Alerts --------------------------------------------------------------------------
    // Answers an alert or sheet instead of showing it (tests): gets the title, the text and the
    // buttons, answers the button chosen. Empty: real alerts.
    using Responder = std::function<QString(const QString& title, const QString& text, const QStringList& buttons)>;
    static void setResponder(Responder responder);
    // The title of the last alert shown (or answered).
    QString lastAlert() const { return lastAlert_; }

    // The name given to a table left unnamed: "untitled N", the first N from 1 whose name no
    // table has (ignoring case); a null text when every number below 999999 is taken.
    static QString untitledName(const QStringList& taken);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The working state changed (rows, names, types).
    void schemaChanged();

private:
    QString formForCounterpart();
    void buildView();
    void layoutViews(bool panelOut, bool animated);
    void loadFromDesign();
    void reloadGrid();
    void setDrapeShown(bool shown);
    void closePanel();
    // Asks with an alert: modal alerts answer at once; sheets answer through the callback.
    // A question offered unasked: a sheet whose first button is the default, shown without
    // taking the focus, so that keys typed meanwhile do not answer it. With a
    // suppression text the alert has a check box of that text; `suppressed` is whether it was on
    // when the question was answered.
    void offer(const QString& title, const QString& text, const QStringList& buttons,
               const std::function<void(const QString& answer, bool suppressed)>& answered,
               const QString& suppression = QString());
    void ask(const QString& title, const QString& text, const QStringList& buttons, bool modal,
             const std::function<void(const QString&)>& answered = {});
    QString askModal(const QString& title, const QString& text, const QStringList& buttons);
    void alert(const QString& title, const QString& text) { ask(title, text, {QStringLiteral("OK")}, false); }
    // The stored column of a working row (see above); empty when it has none.
    QString storedColumnOfRow(int row) const;
    void changeType(int row, const QString& newType);
    // Whether the stored column, retyped to newType, keeps only its values that are numbers
    // (a column becoming Number that was not one, and whose data is not cleared anyway).
    bool needsNumberConversion(const QString& stored, const QString& newType) const;
    // Asks before values of the row's column would be emptied by becoming Number; YES to go on.
    // The count agreed to is kept: the commit counts again and asks again when more would go.
    bool confirmNumberConversion(int row, const QString& newType);
    // The question itself, for `lost` values of the field; `agreed` is the count a person agreed
    // to before (-1: none). YES to go on.
    bool askNumberConversion(const QString& field, qint64 lost, qint64 agreed);
    // A column becoming Number at a commit, with the count of its values that would be emptied.
    struct NumberConversion {
        QString column;  // the stored column
        qint64 lost = 0;
    };
    void renameField(int row, const QString& newName);
    void removeSelectedRow();
    // target: the quoted kept columns; source: the expression each is copied from, and the
    // values those expressions bind, in order.
    // Columns becoming Number (`conversions`) are counted again inside the write, from the rows
    // then stored: when more of a column's values would be emptied than a person agreed to, the
    // rebuild is taken back without a word and answers NO with those columns in `moreLost`.
    bool rebuildTable(const QString& columns, const QStringList& target, const QStringList& source,
                      const QVariantList& sourceBindings, const QStringList& conversions,
                      QList<NumberConversion>* moreLost);
    bool renameTableTo(const QString& newName);
    // Field renames of one commit (stored name to new name) reach the controls of the table's
    // forms that show those fields, as one mapping.
    void carryFieldRenamesIntoForms(const QList<QPair<QString, QString>>& renames);
    void askForForm();
    // Leaving the tab (cleanUp), or a save (saveWork) when the question is not asked.
    void storeAndLeave(bool leaving);
    bool commitWorkingState();
    // A refused commit: the alert says why, and so does the designer's line while it is pending.
    void refuse(const QString& title, const QString& why);
    // The refusal pending, on the designer's line only.
    void showRefusal(const QString& why);

    QString name_;
    QString pureName_;
    QPointer<QWidget> window_;
    KTDatabase* database_ = nullptr;
    std::unique_ptr<DVTableDesignHost> host_;

    KTList schema_ = KTList::make();
    QStringList schemaMapLeft_;
    QStringList schemaMapRight_;
    QStringList oldColumnsToClear_;
    // Stored columns retyped to Number: how many of their values a person agreed to empty.
    QHash<QString, qint64> agreedLosses_;
    bool newTable_ = false;
    bool newInstance_ = false;
    bool newForm_ = false;
    bool dontCommit_ = false;
    bool cancelling_ = false;
    bool attsIsOut_ = false;
    QString lastAlert_;
    QString refusal_;
    bool refusalSaid_ = false;

    QPointer<DVIdentifiedView> view_;
    RNEasyTableView* tableView_ = nullptr;
    DVTableDesignModel* model_ = nullptr;
    DVTableOptionsPane* optionsPane_ = nullptr;
    DVAttributesView* atts_ = nullptr;
    QLineEdit* askForNameText_ = nullptr;
    QPushButton* afnOK_ = nullptr;
    QPushButton* afncancel_ = nullptr;
    DVWash* drape_ = nullptr;
    QWidget* addButton_ = nullptr;
    QWidget* removeButton_ = nullptr;
    QLabel* refusalLine_ = nullptr;
    QUndoStack* undo_ = nullptr;
    QList<QPointer<KTToolbarItem>> toolbarItems_;
};
