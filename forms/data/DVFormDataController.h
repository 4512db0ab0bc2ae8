#pragma once
// One form data view: a stored form over the records of its content table, one record at a
// time. The record bar down the left lists the records by the text of one field (the label
// field, chosen in the pop-up below it); the filter bar above narrows them; the strip along the
// bottom adds and deletes records, shows or hides the record bar, steps through the records and
// takes a row number.
//
// A form data container holds a stack of these as inner tabs: the form the user opened, then one
// nested view per relationship field followed, over the records that one record of the view
// above links to. A nested view adds, links, unlinks and deletes among those records and writes
// every change of a link through the link store, by the view above it.
//
// The record bar finds the ids of its rows by position without reading them all (it counts them
// in short turns) and reads label texts only for the rows it draws; showing a record reads that
// one record.
//
// A read that fails (the disk, a busy database) is never shown as no record: the form keeps the
// record it shows (a row chosen meanwhile goes back to it), the record bar keeps what it listed,
// and the bottom strip says what could not be read and why. Both are read again when the view
// next lists its records or shows its record (the tab shown again, a row chosen again).

#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataLinks.h"
#include "forms/data/FEFormOwner.h"
#include "forms/data/FESourceList.h"
#include "platform/KTDict.h"
#include "shell/bars/DVQueryFilterView.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DVFormDataContainer;
class DVIdentifiedView;
class KTDatabase;
class KTDocumentServices;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QWidget;

class FEView;

class DVFormDataController : public QObject, public DVQueryFilterOwner, public FEFormOwner {
    Q_OBJECT
public:
    // commaIndexes: for a nested view, the relationship field's stored id list ("3,7,12");
    // parentRowid: the id of the record above ("-1" for a top-level view).
    DVFormDataController(const QString& name, KTDatabase* database, QWidget* window, const QString& commaIndexes = QString(),
                         QObject* document = nullptr, DVFormDataController* parent = nullptr,
                         const QString& parentRowid = QStringLiteral("-1"), const KTDict& relationship = KTDict(),
                         bool isBackwards = false);
    ~DVFormDataController() override;

    // ---- Placement -------------------------------------------------------------------------
    // Lays the view out in its inner tab and builds the form.
    void superviewDidChange(QObject* sender = nullptr);
    // Loads the filter bar with the saved query, or a new one over the content table.
    void superviewDidChange(QObject* sender, const KTDict& savedQuery);
    void setContainer(DVFormDataContainer* container) { container_ = container; }
    DVFormDataContainer* container() const { return container_; }

    // ---- Queries -----------------------------------------------------------------------------
    QString buildNonMediaColumns() const;
    QString buildAllColumns() const { return buildNonMediaColumns(); }
    QString standardQuery(int ignored = 1) const;
    QString standardSelectQuery() const { return standardQuery(1); }
    // The quoted id list of a nested view (the link picker leaves these records out).
    QString indices() const { return inString_; }

    // ---- Answers -----------------------------------------------------------------------------
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    bool isForm() const override { return true; }
    QString pureName() const override { return contentName_; }
    QString tableName() const override { return contentTable(); }
    QString contentTable() const override;
    bool hasContentTable() const override;
    QString formName() const override { return name_; }
    KTDict form() const;
    KTDatabase* database() const { return database_; }
    QWidget* window() const { return window_; }
    // The live form.
    FEView* feview() const { return formView_; }
    DVIdentifiedView* view() const;
    DVQueryFilterView* queryView() const { return queryView_; }
    FESourceList* recordBar() const { return recordBar_; }
    QComboBox* focusedFieldPopUp() const { return focusedField_; }
    QLineEdit* rowTextField() const { return rowTextField_; }
    // Says what could not be read, and why (hidden while every read succeeds).
    QLabel* readFailureLabel() const { return readFailureLabel_; }
    QScrollArea* viewScroll() const { return viewScroll_; }
    QString recordHeader() const { return recordHeader_; }
    bool focusedFieldIsSet() const { return focusedFieldIsSet_; }
    bool isRecordBarOpen() const { return open_; }
    DVFormDataController* parentView() const { return parent_; }
    QString parentRowid() const { return parentRowid_; }
    KTDict relationship() const { return relationship_; }
    bool isBackwards() const { return isBackwards_; }
    bool isNested() const { return !relationship_.isNull(); }
    // The id of the record the form shows; empty for none.
    QString shownRecord() const;
    // The form view has no record to act on (no content table, or its wash is shown).
    bool formIsDisabled() const;
    // The add, delete, record-bar, go-to and query buttons (for the toolbar's checks and tests).
    QList<QWidget*> buttons() const;

    // ---- Updates -----------------------------------------------------------------------------
    // Lists the record bar again (only the texts when the rows cannot have changed), shows the
    // record again and tells the data panel.
    void reloadData() override;
    void refresh() override;
    void cleanUp() {}
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName);
    void validateButtons();

    // ---- Record bar, navigation and filter ---------------------------------------------------
    void tableViewSelectionDidChange();
    void gotoFirstRow(QObject* sender = nullptr);
    void gotoPreviousRow(QObject* sender = nullptr);
    void gotoNextRow(QObject* sender = nullptr);
    void gotoLastRow(QObject* sender = nullptr);
    void gotoRowTextField(QObject* sender = nullptr);
    void refreshValueOfTextField(QObject* sender = nullptr);
    void controlTextDidChange();
    void focusedField(QObject* sender = nullptr);
    void queryFilterDidChange(QObject* bar) override;
    void refreshTableHeader();
    void queryButton(QObject* sender = nullptr);
    void toggleQueryView(QObject* sender = nullptr);

    // ---- Record bar visibility -----------------------------------------------------------------
    void setRecordBarVisible(bool visible);
    void recordBarButton(QObject* sender = nullptr);
    static constexpr int RecordBarWidth = 170;

    // ---- Counterparts --------------------------------------------------------------------------
    void switchToFormDesignCounterpart();
    void switchToTableDesignCounterpart();
    void switchToTableDataCounterpart();

    // ---- Record editing ------------------------------------------------------------------------
    void addButton(QObject* sender = nullptr);
    void deleteButton(QObject* sender = nullptr);
    void insertButton(QObject* sender = nullptr);
    void uninsertButton(QObject* sender = nullptr);
    // The ends of the delete sheets: 1 the default button, 0 the alternate, -1 the other.
    void d1(int returnCode);
    void removeButtonDidEnd(int returnCode);
    // The picker's choice of a record to link.
    void insertButtonSheetEnded(const QString& id);

    // Sent by a nested view to the view above: link or unlink a record of the nested view to
    // the record parentRowid of this view. Each answers whether the link was changed; one that
    // failed changed nothing (*error says why).
    DVFormDataLinks::Result childUpdated(DVFormDataController* child, const KTDict& relationship,
                                         const QString& parentRowid, const QString& addedIndex, bool backwards,
                                         QString* error = nullptr);
    DVFormDataLinks::Result childUpdatedRemoved(DVFormDataController* child, const KTDict& relationship,
                                                const QString& parentRowid, const QString& removedIndex, bool backwards,
                                                QString* error = nullptr);
    // A new record of the nested view's table, linked to parentRowid of this view in one step.
    DVFormDataLinks::Result childAddNewRecord(DVFormDataController* child, const KTDict& relationship,
                                              const QString& parentRowid, bool backwards, QString* newId,
                                              QString* error = nullptr);

    // ---- What the live form asks of its owner ---------------------------------------------------
    void beginRelEdit(const QString& parentRowId, const QString& table, const QString& commaIndexes,
                      const KTDict& relationship, const QString& relname, bool isBackwards) override
    {
        beginRelEditWithParentRowId(parentRowId, table, commaIndexes, relationship, relname, isBackwards);
    }
    void startDataPanelEditing(const QString& table, const QString& column, const QString& rowid, KTDatabase* database,
                               QObject* delegate) override;
    void completeDataPanel() override;
    void deselectRecordBar() override;

    // Opens a nested view over the records of a relationship field of the record shown.
    void beginRelEditWithParentRowId(const QString& parentRowid, const QString& table, const QString& commaIndexes,
                                     const KTDict& relationship, const QString& relname, bool isBackwards);
    // The form to open for a table: the first whose content table it is, else one generated
    // for it; a null text when there is none and none could be made.
    QString createFormForName(const QString& table);

    // How a sheet of this view is answered (tests): none means the sheet is shown.
    using SheetResponder = std::function<int(const QString& message, const QStringList& buttons)>;
    static void setSheetResponder(SheetResponder responder);
    // How the record to link is picked (tests): none means the picker sheet is shown.
    using PickResponder = std::function<QString(DVFormDataController* view)>;
    static void setPickResponder(PickResponder responder);

signals:
    // After the record bar was listed again (tests and the container's toolbar).
    void recordsReloaded();

private:
    void buildView();
    void layoutBody();
    void layoutStrip();
    KTDocumentServices* document() const;
    void setChanged();
    void fillFieldPopUp(const QStringList& names);
    // Lists the record bar: the ids of the view's rows and a loader of their label texts.
    void fillRecordBarLabels();
    FESourceList::Labels labelsForIds(const std::vector<qint64>& ids) const;
    QString selectedRecordId() const;
    void selectRecordOrLast(const QString& id);
    // Selects the first row when rows are listed and none is selected.
    void showFirstRecordIfNone();
    // Rows counted in turns joined the record bar: the first record is shown when it was wanted
    // and none was listed before.
    void recordBarDidCount();
    // The bottom strip's word on what could not be read.
    void updateReadFailure();
    // The record bar's selection back on the record the form shows (none: no row).
    void selectShownRecord();
    void select(int row);
    void navigate(int move);
    void beginSheet(const QString& message, const QString& informative, const QStringList& buttons,
                    const std::function<void(int)>& end);
    void tooManyRecords();
    // A link change that failed: nothing was changed, and why.
    void linkNotChanged(const QString& error);
    void deleteRecordEnded(int returnCode, const QString& id);
    void removeRecordEnded(int returnCode, const QString& id);
    bool writeHumanKey(const QString& field);
    DVWhereClause filterWhere() const;
    bool filterIsOpen() const;

    // The live form: every use of the form view goes through these.
    void buildFormView();
    void formSetDictionary(const KTDict& form);
    void formShowRecord(const QString& id);
    void formSetToNA();

    QString name_;
    QString contentName_;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    QString inString_;
    QPointer<DVFormDataController> parent_;
    QString parentRowid_;
    KTDict relationship_;
    bool isBackwards_ = false;
    QPointer<DVFormDataContainer> container_;

    QPointer<DVIdentifiedView> idview_;
    QWidget* body_ = nullptr;
    QWidget* strip_ = nullptr;
    QWidget* stripButtons_ = nullptr;
    FEView* formView_ = nullptr;
    QScrollArea* viewScroll_ = nullptr;
    DVQueryFilterView* queryView_ = nullptr;
    FESourceList* recordBar_ = nullptr;
    QComboBox* focusedField_ = nullptr;
    QLineEdit* rowTextField_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QToolButton* recordBarButton_ = nullptr;
    QToolButton* gotoButton_ = nullptr;
    QToolButton* queryButton_ = nullptr;
    QLabel* readFailureLabel_ = nullptr;
    QString listFailure_;  // why a nested view's list of records could not be read
    bool keepingRecord_ = false;  // the record bar goes back to the record shown
    bool relisting_ = false;      // the record bar is being listed again

    QString recordHeader_;
    bool focusedFieldIsSet_ = false;
    bool firstRecordWanted_ = false;
    bool open_ = true;
    bool placed_ = false;  // the view was placed in its tab once
    bool animating_ = false;  // the record bar slides
    int slideGeneration_ = 0;

    // What the record bar's ids were read for: a reload that finds the same keeps them.
    // What the record bar lists: the rows of a table under a filter and id list, by a label field.
    struct Listing {
        QString table, header, where, inString;
        quint64 rowSet = 0;
        bool valid = false;
        bool unfiltered = false;
    } listing_;
    Listing currentListing() const;
    // Lists the record bar again: only its texts when the rows listed cannot have changed.
    void relistRecordBar();
};
