/*
 * Shows the records of one form's content table, one at a time, in a live form beside a bar that
 * lists them and above a strip of buttons. The bar's selection is what drives the form: the
 * arrows, a typed row number and a newly added record all go through select(), and the bar's
 * signal then hands the record's id to the form. A change to the records goes to the database
 * first, then marks the document changed, and refresh() lists the records again before a row is
 * chosen. A nested view lists only the ids held in inString_; it changes links through its parent
 * view, and inString_ follows once the change succeeded. A failed read is reported in the strip
 * instead of passing for an empty list.
 */
#include "forms/data/DVFormDataController.h"

#include "core/data/DBDatabase.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "core/data/KTSavedQuery.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataLinks.h"
#include "forms/data/DVFormDataNavigation.h"
#include "forms/data/DVFormDataQuery.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "platform/KTTargetAction.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace {

// One slot for the whole process, made on first use and shared by all controllers. While nothing
// is set the std::function tests false, and that is how beginSheet knows to open a real message
// box.
DVFormDataController::SheetResponder& sheetResponder()
{
    static DVFormDataController::SheetResponder responder;
    return responder;
}

// The same kind of shared slot for choosing a record to link: when it is filled, insertButton
// takes the id from it and opens no dialog.
DVFormDataController::PickResponder& pickResponder()
{
    static DVFormDataController::PickResponder responder;
    return responder;
}

// Lays a widget's children out again whenever it is resized.
class ResizeWatcher : public QObject {
public:
    // The watched widget becomes the parent, so the callers can drop the pointer: the watcher is
    // deleted together with the widget.
    ResizeWatcher(QWidget* watched, std::function<void()> onResize) : QObject(watched), onResize_(std::move(onResize))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // When a resize event arrives the widget already has its new geometry, so the callback can
        // read width() and height() directly.
        if (event->type() == QEvent::Resize)
            onResize_();
        // False lets the event travel on to the widget; true would swallow it.
        return false;
    }

private:
    std::function<void()> onResize_;
};

// The icon is used when the image is found and the fallback text when the pixmap is null, so the
// button has a face either way. The height of 22 is the strip's 26 less the row's margins of 2
// above and 2 below.
QToolButton* stripButton(QWidget* parent, const QString& name, const QString& image, const QString& fallback,
                         const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    const QPixmap pixmap = KTImage::named(image);
    if (!pixmap.isNull())
        button->setIcon(pixmap);
    else
        button->setText(fallback);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(26, 22);
    return button;
}

// Packs the ids into one JSON text so that a single bound parameter can carry a list of any length
// into json_each: the ids 3 and 7 become [3,7]. An empty list gives [], which matches no row.
QString jsonIds(const std::vector<qint64>& ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The record to link: the content table's records whose ids the nested view does not list.
class LinkPicker : public QDialog {
public:
    // The list is fed by two things: a query that says which records there are, and a callback
    // that turns the ids it is handed into texts. The view is used only while the dialog is being
    // built; nothing keeps a pointer to it afterwards.
    LinkPicker(DVFormDataController* view, QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Insert Record"));
        setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Choose a record to add to the relationship:"), this));
        list_ = new FESourceList(this);
        list_->setObjectName(QStringLiteral("linkPickerList"));
        layout->addWidget(list_, 1);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(box);
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        resize(320, 380);

        KTDatabase* db = view->database();
        const QString table = view->contentTable();
        const QString header = db ? db->humanKeyForTable(table) : QString();
        // The records the nested view does not list, counted in turns like a record bar.
        FESourceListRows::Query query{db, table, QString(), {}};
        // With nothing linked yet the condition stays empty and the whole table is offered. With
        // records 3 and 7 linked, both are bound as one array and left out of the list, so a
        // record already listed can't be picked again.
        const QStringList listed = DVFormDataQuery::idsOf(view->indices());
        if (!listed.isEmpty()) {
            QJsonArray array;
            for (const QString& id : listed)
                array.append(id);
            query.condition = QStringLiteral("`id` NOT IN (SELECT value FROM json_each(?))");
            query.bindings << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        }
        // The callback may run after this constructor has returned, so it captures the database
        // pointer, table and header by value and not by reference.
        list_->setRecords(query, [db, table, header](const std::vector<qint64>& wanted) {
            QStringList texts;
            // Bare ids serve as texts when the table has no naming field, when that field is the
            // id itself, or when its name is no valid identifier and so must not go into the SQL
            // text.
            const bool byId = header.isEmpty() || header == QLatin1String("id") || !DBDatabase::isValidIdentifier(header);
            QHash<qint64, QString> found;
            if (!byId) {
                const QString sql = QStringLiteral("SELECT `id`, %1 FROM %2 WHERE `id` IN (SELECT value FROM json_each(?))")
                                        .arg(DBDatabase::quoteIdentifier(header), DBDatabase::quoteIdentifier(table));
                const DBCursorRef rows = db->executeQuery(sql, {jsonIds(wanted)});
                // A null cursor means the read failed, which differs from a read that found no
                // rows, so the reason is handed on in place of the labels.
                if (!rows)
                    return FESourceList::Labels::notRead(db->lastFailureText());
                for (int i = 0; i < rows->rowCount(); ++i)
                    found.insert(rows->rowAtIndex(i).stringAt(0).toLongLong(), rows->rowAtIndex(i).stringAt(1));
            }
            // Goes by the wanted ids and not by the rows, because IN promises no order and may
            // find fewer rows. Each id gets one text in its own position, such as "Ann (7)" for
            // record 7.
            for (qint64 id : wanted)
                texts << (byId ? QString::number(id) : QStringLiteral("%1 (%2)").arg(found.value(id)).arg(id));
            return FESourceList::Labels(texts);
        });
        // The records that could not be read are said to be missing, never passed off as none.
        failure_ = new QLabel(this);
        failure_->setObjectName(QStringLiteral("linkPickerReadFailure"));
        failure_->setWordWrap(true);
        failure_->hide();
        // The layout holds the prompt at 0, the list at 1 and the buttons at 2, so inserting at 2
        // puts the message between the list and the buttons.
        layout->insertWidget(2, failure_);
        const auto tell = [this] {
            const QString why = list_->readFailure();
            failure_->setText(QStringLiteral("Not every record could be read. %1").arg(why));
            failure_->setVisible(!why.isEmpty());
        };
        connect(list_, &FESourceList::readFailureDidChange, this, tell);
        // Called once by hand, because a failure signalled during setRecords above came before the
        // connection was made and would otherwise go unseen.
        tell();
    }

    QString chosenId() const
    {
        // No selected row gives a null string, which the caller treats as nothing chosen even
        // though the dialog was accepted.
        const int row = list_->selectedRow();
        return row < 0 ? QString() : QString::number(list_->idAt(row));
    }

private:
    FESourceList* list_ = nullptr;
    QLabel* failure_ = nullptr;
};

}  // namespace

// Applies to all controllers at once. Setting an empty function brings the real message boxes
// back.
void DVFormDataController::setSheetResponder(SheetResponder responder) { sheetResponder() = std::move(responder); }
void DVFormDataController::setPickResponder(PickResponder responder) { pickResponder() = std::move(responder); }

// ---- Creation ------------------------------------------------------------------------------------

DVFormDataController::DVFormDataController(const QString& name, KTDatabase* database, QWidget* window,
                                           const QString& commaIndexes, QObject*, DVFormDataController* parent,
                                           const QString& parentRowid, const KTDict& relationship, bool isBackwards)
    : name_(name), database_(database), window_(window), parent_(parent), parentRowid_(parentRowid),
      relationship_(relationship), isBackwards_(isBackwards)
{
    // Kept beside the live lookup in contentTable() so that itemDidRename can compare a table's
    // old name with the one this form had.
    contentName_ = form().string(QStringLiteral("Content Table"));
    // Only a view opened from a relationship has an id list; a top-level view leaves inString_
    // alone and lists the whole table.
    if (!relationship_.isNull())
        inString_ = DVFormDataQuery::inStringFromCommaIndexes(commaIndexes);

    // Must come first: the lines below work on the pop-up and the record bar made here.
    buildView();
    focusedField_->clear();
    if (hasContentTable()) {
        fillFieldPopUp(database_->namesForTable(contentTable()));
        // Set before the bar is filled, since the labels are read from the field named by
        // recordHeader_.
        recordHeader_ = database_->humanKeyForTable(contentTable());
        focusedField_->setCurrentText(recordHeader_);
        fillRecordBarLabels();
    } else {
        recordBar_->setObjects({});
    }
    recordBar_->initWithDatabase(database_, form());
}

DVFormDataController::~DVFormDataController()
{
    // A view with a parent is deleted by that parent; deleting only one without a parent avoids
    // leaking a view that was never placed in a window.
    if (idview_ && !idview_->parent())
        delete idview_.data();
}

void DVFormDataController::buildView()
{
    // The filter bar, the body and the strip are stacked from top to bottom, and only the body has
    // a stretch factor, so it takes the height left over. Inside the body and the strip the main
    // children have no layout and are positioned by layoutBody() and layoutStrip(), since a layout
    // would fight the record bar's slide.
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("Form Data"));
    view->setIdentifier(DVTabType::FormData);
    view->setController(this);
    idview_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    queryView_ = new DVQueryFilterView(view);
    queryView_->setDelegate(this);
    queryView_->setDatabase(database_);
    layout->addWidget(queryView_);

    body_ = new QWidget(view);
    body_->setObjectName(QStringLiteral("formDataBody"));
    layout->addWidget(body_, 1);
    recordBar_ = new FESourceList(body_);
    connect(recordBar_, &FESourceList::selectionDidChange, this, &DVFormDataController::tableViewSelectionDidChange);
    connect(recordBar_, &FESourceList::countDidChange, this, &DVFormDataController::recordBarDidCount);
    connect(recordBar_, &FESourceList::readFailureDidChange, this, &DVFormDataController::updateReadFailure);
    viewScroll_ = new QScrollArea(body_);
    viewScroll_->setObjectName(QStringLiteral("viewScroll"));
    viewScroll_->setFrameShape(QFrame::NoFrame);
    // The form keeps its own size and is scrolled; it is not stretched to fit the viewport.
    viewScroll_->setWidgetResizable(false);
    buildFormView();
    new ResizeWatcher(body_, [this] { layoutBody(); });

    strip_ = new QWidget(view);
    strip_->setObjectName(QStringLiteral("bottomStrip"));
    strip_->setFixedHeight(26);
    strip_->setAutoFillBackground(true);
    layout->addWidget(strip_);
    focusedField_ = new QComboBox(strip_);
    focusedField_->setObjectName(QStringLiteral("focusedField"));
    focusedField_->setToolTip(QStringLiteral("The field that names the records in the record bar"));
    // The activated signal comes only from the user's choice. The code that sets the current text
    // while reloading therefore doesn't run focusedField(), which could mark the document as
    // changed.
    connect(focusedField_, &QComboBox::activated, this, [this] { focusedField(focusedField_); });

    stripButtons_ = new QWidget(strip_);
    auto* row = new QHBoxLayout(stripButtons_);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    addButton_ = stripButton(stripButtons_, "addButton", "CircleButtonPlus", "+", "Add a record");
    deleteButton_ = stripButton(stripButtons_, "deleteButton", "CircleButtonMinus", "−", "Delete the selected record");
    recordBarButton_ = stripButton(stripButtons_, "recordBarButton", "SB2_RecordBarClose", "◧", "Show or hide the record bar");
    auto* first = stripButton(stripButtons_, "firstButton", "", "|◀", "First record");
    auto* previous = stripButton(stripButtons_, "previousButton", "", "◀", "Previous record");
    rowTextField_ = new QLineEdit(stripButtons_);
    rowTextField_->setObjectName(QStringLiteral("rowTextField"));
    rowTextField_->setFixedWidth(60);
    rowTextField_->setAlignment(Qt::AlignCenter);
    rowTextField_->setMaxLength(12);
    auto* next = stripButton(stripButtons_, "nextButton", "", "▶", "Next record");
    auto* last = stripButton(stripButtons_, "lastButton", "", "▶|", "Last record");
    gotoButton_ = stripButton(stripButtons_, "gotoButton", "", "Go", "Go to the record of the number typed");
    queryButton_ = stripButton(stripButtons_, "queryButton", "Queries med", "Filter", "Show or hide the filter bar");
    queryButton_->setFixedWidth(44);
    for (QWidget* w : {static_cast<QWidget*>(addButton_), static_cast<QWidget*>(deleteButton_),
                       static_cast<QWidget*>(recordBarButton_), static_cast<QWidget*>(first),
                       static_cast<QWidget*>(previous), static_cast<QWidget*>(rowTextField_), static_cast<QWidget*>(next),
                       static_cast<QWidget*>(last), static_cast<QWidget*>(gotoButton_)})
        row->addWidget(w);
    readFailureLabel_ = new QLabel(stripButtons_);
    readFailureLabel_->setObjectName(QStringLiteral("readFailureLabel"));
    // With an ignored size hint a long message can't widen the strip. The label takes nearly all
    // the spare room by its stretch of 100 against 1; while it is hidden the spacer alone pushes
    // the filter button to the right.
    readFailureLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    readFailureLabel_->hide();
    row->addWidget(readFailureLabel_, 100);
    row->addStretch(1);
    row->addWidget(queryButton_);
    connect(addButton_, &QToolButton::clicked, this, [this] { addButton(addButton_); });
    connect(deleteButton_, &QToolButton::clicked, this, [this] { deleteButton(deleteButton_); });
    connect(recordBarButton_, &QToolButton::clicked, this, [this] { recordBarButton(recordBarButton_); });
    connect(first, &QToolButton::clicked, this, [this] { gotoFirstRow(); });
    connect(previous, &QToolButton::clicked, this, [this] { gotoPreviousRow(); });
    connect(next, &QToolButton::clicked, this, [this] { gotoNextRow(); });
    connect(last, &QToolButton::clicked, this, [this] { gotoLastRow(); });
    connect(gotoButton_, &QToolButton::clicked, this, [this] { gotoRowTextField(rowTextField_); });
    connect(rowTextField_, &QLineEdit::returnPressed, this, [this] { gotoRowTextField(rowTextField_); });
    // The textEdited signal is sent for typing but not for setText(), so writing the current row
    // number into the field doesn't select a row again.
    connect(rowTextField_, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(queryButton_, &QToolButton::clicked, this, [this] { queryButton(queryButton_); });
    // The strip's width also decides how much of a failure message fits, so the message is
    // shortened anew after each layout.
    new ResizeWatcher(strip_, [this] {
        layoutStrip();
        updateReadFailure();
    });

    view->resize(800, 500);
}

QList<QWidget*> DVFormDataController::buttons() const
{
    // The four arrow buttons and the row number field are not in this list, so validateButtons()
    // leaves them as they are.
    return {addButton_, deleteButton_, recordBarButton_, gotoButton_, queryButton_};
}

DVIdentifiedView* DVFormDataController::view() const { return idview_; }

void DVFormDataController::layoutBody()
{
    // Only the record bar's own slide holds the layout back: a tab that gets its size while
    // something else in the window animates is laid out at once.
    if (animating_)
        return;
    // A closed bar is moved off the left edge, not hidden, so that it can slide back in. Were the
    // bar 150 wide in a body of 800, the open state would give the form x 150 and width 650, and
    // the closed state x 0 and width 800. The lower bound of 0 covers a body narrower than the
    // bar.
    const int w = RecordBarWidth;
    const int width = body_->width();
    const int height = body_->height();
    recordBar_->setGeometry(open_ ? 0 : -w, 0, w, height);
    viewScroll_->setGeometry(open_ ? w : 0, 0, open_ ? std::max(0, width - w) : width, height);
}

void DVFormDataController::layoutStrip()
{
    const int w = RecordBarWidth;
    // The label field moves with the record bar, reaching one pixel past the left edge when open.
    // The buttons start at w + 2 whether the bar is open or closed, so they don't jump during the
    // slide.
    focusedField_->setGeometry(open_ ? -1 : -1 - w, 1, w + 1, strip_->height() - 2);
    stripButtons_->setGeometry(w + 2, 0, std::max(0, strip_->width() - w - 2), strip_->height());
}

// ---- Document --------------------------------------------------------------------------------------

KTDocumentServices* DVFormDataController::document() const
{
    // The database's own document comes first; the window's is the fallback for a view with no
    // database or a database with no document. Callers test the result for null.
    if (database_ && database_->document())
        return database_->document();
    return KTDocumentServices::forWindow(window_);
}

void DVFormDataController::setChanged()
{
    if (KTDocumentServices* doc = document())
        doc->setChanged(true);
}

KTDict DVFormDataController::form() const
{
    KTDocumentServices* doc = document();
    // The design is looked up by name on each call, so a changed design is seen without a notice.
    // It depends on name_ following a rename; a name the document doesn't have gives a default
    // KTDict.
    if (!doc)
        return {};
    for (const KTDict& f : doc->forms().dicts())
        if (f.string(QStringLiteral("Name")) == name_)
            return f;
    return {};
}

QString DVFormDataController::contentTable() const { return form().string(QStringLiteral("Content Table")); }

bool DVFormDataController::hasContentTable() const
{
    // The form can still name a table that the database no longer has, so a name alone is not
    // enough: it must also be in the table list.
    const QString table = contentTable();
    return !table.isEmpty() && database_ && database_->tablesList().contains(table);
}

// ---- Queries -----------------------------------------------------------------------------------------

QString DVFormDataController::buildNonMediaColumns() const
{
    return DVFormDataQuery::columnList(database_ ? database_->allNamesForTable(contentTable()) : QStringList());
}

bool DVFormDataController::filterIsOpen() const { return queryView_ && queryView_->isOpen(); }

DVWhereClause DVFormDataController::filterWhere() const
{
    // A closed filter bar filters nothing, whatever conditions it still holds; only an open one
    // narrows the list.
    return filterIsOpen() ? queryView_->whereClause() : DVWhereClause();
}

QString DVFormDataController::standardQuery(int) const
{
    // The integer argument is ignored. The statement is described by the same table, nesting,
    // filter state and id list that the record bar's listing uses, but the filter goes in as
    // finished text and not as bindings.
    DVFormDataQuery::Shape shape{contentTable(), database_ ? database_->allNamesForTable(contentTable()) : QStringList(),
                                 isNested(), filterIsOpen(), inString_};
    return DVFormDataQuery::selectText(shape, filterIsOpen() ? queryView_->whereQuery() : QString());
}

// ---- The record bar ------------------------------------------------------------------------------------

void DVFormDataController::fillFieldPopUp(const QStringList& names)
{
    // Only adds names that are missing, so the current choice survives. A field that is gone stays
    // in the pop-up until focusedField() meets a name it doesn't know and fills the pop-up afresh.
    for (const QString& n : names)
        if (focusedField_->findText(n) < 0)
            focusedField_->addItem(n);
}

// Answers one text for each id, in the order of the ids, as the bar's rows need it. An empty text
// stands for a record without a usable label.
FESourceList::Labels DVFormDataController::labelsForIds(const std::vector<qint64>& ids) const
{
    QStringList texts;
    const QString table = contentTable();
    const QString header = recordHeader_;
    // The names go into the SQL text, where they can't be bound, so a name that is no valid
    // identifier gives empty labels and no query is run.
    if (!database_ || header.isEmpty() || !DBDatabase::isValidIdentifier(header) || !DBDatabase::isValidIdentifier(table)) {
        for (size_t i = 0; i < ids.size(); ++i)
            texts << QString();
        return texts;
    }
    // The rows are collected by id first, because IN returns them in no promised order and a
    // record deleted meanwhile has no row at all.
    QHash<qint64, QString> stored;
    const QString sql = QStringLiteral("SELECT `id`, %1 FROM %2 WHERE `id` IN (SELECT value FROM json_each(?))")
                            .arg(DBDatabase::quoteIdentifier(header), DBDatabase::quoteIdentifier(table));
    const DBCursorRef rows = database_->executeQuery(sql, {jsonIds(ids)});
    // Labels not read are no empty labels: the bar says so rather than list "New Record".
    if (!rows)
        return FESourceList::Labels::notRead(database_->lastFailureText());
    for (int i = 0; i < rows->rowCount(); ++i) {
        const DBRow row = rows->rowAtIndex(i);
        stored.insert(row.stringAt(0).toLongLong(), row.stringAt(1));
    }
    for (qint64 id : ids) {
        // A missing row, an empty value and the two texts that stand for null all end as an empty
        // label.
        const QString text = stored.value(id);
        if (text.isEmpty() || text == QLatin1String("<null>") || text == QLatin1String("(null)")) {
            texts << QString();
            continue;
        }
        // The stored text is turned into the field's native value and then formatted by the
        // field's design. Text that can't be converted leaves the label empty.
        const QVariant value = database_->dbToNative(text, table, header);
        texts << (value.isValid() ? database_->addFormattingToObject(value, table, header).string() : QString());
    }
    return texts;
}

DVFormDataController::Listing DVFormDataController::currentListing() const
{
    // Gathers what the list of records depends on, so that two listings can be compared without
    // reading any record. The filter's text is followed by the number of its bindings and then by
    // each value.
    const DVWhereClause where = filterWhere();
    Listing listing{contentTable(), recordHeader_, where.text + QString::number(where.bindings.size()), inString_,
                    database_ ? database_->rowSetVersion() : 0, true, where.isEmpty()};
    // The separator keeps the borders between values: the bindings "ab" and "c" would otherwise
    // give the same key as "a" and "bc".
    for (const QVariant& b : where.bindings)
        listing.where += QLatin1Char('\x1f') + b.toString();
    return listing;
}

void DVFormDataController::relistRecordBar()
{
    // The ids stay while nothing can have changed which records the view lists: the same
    // table, filter and id list, and no row added or removed since; a filter's rows may change
    // with any edit, so a filtered list is always read again, and so is a listing that could
    // not be read whole. Only the texts are read again then, for the rows drawn (another label
    // field changes the texts alone).
    const Listing now = currentListing();
    const bool same = listing_.valid && now.unfiltered && database_ && listing_.table == now.table
                      && listing_.inString == now.inString && listing_.where == now.where
                      && listing_.rowSet == now.rowSet && listFailure_.isEmpty()
                      && recordBar_->readFailure().isEmpty();
    if (same) {
        // The header is not part of the comparison above, so it is brought up to date by hand.
        listing_.header = now.header;
        recordBar_->invalidateTexts();
    } else {
        fillRecordBarLabels();
    }
}

void DVFormDataController::fillRecordBarLabels()
{
    const QString table = contentTable();
    const DVWhereClause where = filterWhere();
    // Labels are read when the bar asks for them, using the recordHeader_ of that moment. This is
    // why relistRecordBar() can change the label field just by dropping the texts.
    const auto labels = [this](const std::vector<qint64>& wanted) { return labelsForIds(wanted); };
    // The same records listed again (after an add or a delete, or a read that failed): a count
    // whose first read fails keeps the records listed before, as they were last read.
    const Listing now = currentListing();
    const bool sameRecords = listing_.valid && listing_.table == now.table && listing_.where == now.where
                             && listing_.inString == now.inString;
    // Remembered as valid before anything is read; a nested read that fails takes that back below.
    listing_ = now;
    listFailure_.clear();
    // Tells tableViewSelectionDidChange() that a selection lost during this call may come from
    // listing again and not from the user, so that the form can keep its record when the bar could
    // not be read.
    relisting_ = true;
    // A nested view with no ids has nothing to ask the database for and is emptied at once.
    if (!database_ || !DBDatabase::isValidIdentifier(table) || (isNested() && DVFormDataQuery::idListIsEmpty(inString_))) {
        recordBar_->setRecords(std::vector<qint64>(), labels);
    } else if (isNested()) {
        // A nested view lists the records one relationship field names: no more ids than its
        // stored text holds, read at once.
        const DVFormDataQuery::Shape shape{table, {}, true, filterIsOpen(), inString_};
        const DVFormDataQuery::Bound q = DVFormDataQuery::boundSelect(shape, QStringLiteral("`id`"), where);
        std::vector<qint64> ids = database_->integersForQuery(q.sql, q.bindings);
        // An empty vector can mean no records or a failed read, so the database's last outcome
        // decides. Only a failure that counts as a failed read keeps the old rows; otherwise the
        // ids that came back are listed.
        if (!database_->lastSucceeded() && DBDatabase::isFailedRead(database_->lastFailure())) {
            // Not read: the records listed stay (none linked is not what was found).
            listFailure_ = database_->lastFailureText();
            // Makes the next relistRecordBar() read the ids again instead of taking the old rows
            // as current.
            listing_.valid = false;
        } else {
            recordBar_->setRecords(std::move(ids), labels);
        }
    } else {
        // Every record of the table, or those the filter keeps, in id order: counted in turns.
        const bool bar = filterIsOpen() && !where.isEmpty();
        // An open filter bar without conditions counts as no filter: the condition stays blank and
        // nothing is bound.
        recordBar_->setRecords(FESourceListRows::Query{database_, table, bar ? where.text : QString(),
                                                       bar ? where.bindings : QVariantList()},
                               labels, sameRecords);
    }
    // Lowered before the signal goes out, so that a listener who selects a row is treated like any
    // other selection. The signal is sent even when the read failed and the old rows stayed.
    relisting_ = false;
    updateReadFailure();
    emit recordsReloaded();
}

void DVFormDataController::updateReadFailure()
{
    // The record bar and the form are connected to this method before the strip's label is built,
    // so an early signal finds no label.
    if (!readFailureLabel_)
        return;
    // The record first: what the form shows is what a person acts on.
    QString text;
    QString more;
    if (const QString why = formView_ ? formView_->readFailure() : QString(); !why.isEmpty()) {
        text = QStringLiteral("The record could not be read. %1").arg(why);
        more = QStringLiteral(" The form shows the record as it was last read; it is read again when it is shown again.");
    } else if (const QString list = !listFailure_.isEmpty() ? listFailure_ : recordBar_->readFailure(); !list.isEmpty()) {
        // A nested view's failure is kept in listFailure_, while a list counted in turns reports
        // through the bar itself; the first one that is set is shown.
        text = QStringLiteral("The records could not be read. %1").arg(list);
        more = QStringLiteral(" The record bar lists the records as they were last read; they are read again when the "
                              "form is shown again.");
    }
    if (text.isEmpty()) {
        readFailureLabel_->hide();
        readFailureLabel_->setToolTip(QString());
        return;
    }
    readFailureLabel_->setToolTip(text + more);
    // The message is cut to the room available, but to no less than 120 pixels: a button row of
    // 700 leaves 340, while one of 400 would leave 40 and gets 120. The tooltip holds the uncut
    // text.
    const int room = std::max(120, (stripButtons_ ? stripButtons_->width() : 600) - 360);
    readFailureLabel_->setText(readFailureLabel_->fontMetrics().elidedText(text, Qt::ElideRight, room));
    readFailureLabel_->show();
}

QString DVFormDataController::selectedRecordId() const
{
    // A negative id becomes an empty string, both for no selected row and for a row whose id can't
    // be told. A caller that must tell these apart has to look at the row as well.
    const qint64 id = recordBar_->idAt(recordBar_->selectedRow());
    return id < 0 ? QString() : QString::number(id);
}

void DVFormDataController::tableViewSelectionDidChange()
{
    // Set while selectShownRecord() moves the highlight back to the record already shown; without
    // this return the form would load that record again, or be emptied when the bar is deselected.
    if (keepingRecord_)
        return;
    const int row = recordBar_->selectedRow();
    const QString id = selectedRecordId();
    if (row < 0 && relisting_ && !recordBar_->readFailure().isEmpty()) {
        // Listed again, the bar could not read where the record shown is now: the form keeps it.
        return;
    }
    if (row >= 0 && id.isEmpty()) {
        // The bar could not read which record the row is: the form keeps the record it shows.
        selectShownRecord();
        updateReadFailure();
        return;
    }
    // With no row selected the id is empty, so the form is told to show no record. A null and an
    // empty QString compare equal, so the check that follows doesn't take this case for a failed
    // read.
    formShowRecord(id);
    // A record that could not be read is not shown: the bar goes back to the record that is.
    if (shownRecord() != id)
        selectShownRecord();
    // A row clicked in the bar shows its number; a number being typed is left as typed.
    if (rowTextField_ && !rowTextField_->hasFocus())
        refreshValueOfTextField();
}

void DVFormDataController::selectShownRecord()
{
    // Only the highlight is to move, not the record in the form. The flag covers just the signals
    // sent before it is lowered at the end, so the selection calls must stay between the two
    // assignments.
    keepingRecord_ = true;
    const QString shown = shownRecord();
    // A record shown but not found in the list, perhaps because a filter leaves it out, gives a
    // negative row; the bar then has no selection while the form keeps the record.
    const int row = shown.isEmpty() ? -1 : recordBar_->rowOfId(shown.toLongLong());
    if (row >= 0)
        select(row);
    else
        recordBar_->deselectAll();
    keepingRecord_ = false;
}

void DVFormDataController::select(int row)
{
    // Moves the bar's selection and nothing else. The form follows through the bar's
    // selectionDidChange signal, which arrives in tableViewSelectionDidChange().
    recordBar_->selectRow(row);
}

void DVFormDataController::selectRecordOrLast(const QString& id)
{
    // The record just added is the last one listed: the count is finished now (at once, when
    // the bar is still counting) so that its row is known.
    const int row = recordBar_->rowOfId(id.toLongLong());
    if (row < 0)
        recordBar_->countAll();
    // The id's own row is preferred; the last row is the answer only when the id wasn't found
    // before the count was finished.
    select(row >= 0 ? row : recordBar_->count() - 1);
}

void DVFormDataController::navigate(int move)
{
    // The last record is the last one of the whole listing, not of the rows counted so far.
    const auto m = DVFormDataNavigation::Move(move);
    // Counting everything can be slow on a large table, so it is done only when the answer depends
    // on it. With 500 rows counted so far, Next from any row before the last counted one needs no
    // more, while Next from that one must know whether another follows.
    if (m == DVFormDataNavigation::Move::Last
        || (m == DVFormDataNavigation::Move::Next && recordBar_->selectedRow() == recordBar_->count() - 1))
        recordBar_->countAll();
    const auto target = DVFormDataNavigation::target(DVFormDataNavigation::Move(move), recordBar_->count(),
                                                     recordBar_->selectedRow());
    if (!target) {
        KTEnvironment::beep();
        return;
    }
    select(*target);
    // Done here explicitly, because the selection handler leaves the number alone while the text
    // field has the focus.
    refreshValueOfTextField();
}

void DVFormDataController::gotoFirstRow(QObject*) { navigate(int(DVFormDataNavigation::Move::First)); }
void DVFormDataController::gotoPreviousRow(QObject*) { navigate(int(DVFormDataNavigation::Move::Previous)); }
void DVFormDataController::gotoNextRow(QObject*) { navigate(int(DVFormDataNavigation::Move::Next)); }
void DVFormDataController::gotoLastRow(QObject*) { navigate(int(DVFormDataNavigation::Move::Last)); }

void DVFormDataController::gotoRowTextField(QObject*)
{
    // A row typed past the rows counted so far is looked for in the whole listing.
    if (const auto typed = DVFormDataNavigation::typedRow(rowTextField_->text(), INT_MAX);
        typed && *typed >= recordBar_->count())
        recordBar_->countAll();
    // Tried a second time against the count as it is now. If 500 rows were counted and 1200 was
    // typed, the check above finished the count, and only now is it known whether there is such a
    // row.
    const auto row = DVFormDataNavigation::typedRow(rowTextField_->text(), recordBar_->count());
    if (!row) {
        KTEnvironment::beep();
        return;
    }
    select(*row);
}

void DVFormDataController::controlTextDidChange()
{
    // Runs at each keystroke, so typing 125 passes through the records for 1 and 12 on the way. A
    // number that fits no row counted so far is ignored without a beep; Return or the Go button
    // makes the full search.
    if (const auto row = DVFormDataNavigation::typedRow(rowTextField_->text(), recordBar_->count()))
        select(*row);
}

void DVFormDataController::refreshValueOfTextField(QObject*)
{
    rowTextField_->setText(DVFormDataNavigation::rowText(recordBar_->count(), recordBar_->selectedRow()));
}

// ---- The label field ------------------------------------------------------------------------------------

bool DVFormDataController::writeHumanKey(const QString& field)
{
    KTDocumentServices* doc = document();
    if (!doc)
        return false;
    // Stays empty when the document has no design for the table; the loop over its fields then
    // does nothing and the answer is false.
    KTDict design;
    for (const KTDict& t : doc->tables().dicts())
        if (t.string(QStringLiteral("Name")) == contentTable()) {
            design = t;
            break;
        }
    bool changed = false;
    for (KTDict f : design.list(QStringLiteral("Fields")).dicts()) {
        // At most the named field gets the mark and the others lose it: with the fields Name and
        // City, choosing City writes true to City and false to Name. A field without the entry
        // gets one even if it is false, and that counts as a change.
        const bool on = f.string(QStringLiteral("Name")) == field;
        if (!f.contains(QStringLiteral("HumanKey")) || f.boolValue(QStringLiteral("HumanKey")) != on) {
            f.set(QStringLiteral("HumanKey"), on);
            changed = true;
        }
    }
    return changed;
}

void DVFormDataController::focusedField(QObject*)
{
    if (contentTable().isEmpty())
        return;
    const QStringList names = database_ ? database_->namesForTable(contentTable()) : QStringList();
    const QString title = focusedField_->currentText();
    // The pop-up still offered a field the table no longer has. It is filled with the present
    // names, and the choice itself is dropped.
    if (!names.contains(title)) {
        focusedField_->clear();
        focusedField_->addItems(names);
        return;
    }
    // Has to be read before writeHumanKey(), which may change the answer; the comparison at the
    // end decides whether the document counts as changed.
    const QString labelBefore = database_ ? database_->humanKeyForTable(contentTable()) : QString();
    recordHeader_ = title;
    relistRecordBar();
    // From now on reloadData() keeps this field instead of going back to the table's own naming
    // field, as long as the table still has it.
    focusedFieldIsSet_ = true;
    // The choice names the table's records everywhere from now on, and is saved with the
    // document: a change of it is a change of the document. Writing down the field that names
    // them already (as every relabelling by the filter does) changes nothing the user sees.
    writeHumanKey(title);
    if (title != labelBefore)
        setChanged();
}

void DVFormDataController::queryFilterDidChange(QObject*)
{
    // Noted before the list is read again, since the new list may drop the selection. A form that
    // showed no record is not given one.
    const bool hadRecord = recordBar_->selectedRow() >= 0;
    refreshTableHeader();
    // A condition that leaves the record shown out shows the first record it lists instead.
    if (hadRecord && recordBar_->selectedRow() < 0)
        showFirstRecordIfNone();
}

// Runs the whole choice again for the field already shown, because that path also lists the
// records again, and a filtered list is read anew there.
void DVFormDataController::refreshTableHeader() { focusedField(focusedField_); }

void DVFormDataController::queryButton(QObject* sender)
{
    // Inside a container the click takes the same way as the toolbar's command, which goes to the
    // active editor; a view without one toggles its own filter bar.
    if (container_)
        container_->toggleQueryView(sender);
    else
        toggleQueryView(sender);
}

void DVFormDataController::toggleQueryView(QObject*)
{
    queryView_->toggleQueryView(this);
    // The selection and the form are cleared before reloading, because reloadData() shows the
    // form's current record again and would bring back one that the new list may not hold.
    recordBar_->deselectAll();
    formShowRecord(QString());
    reloadData();
    // The list is another one now: it opens on its first record, as the form did.
    showFirstRecordIfNone();
}

// ---- Placement and updates ---------------------------------------------------------------------------------

void DVFormDataController::superviewDidChange(QObject*)
{
    if (idview_ && idview_->parentWidget())
        idview_->resize(idview_->parentWidget()->size());
    const KTDict f = form();
    if (!formView_->isBuiltFrom(f)) {
        // Building the controls is costly, so it happens only when the design differs from the one
        // they were built from.
        formSetDictionary(f);
        // The form's controls are new: they show the record shown before, if any.
        if (!shownRecord().isEmpty())
            formShowRecord(shownRecord());
    }
    // Also puts the body and the strip into their final places and ends a slide still under way.
    setRecordBarVisible(hasContentTable());
    // A form opens on its first record rather than on an empty, greyed form.
    if (!placed_) {
        // Only the first placement picks a record; later calls leave the selection as it is, even
        // when it is empty.
        placed_ = true;
        showFirstRecordIfNone();
    }
}

void DVFormDataController::showFirstRecordIfNone()
{
    // A filter that keeps few records may find its first one only after a few turns of
    // counting: it is shown when it comes (recordBarDidCount).
    firstRecordWanted_ = hasContentTable() && recordBar_->selectedRow() < 0 && !recordBar_->isCounted();
    // A count of 0 can mean an empty list or one whose counting has found nothing yet. Only in the
    // second case is the flag above left set, and recordBarDidCount() selects the row once it
    // appears.
    if (!hasContentTable() || recordBar_->selectedRow() >= 0 || recordBar_->count() == 0)
        return;
    firstRecordWanted_ = false;
    select(0);
    refreshValueOfTextField();
}

void DVFormDataController::recordBarDidCount()
{
    // The selection is tested again because the user may have chosen a record while the count was
    // running.
    if (firstRecordWanted_ && recordBar_->selectedRow() < 0 && recordBar_->count() > 0) {
        firstRecordWanted_ = false;
        select(0);
        refreshValueOfTextField();
    }
}

void DVFormDataController::superviewDidChange(QObject*, const KTDict& savedQuery)
{
    KTDict query = savedQuery;
    // Without a saved query the table's default is used, with its page size, selected page and
    // boolean entries overwritten whatever the default held.
    if (query.isNull()) {
        query = KTSavedQuery::tableDefault(database_, contentTable());
        query.set(KTSavedQuery::PageSize, -1);
        query.set(KTSavedQuery::SelectedPage, 0);
        query.set(KTSavedQuery::ParameterBoolean, QStringLiteral("ALL"));
    }
    queryView_->setDictionary(query, window_);
}

void DVFormDataController::reloadData()
{
    const QString table = contentTable();
    if (table.isEmpty()) {
        recordBar_->setObjects({});
    } else {
        // Read before the pop-up is filled, because adding the first item to an empty pop-up makes
        // it the current one.
        const QString remembered = focusedField_->currentText();
        const QStringList names = database_ ? database_->namesForTable(table) : QStringList();
        fillFieldPopUp(names);
        // The user's choice holds only while the table still has that field; otherwise the label
        // goes back to the field the table names its records by.
        if (!(focusedFieldIsSet_ && names.contains(remembered)))
            recordHeader_ = database_ ? database_->humanKeyForTable(table) : QString();
        focusedField_->setCurrentText(recordHeader_);
        relistRecordBar();
    }
    // Shows the same record once more so that its values are read again; when none is shown the
    // form stays without one.
    formShowRecord(shownRecord());
    if (container_)
        container_->reloadDataPanel();
}

void DVFormDataController::refresh()
{
    const KTDict f = form();
    // The controls are built again only when the form or its table's design changed since they
    // were built: thousands of them built again at every showing of the tab held the window.
    // Kept, they keep what is being typed into them (the record is read again around it).
    if (!formView_->isBuiltFrom(f))
        formSetDictionary(f);
    contentName_ = f.string(QStringLiteral("Content Table"));
    // Before reloadData(), because the listing takes its condition from the filter bar.
    if (filterIsOpen())
        queryView_->refresh();
    reloadData();
}

void DVFormDataController::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind == QLatin1String("Tables")) {
        // Compared with the remembered name, since contentTable() reads the design and may already
        // answer the new one.
        if (oldName == contentName_) {
            contentName_ = newName;
            // Forces a full read: the remembered listing describes the table under its old name.
            listing_.valid = false;
            reloadData();
        }
    } else if (kind == QLatin1String("Queries")) {
        queryView_->itemDidRename(kind, oldName, newName);
    } else if (kind == QLatin1String("Forms")) {
        if (oldName == name_) {
            // Changed first, because form() finds the design by this name and would find nothing
            // under the old one.
            name_ = newName;
            if (!formView_->dictionary().isNull())
                formView_->dictionary().setName(newName);
            if (container_)
                container_->refreshExternalReferences();
        }
    }
}

void DVFormDataController::validateButtons()
{
    const bool enabled = hasContentTable();
    for (QWidget* b : buttons())
        b->setEnabled(enabled);
}

// ---- Record bar visibility -----------------------------------------------------------------------------------

void DVFormDataController::setRecordBarVisible(bool visible)
{
    open_ = visible;
    // Lowered before the layout, which returns at once while a slide is marked as running. The new
    // generation number below makes the pending timer of such a slide do nothing.
    animating_ = false;
    ++slideGeneration_;
    layoutBody();
    layoutStrip();
    // The picture shows what a click would do, so an open bar gets the closing image. If the image
    // isn't found the button keeps the face it has.
    const QPixmap image = KTImage::named(visible ? QStringLiteral("SB2_RecordBarClose") : QStringLiteral("SB2_RecordBarOpen"));
    if (!image.isNull())
        recordBarButton_->setIcon(image);
}

void DVFormDataController::recordBarButton(QObject*)
{
    const int w = RecordBarWidth;
    const int width = body_->width();
    const int height = body_->height();
    const int stripHeight = strip_->height() - 2;
    // Set before the animation starts, so that a resize during the slide doesn't make layoutBody()
    // jump to the end positions.
    animating_ = true;
    RNBlockAnimator::startBlock();
    if (open_) {
        RNViewAnimation::blockAnimator(recordBar_)->setGeometry(QRect(-w, 0, w, height));
        RNViewAnimation::blockAnimator(focusedField_)->setGeometry(QRect(-1 - w, 1, w + 1, stripHeight));
        RNViewAnimation::blockAnimator(viewScroll_)->setGeometry(QRect(0, 0, width, height));
    } else {
        RNViewAnimation::blockAnimator(recordBar_)->setGeometry(QRect(0, 0, w, height));
        RNViewAnimation::blockAnimator(focusedField_)->setGeometry(QRect(-1, 1, w + 1, stripHeight));
        RNViewAnimation::blockAnimator(viewScroll_)->setGeometry(QRect(w - 2, 0, std::max(0, width - w), height));
    }
    RNBlockAnimator::endBlock();
    // Flipped as soon as the slide is set up and not when it ends, so a second click during the
    // slide turns it round.
    open_ = !open_;
    if (RNBlockAnimator::isAnimating()) {
        // The slide runs on; a size the body took meanwhile is laid out when it has ended.
        const QSize sizeBefore = body_->size();
        const int slide = ++slideGeneration_;
        // The check comes 0.05 seconds after the planned end, to let the slide finish. If a second
        // click starts slide 2 meanwhile, the timer of slide 1 finds that 1 is no longer the
        // current number and leaves the flag to the later timer.
        RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.05, this, [this, slide, sizeBefore] {
            if (slide != slideGeneration_)
                return;
            animating_ = false;
            // The slide's end positions were worked out from the old size, so they are wrong only
            // if the body was resized on the way.
            if (body_->size() != sizeBefore) {
                layoutBody();
                layoutStrip();
            }
        });
    } else {
        animating_ = false;
    }
    const QPixmap image = KTImage::named(open_ ? QStringLiteral("SB2_RecordBarClose") : QStringLiteral("SB2_RecordBarOpen"));
    if (!image.isNull())
        recordBarButton_->setIcon(image);
}

// ---- Counterparts ------------------------------------------------------------------------------------------------

void DVFormDataController::switchToFormDesignCounterpart()
{
    if (KTDocumentServices* doc = document())
        doc->switchToFormDesignView(name_);
}

void DVFormDataController::switchToTableDesignCounterpart()
{
    if (KTDocumentServices* doc = document())
        doc->switchToTableDesignView(contentTable());
}

void DVFormDataController::switchToTableDataCounterpart()
{
    if (KTDocumentServices* doc = document())
        doc->switchToTableEditView(contentTable());
}

// ---- Sheets --------------------------------------------------------------------------------------------------------

void DVFormDataController::beginSheet(const QString& message, const QString& informative, const QStringList& buttons,
                                      const std::function<void(int)>& end)
{
    // With a responder the answer arrives before this method returns; with a real sheet it arrives
    // later. Callers must put all that depends on the answer into the end function.
    if (sheetResponder()) {
        const int code = sheetResponder()(message, buttons);
        if (end)
            end(code);
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, window_);
    alert->setInformativeText(informative);
    QList<QAbstractButton*> made;
    // The order of the texts fixes their roles: default, alternate, other. More than three texts
    // are cut off, because there are only three roles.
    const QMessageBox::ButtonRole roles[] = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    for (int i = 0; i < buttons.size() && i < 3; ++i)
        made << alert->addButton(buttons[i], roles[i]);
    alert->setDefaultButton(qobject_cast<QPushButton*>(made.value(0)));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    KTModalAlert::styleAlert(alert);
    // The sheet can outlive the view it was opened for, for example when its tab is closed; the
    // end function is then not called.
    QPointer<DVFormDataController> self(this);
    connect(alert, &QMessageBox::finished, alert, [alert, made, end, self] {
        const int index = int(made.indexOf(alert->clickedButton()));
        // The default button answers 1, the alternate 0, the other -1 (also a dismissed sheet).
        const int code = index == 0 ? 1 : index == 1 ? 0 : -1;
        // A sheet with a single button has just one outcome, so it answers 1 even when it was
        // dismissed without a click.
        if (self && end)
            end(made.size() == 1 ? 1 : code);
    });
    // Returns at once; the user's answer comes through the finished signal.
    alert->open();
}

void DVFormDataController::linkNotChanged(const QString& error)
{
    KTEnvironment::beep();
    // Trimming removes the space left at the end when there is no error text. The empty end
    // function is allowed, because beginSheet tests it before calling.
    beginSheet(QStringLiteral("The Link Could Not Be Changed"), QStringLiteral("Nothing was changed. %1").arg(error).trimmed(),
               {QStringLiteral("OK")}, {});
}

void DVFormDataController::tooManyRecords()
{
    KTEnvironment::beep();
    beginSheet(QStringLiteral("Too Many Records"), QStringLiteral("You can't add any more records to this subtable."),
               {QStringLiteral("OK")}, {});
    refresh();
}

// ---- Record editing ----------------------------------------------------------------------------------------------------

void DVFormDataController::addButton(QObject*)
{
    const QString table = contentTable();
    // The table name is written into the SQL text and can't be bound, so it must be a valid
    // identifier as well as a table the database has.
    if (!hasContentTable() || !DBDatabase::isValidIdentifier(table)) {
        KTEnvironment::beep();
        return;
    }
    if (!isNested() && !KTDocumentRights::mayWriteTable(database_, table, true))
        return;
    if (!isNested()) {
        // A NULL id leaves it to the database to assign one, which is then asked for.
        database_->executeQuery(QStringLiteral("INSERT INTO %1 (`id`) VALUES (NULL)").arg(DBDatabase::quoteIdentifier(table)));
        if (!database_->lastSucceeded()) {
            beginSheet(QStringLiteral("The record was not added."), database_->lastFailureText(), {QStringLiteral("OK")}, {});
            return;
        }
        // Taken straight after the insert, before another insert could replace it.
        const QString id = QString::number(database_->lastInsertRowId());
        setChanged();
        refresh();
        // Only after the refresh, since the new record has no row in the bar until the list has
        // been read again.
        selectRecordOrLast(id);
        refreshValueOfTextField();
        return;
    }
    if (!parent_) {
        KTEnvironment::beep();
        return;
    }
    // The row is made and linked in one step: a link the relationship refuses leaves no row.
    QString id;
    QString error;
    // The call goes to the parent view, which does the work on its own database. On success the
    // new record's id comes back in id; Refused and Failed leave this view's id list untouched.
    switch (parent_->childAddNewRecord(this, relationship_, parentRowid_, isBackwards_, &id, &error)) {
    case DVFormDataLinks::Result::Refused:
        tooManyRecords();
        return;
    case DVFormDataLinks::Result::Failed:
        linkNotChanged(error);
        return;
    case DVFormDataLinks::Result::Linked:
        break;
    }
    // Before the refresh, because a nested view lists only what inString_ names and would
    // otherwise leave out the record just made.
    inString_ = DVFormDataQuery::appendId(inString_, id);
    setChanged();
    refresh();
    selectRecordOrLast(id);
    refreshValueOfTextField();
}

DVFormDataLinks::Result DVFormDataController::childAddNewRecord(DVFormDataController*, const KTDict& relationship,
                                                                const QString& parentRowid, bool backwards, QString* newId,
                                                                QString* error)
{
    return DVFormDataLinks::addNewRecord(database_, relationship, backwards, parentRowid, newId, error);
}

void DVFormDataController::deleteButton(QObject*)
{
    // Nothing selected means nothing to delete, and no question is asked.
    if (recordBar_->selectedRow() < 0)
        return;
    // What was typed into the record and not yet written goes into it before it goes.
    formView_->commitEditing();
    // The record is the one selected when the user asks; the answer acts on it.
    const QString id = selectedRecordId();
    QPointer<DVFormDataController> self(this);
    if (isNested()) {
        beginSheet(QStringLiteral("What do you want to delete?"),
                   QStringLiteral("Do you want to delete this record from just the relationship or permanently from the "
                                  "database?"),
                   {QStringLiteral("Remove from Relationship"), QStringLiteral("Delete from Database"), QStringLiteral("Cancel")},
                   [self, id](int code) {
                       if (self)
                           self->removeRecordEnded(code, id);
                   });
        return;
    }
    // When the setting is off the record is deleted without a question, by way of the same code
    // that a confirmed sheet uses.
    if (KTSettings::standard().boolValue(QStringLiteral("DVPromptWhenDelete"))) {
        beginSheet(QStringLiteral("Are you sure you want to delete this row?"), QStringLiteral("This action cannot be undone."),
                   {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}, [self, id](int code) {
                       if (self)
                           self->deleteRecordEnded(code, id);
                   });
        return;
    }
    deleteRecordEnded(1, id);
}

// Takes the record selected at the time of this call; deleteButton() passes on the id it noted
// before asking.
void DVFormDataController::d1(int returnCode) { deleteRecordEnded(returnCode, selectedRecordId()); }

void DVFormDataController::deleteRecordEnded(int returnCode, const QString& id)
{
    if (returnCode != 1 || id.isEmpty())
        return;
    // Looked up while the record is still listed, for removing its row after the deletion.
    const int row = recordBar_->rowOfId(id.toLongLong());
    if (!database_->deleteFromTable(contentTable(), id)) {
        // A refusal without a failed statement ends here with no sheet, as there is no failure
        // text to show.
        if (!database_->lastSucceeded())
            beginSheet(QStringLiteral("The record was not deleted."), database_->lastFailureText(), {QStringLiteral("OK")},
                       {});
        return;
    }
    setChanged();
    recordBar_->removeRowAt(row);
    refresh();
    // After the refresh and not before it, because the refresh shows the form's current record
    // again.
    formSetToNA();
}

void DVFormDataController::removeButtonDidEnd(int returnCode) { removeRecordEnded(returnCode, selectedRecordId()); }

void DVFormDataController::removeRecordEnded(int returnCode, const QString& id)
{
    // The codes follow the order of the sheet's buttons: 1 removes only the link, 0 deletes the
    // record from the database, and -1 is Cancel or a dismissed sheet.
    if (returnCode == -1 || id.isEmpty())
        return;
    // An empty list has nothing to remove: say so before anything changes.
    if (DVFormDataQuery::idListIsEmpty(inString_)) {
        KTEnvironment::beep();
        return;
    }
    // The record leaves the list only once its link is gone: a change that failed (a list the
    // disk would not give) changed nothing, and says so.
    QString error;
    if (returnCode == 0) {
        // Deleted with its links: the record above no longer lists a record that is gone.
        if (DVFormDataLinks::deleteRecord(database_, relationship_, isBackwards_, id, parentRowid_, &error)
            != DVFormDataLinks::Result::Linked) {
            linkNotChanged(error);
            return;
        }
    } else if (!parent_
               || parent_->childUpdatedRemoved(this, relationship_, parentRowid_, id, isBackwards_, &error)
                      != DVFormDataLinks::Result::Linked) {
        linkNotChanged(error);
        return;
    }
    // Reached only when the database made the change. The list must lose the id before the
    // refresh, or the record would be asked for again.
    inString_ = DVFormDataQuery::removeId(inString_, id);
    setChanged();
    refresh();
    formSetToNA();
}

void DVFormDataController::insertButton(QObject* sender)
{
    if (!isNested()) {
        // A top-level view links nothing: it adds a record instead.
        addButton(sender);
        return;
    }
    if (!hasContentTable()) {
        KTEnvironment::beep();
        return;
    }
    if (pickResponder()) {
        const QString id = pickResponder()(this);
        // A null string means the choice was cancelled. An empty one that isn't null goes on and
        // is answered with a beep in insertButtonSheetEnded().
        if (!id.isNull())
            insertButtonSheetEnded(id);
        return;
    }
    auto* picker = new LinkPicker(this, window_);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The picker doesn't block, so this view may be gone by the time a record is accepted.
    QPointer<DVFormDataController> self(this);
    connect(picker, &QDialog::accepted, picker, [picker, self] {
        const QString id = picker->chosenId();
        if (self && !id.isEmpty())
            self->insertButtonSheetEnded(id);
    });
    picker->open();
}

void DVFormDataController::insertButtonSheetEnded(const QString& chosen)
{
    if (!isNested() || !parent_)
        return;
    QString error;
    // Asked before the chosen id is looked at, so a full relationship is reported whatever was
    // picked. Linked here only means that there is room; nothing has been linked yet.
    switch (DVFormDataLinks::roomForMore(database_, relationship_, isBackwards_, parentRowid_, &error)) {
    case DVFormDataLinks::Result::Refused:
        tooManyRecords();
        return;
    case DVFormDataLinks::Result::Failed:
        linkNotChanged(error);
        return;
    case DVFormDataLinks::Result::Linked:
        break;
    }
    // The texts that stand for null count as no choice.
    const QString id = (chosen == QLatin1String("<null>") || chosen == QLatin1String("(null)")) ? QString() : chosen;
    if (id.isEmpty()) {
        KTEnvironment::beep();
        return;
    }
    // Room for another record doesn't settle the matter: the link itself can still be refused or
    // fail, so the result is examined again.
    switch (parent_->childUpdated(this, relationship_, parentRowid_, id, isBackwards_, &error)) {
    case DVFormDataLinks::Result::Refused:
        // The relationship's kind refuses the link: the record is not listed as linked.
        tooManyRecords();
        return;
    case DVFormDataLinks::Result::Failed:
        linkNotChanged(error);
        return;
    case DVFormDataLinks::Result::Linked:
        break;
    }
    inString_ = DVFormDataQuery::appendId(inString_, id);
    setChanged();
    refresh();
    selectRecordOrLast(id);
}

void DVFormDataController::uninsertButton(QObject*)
{
    // Typed text goes into the record while it is still shown; after the removal the form is
    // emptied.
    formView_->commitEditing();
    const QString id = selectedRecordId();
    if (id.isEmpty() || DVFormDataQuery::idListIsEmpty(inString_)) {
        KTEnvironment::beep();
        return;
    }
    // Unlisted only once the link is gone.
    QString error;
    if (!parent_
        || parent_->childUpdatedRemoved(this, relationship_, parentRowid_, id, isBackwards_, &error)
               != DVFormDataLinks::Result::Linked) {
        linkNotChanged(error);
        return;
    }
    // From here on the order matters: the id leaves the list, the refresh reads by that list, and
    // the form is emptied last because the refresh shows its record again.
    inString_ = DVFormDataQuery::removeId(inString_, id);
    setChanged();
    refresh();
    formSetToNA();
}

DVFormDataLinks::Result DVFormDataController::childUpdated(DVFormDataController*, const KTDict& relationship,
                                                           const QString& parentRowid, const QString& addedIndex,
                                                           bool backwards, QString* error)
{
    // Called on the parent view by its nested view. The two ids change places on the way: the link
    // function wants the added record first and the parent's row second.
    return DVFormDataLinks::add(database_, relationship, backwards, addedIndex, parentRowid, error);
}

DVFormDataLinks::Result DVFormDataController::childUpdatedRemoved(DVFormDataController*, const KTDict& relationship,
                                                                  const QString& parentRowid,
                                                                  const QString& removedIndex, bool backwards,
                                                                  QString* error)
{
    // Here too the record's id goes before the parent's row id, the reverse of this method's own
    // parameters.
    return DVFormDataLinks::remove(database_, relationship, backwards, removedIndex, parentRowid, error);
}

// ---- Nested views ---------------------------------------------------------------------------------------------------

QString DVFormDataController::createFormForName(const QString& table)
{
    KTDocumentServices* doc = document();
    if (!doc)
        return {};
    // The first form in the document's order that shows this table is used, even if several do.
    // Only when there is none is a form generated, and its name is then taken to be the table's.
    for (const KTDict& f : doc->forms().dicts())
        if (f.string(QStringLiteral("Content Table")) == table)
            return f.string(QStringLiteral("Name"));
    if (DVTabControllerFactory::generateFormWithWindow(window_, table))
        return table;
    return {};
}

void DVFormDataController::beginRelEditWithParentRowId(const QString& parentRowid, const QString& table,
                                                       const QString& commaIndexes, const KTDict& relationship,
                                                       const QString& relname, bool isBackwards)
{
    const QString formName = createFormForName(table);
    // An empty name means that no form was found or could be made, and without a container there
    // is no tab to put a nested view into.
    if (formName.isEmpty() || !container_)
        return;
    // This view becomes the parent through which the nested one changes its links; the
    // comma-separated ids become the nested view's list of records.
    auto* nested = new DVFormDataController(formName, database_, window_, commaIndexes, nullptr, this, parentRowid,
                                            relationship, isBackwards);
    container_->addEditor(nested, relname);
}

// ---- The live form ---------------------------------------------------------------------------------------------------

QString DVFormDataController::shownRecord() const { return formView_ ? formView_->recordNumber() : QString(); }

bool DVFormDataController::formIsDisabled() const { return !formView_ || formView_->isFormEnabled(); }

void DVFormDataController::buildFormView()
{
    formView_ = new FEView;
    formView_->setObjectName(QStringLiteral("formView"));
    formView_->setDatabase(database_);
    formView_->setFormController(this);
    connect(formView_, &FEView::readFailureDidChange, this, &DVFormDataController::updateReadFailure);
    // The scroll area takes ownership of the form view, which was made without a parent.
    viewScroll_->setWidget(formView_);
}

void DVFormDataController::formSetDictionary(const KTDict& f)
{
    formView_->setDictionary(f);
}

void DVFormDataController::formShowRecord(const QString& id)
{
    // The form may keep its old record when the new one can't be read, so a caller that needs to
    // know compares shownRecord() with the id afterwards.
    formView_->setRecordNumber(id);
}

void DVFormDataController::formSetToNA()
{
    formView_->setToNA();
}

void DVFormDataController::startDataPanelEditing(const QString& table, const QString& column, const QString& rowid,
                                                 KTDatabase* database, QObject* delegate)
{
    if (container_)
        container_->dataPanel()->startEditingForTable(table, column, rowid, database, delegate);
}

void DVFormDataController::completeDataPanel()
{
    if (container_)
        container_->dataPanel()->complete();
}

void DVFormDataController::deselectRecordBar()
{
    // Without this, a count still running would select the first record as soon as it found one
    // and fill the form again.
    firstRecordWanted_ = false;
    recordBar_->deselectAll();
    // The row number goes with the record: it named a row that is gone or not shown now.
    refreshValueOfTextField();
}
