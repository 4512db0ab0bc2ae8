#include "design/DVTableDesignView.h"
#include "core/data/KTTableName.h"

#include <utility>
#include <algorithm>

#include "core/data/KTDocumentRights.h"
#include "core/data/KTTableGate.h"
#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTRelationshipAudit.h"
#include "design/DVTableOptionsPane.h"
#include "design/FieldDesign.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTImage.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/DVAttributesView.h"
#include "shell/window/DVStandardToolbarItems.h"
#include "shell/window/RNToolbarItemGroup.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/DVWash.h"
#include "toolkit/controls/WhiteAddButton.h"
#include "toolkit/controls/WhiteRemoveButton.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QHash>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUndoStack>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcDesign, "kelto.design", QtWarningMsg)

using namespace FieldDesign;

namespace {

const QString kFields = QStringLiteral("Fields");
const QString kBackup = QStringLiteral("^Kelto__Design__Backup^");
const QString kTableDesign = QStringLiteral("Table Design");
const QString kColumnName = QStringLiteral("Name");
const QString kColumnType = QStringLiteral("Type");
const QString kAskForFormSetting = QStringLiteral("DVAskForFormAlertSupress");
constexpr int kPanelHeight = 64;
constexpr int kBottomBar = 22;

DVTableDesignView::Responder& responder()
{
    static DVTableDesignView::Responder r;
    return r;
}

QString quoted(const QString& name)
{
    return KTDatabase::quoteIdentifier(name);
}

}  // namespace

// ---- The grid's model: columns "Name" and "Type" over the designer's working rows ----------

class DVTableDesignModel : public QAbstractTableModel {
public:
    explicit DVTableDesignModel(DVTableDesignView* designer)
        : QAbstractTableModel(designer)
        , designer_(designer)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : designer_->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    static QString columnId(int column) { return column == 0 ? kColumnName : kColumnType; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return columnId(section);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QVariant value = designer_->objectValue(columnId(index.column()), index.row());
        const bool isId = designer_->schema().dictAt(index.row()).string(kName) == kIdName;
        if (role == Qt::ForegroundRole && isId && index.column() == 0)
            return QColor(Qt::gray);
        if (index.column() == 1) {
            if (role == Qt::DisplayRole)
                return value.isValid() ? numberToType(value.toInt()) : QString();
            if (role == Qt::EditRole)
                return value;
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return value;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (designer_->shouldEditTableColumn(columnId(index.column()), index.row()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        designer_->setObjectValue(value, columnId(index.column()), index.row());
        return true;
    }
    void reset()
    {
        beginResetModel();
        rows_ = designer_->numberOfRowsInTableView();
        endResetModel();
    }
    // Values changed: a reset only when the number of rows changed (a reset would take the
    // editor away from under the cell being committed).
    void reload()
    {
        if (rows_ != designer_->numberOfRowsInTableView()) {
            reset();
            return;
        }
        if (rows_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, 1));
    }

private:
    DVTableDesignView* designer_;
    int rows_ = 0;
};

namespace {

// The "Type" column's pop-up: the thirteen types, "Primary Key" disabled; the choice is the
// type's number.
class TypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() != 1)
            return QStyledItemDelegate::createEditor(parent, {}, index);
        auto* menu = new QComboBox(parent);
        menu->setFrame(false);
        menu->addItems(typeNames());
        if (auto* model = qobject_cast<QStandardItemModel*>(menu->model()))
            model->item(0)->setEnabled(false);  // "Primary Key" cannot be chosen
        connect(menu, &QComboBox::activated, menu, [this, menu] {
            auto* self = const_cast<TypeDelegate*>(this);
            emit self->commitData(menu);
            emit self->closeEditor(menu);
        });
        // A pop-up: its menu opens with it, so one click chooses a type.
        QTimer::singleShot(0, menu, [menu] {
            if (menu->isVisible())
                menu->showPopup();
        });
        return menu;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* menu = qobject_cast<QComboBox*>(editor)) {
            const QVariant v = index.data(Qt::EditRole);
            menu->setCurrentIndex(v.isValid() ? v.toInt() : 1);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* menu = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, menu->currentIndex(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The user's row selection is refused while a block animation runs, so that the options pane is
// never swapped in the middle of one; the designer's own selections (after adding a row, undo)
// always go through.
class GuardedSelection : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;
    void select(const QItemSelection& selection, SelectionFlags flags) override
    {
        if (refused())
            return;
        QItemSelectionModel::select(selection, flags);
    }
    void select(const QModelIndex& index, SelectionFlags flags) override
    {
        if (refused())
            return;
        QItemSelectionModel::select(index, flags);
    }
    // A click on a row while a block animation runs.
    static bool refused()
    {
        return RNBlockAnimator::isAnimating() && QApplication::mouseButtons() != Qt::NoButton;
    }
};

}  // namespace

// ---- Opening ----------------------------------------------------------------------------------

DVTableDesignView::DVTableDesignView(const QString& name, KTDatabase* database, QWidget* window,
                                     std::unique_ptr<DVTableDesignHost> host)
    : window_(window)
    , database_(database)
    , host_(std::move(host))
{
    undo_ = new QUndoStack(this);
    buildView();
    if (!name.isEmpty()) {
        name_ = name;
        pureName_ = name;
        afnOK_->setEnabled(false);
    } else {
        newTable_ = true;
        newForm_ = true;
    }
    optionsPane_->setEmpty(true);
    if (!name.isEmpty()) {
        loadFromDesign();
    } else {
        newInstance_ = true;
        schemaMapLeft_ = {kIdName};
        schemaMapRight_ = {QStringLiteral("")};
        setDrapeShown(true);
        QTimer::singleShot(200, this, [this] {
            if (!attsIsOut_ && newInstance_ && !cancelling_)
                showNameSheetButtonPressed();
        });
    }
    reloadGrid();
    optionsPane_->setDesigner(this);
    optionsPane_->setSchemaMapLeft(schemaMapLeft_);
}

DVTableDesignView::~DVTableDesignView()
{
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVTableDesignView::registerWithTabs(HostMaker hostFor)
{
    DVTabControllerFactory::registerMaker(
        QStringLiteral("DVTableDesignView"), [hostFor](const DVTabControllerRequest& r) -> QObject* {
            return new DVTableDesignView(r.name, r.database, r.window, hostFor ? hostFor(r) : nullptr);
        });
}

DVIdentifiedView* DVTableDesignView::view()
{
    return view_;
}

void DVTableDesignView::buildView()
{
    view_ = new DVIdentifiedView;
    view_->setIdentifier(kTableDesign);
    view_->setController(this);
    view_->setObjectName(QStringLiteral("TableDesignView"));
    view_->resize(700, 460);

    tableView_ = new RNEasyTableView(view_);
    tableView_->setObjectName(QStringLiteral("tableView"));
    model_ = new DVTableDesignModel(this);
    tableView_->setModel(model_);
    auto* oldSelection = tableView_->selectionModel();
    tableView_->setSelectionModel(new GuardedSelection(model_, tableView_));
    delete oldSelection;
    tableView_->setItemDelegate(new TypeDelegate(tableView_));
    tableView_->setDataSource(this);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::SelectedClicked);
    tableView_->verticalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->setColumnWidth(0, 240);
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // One click on a field's type opens its pop-up, selected row or not (the id's type is fixed).
    connect(tableView_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == 1 && index.row() > 0 && !tableView_->isEditing()
            && (index.flags() & Qt::ItemIsEditable))
            tableView_->edit(index);
    });

    optionsPane_ = new DVTableOptionsPane(view_);
    optionsPane_->setObjectName(QStringLiteral("optionsPane"));

    auto* add = new WhiteAddButton(view_);
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(QStringLiteral("Add Field"));
    connect(add, &QAbstractButton::clicked, this, [this] { addRowButtonPressed(static_cast<RNEasyTableView*>(nullptr)); });
    addButton_ = add;
    auto* remove = new WhiteRemoveButton(view_);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setToolTip(QStringLiteral("Remove Field"));
    connect(remove, &QAbstractButton::clicked, this, [this] { removeRowButtonPressed(static_cast<RNEasyTableView*>(nullptr)); });
    removeButton_ = remove;

    // While a commit was refused, the bottom bar says why: the design shown is not stored yet.
    refusalLine_ = new QLabel(view_);
    refusalLine_->setObjectName(QStringLiteral("refusalLine"));
    refusalLine_->setTextFormat(Qt::PlainText);
    refusalLine_->hide();

    drape_ = new DVWash(QRect(), QColor(255, 255, 255, 190), view_);
    drape_->setObjectName(QStringLiteral("drape"));
    drape_->hide();

    atts_ = new DVAttributesView(view_);
    atts_->setObjectName(QStringLiteral("atts"));
    auto* label = new QLabel(QStringLiteral("Table Name:"), atts_);
    label->move(14, 22);
    askForNameText_ = new QLineEdit(atts_);
    askForNameText_->setObjectName(QStringLiteral("askForNameText"));
    askForNameText_->setGeometry(104, 18, 260, 26);
    afnOK_ = new QPushButton(QStringLiteral("OK"), atts_);
    afnOK_->setObjectName(QStringLiteral("afnOK"));
    afnOK_->setGeometry(460, 18, 90, 28);
    afnOK_->setDefault(true);
    afncancel_ = new QPushButton(QStringLiteral("Cancel"), atts_);
    afncancel_->setObjectName(QStringLiteral("afncancel"));
    afncancel_->setGeometry(364 + 4, 18, 90, 28);
    connect(afnOK_, &QPushButton::clicked, this, [this] { askForNameSheetFinished(afnOK_); });
    connect(askForNameText_, &QLineEdit::returnPressed, this, [this] { askForNameSheetFinished(afnOK_); });
    // A name typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(askForNameText_, [this] {
        const QString typed = askForNameText_->text();
        if (!newInstance_ && typed == pureName_) {
            askForNameSheetFinished(afnOK_);
            return QString();
        }
        if (const auto [title, why] = nameRefusal(typed); !why.isEmpty())
            return QStringLiteral("\u201C%1\u201D is not taken as the table\u2019s name: %2").arg(typed, why);
        askForNameSheetFinished(afnOK_);
        return QString();
    }, this, [this] { return attsIsOut_; });
    connect(afncancel_, &QPushButton::clicked, this, [this] { askForNameSheetCancel(afncancel_); });
    askForNameText_->installEventFilter(this);  // Escape is the panel's Cancel

    view_->installEventFilter(this);
    layoutViews(false, false);
}

bool DVTableDesignView::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view on its way out still sends events, and is no view to compare.
    if (event->type() == QEvent::Resize && watched == view_)
        layoutViews(attsIsOut_, false);
    if (event->type() == QEvent::KeyPress && watched == askForNameText_ && attsIsOut_
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        askForNameSheetCancel(afncancel_);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DVTableDesignView::layoutViews(bool panelOut, bool animated)
{
    if (!view_)
        return;
    const int W = view_->width();
    const int H = view_->height();
    const int h = kPanelHeight;
    const int top = panelOut ? h : 0;
    const int paneW = DVTableOptionsPane::kWidth;
    const QRect grid(0, top, qMax(0, W - paneW), qMax(0, H - top - kBottomBar));
    const QRect pane(W - paneW, top, paneW, qMax(0, H - top - 1));
    const QRect panel(0, panelOut ? 0 : -h, W, h);
    drape_->setGeometry(0, 0, W, H);
    addButton_->setGeometry(4, H - kBottomBar + 1, 20, 20);
    removeButton_->setGeometry(28, H - kBottomBar + 1, 20, 20);
    refusalLine_->setGeometry(56, H - kBottomBar + 1, qMax(0, W - paneW - 60), 20);
    if (!animated) {
        tableView_->setGeometry(grid);
        optionsPane_->setGeometry(pane);
        atts_->setGeometry(panel);
        return;
    }
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.2);
    RNViewAnimation::blockAnimator(tableView_)->setGeometry(grid);
    RNViewAnimation::blockAnimator(optionsPane_)->setGeometry(pane);
    RNViewAnimation::blockAnimator(atts_)->setGeometry(panel);
    RNBlockAnimator::endBlock();
}

void DVTableDesignView::loadFromDesign()
{
    schema_ = KTList::make();
    schemaMapLeft_.clear();
    schemaMapRight_.clear();
    const KTList stored = database_ ? database_->tableDesign(pureName_).list(kFields) : KTList();
    const QStringList names = database_ ? database_->allNamesForTable(pureName_) : QStringList();
    for (int i = 0; i < names.size() && i < stored.count(); ++i) {
        schema_.append(stored.dictAt(i).deepCopy());
        schemaMapLeft_ << names.at(i);
        schemaMapRight_ << names.at(i);
    }
    newInstance_ = false;
    if (optionsPane_)
        optionsPane_->setSchemaMapLeft(schemaMapLeft_);
}

void DVTableDesignView::reloadGrid()
{
    const int selected = selectedRow();
    model_->reload();
    if (selected >= 0 && selected < numberOfRowsInTableView() && selectedRow() != selected)
        tableView_->selectRow(selected);
    emit schemaChanged();
}

void DVTableDesignView::setDrapeShown(bool shown)
{
    drape_->setVisible(shown);
    if (shown) {
        drape_->raise();
        atts_->raise();
    }
}

// ---- Grid ---------------------------------------------------------------------------------

int DVTableDesignView::numberOfRowsInTableView() const
{
    return schema_.count();
}

QVariant DVTableDesignView::objectValue(const QString& column, int row) const
{
    const KTDict field = schema_.dictAt(row);
    if (field.isNull())
        return {};
    if (field.string(kName) == kIdName)
        return column == kColumnName ? QVariant(kIdName) : column == kColumnType ? QVariant(0) : QVariant();
    if (column == kColumnName)
        return field.string(kName);
    if (column == kColumnType) {
        const int number = typeToNumber(field.string(kType));
        return number >= 0 ? QVariant(number) : QVariant();
    }
    return {};
}

int DVTableDesignView::selectedRow() const
{
    return tableView_ ? tableView_->selectedRow() : -1;
}

void DVTableDesignView::selectRow(int row)
{
    if (row < 0 || row >= numberOfRowsInTableView())
        tableView_->clearSelection();
    else
        tableView_->selectRow(row);
    tableViewSelectionDidChange();
}

void DVTableDesignView::tableViewSelectionDidChange()
{
    const int row = selectedRow();
    if (row < 0 || row >= schema_.count())
        optionsPane_->setEmpty(true);
    else
        optionsPane_->setDictionary(schema_.dictAt(row), row);
    revalidateToolbar();
}

QString DVTableDesignView::storedColumnOfRow(int row) const
{
    const int at = int(schemaMapLeft_.indexOf(schema_.dictAt(row).string(kName)));
    return at >= 0 && at < schemaMapRight_.size() ? schemaMapRight_.at(at) : QString();
}

void DVTableDesignView::setObjectValue(const QVariant& value, const QString& column, int row)
{
    KTDict field = schema_.dictAt(row);
    if (field.isNull())
        return;
    if (field.string(kName) == kIdName) {
        KTEnvironment::beep();
        alert(QStringLiteral("You cannot edit the id field"),
              QStringLiteral("The id is a special field that cannot be renamed or retyped. Please see the Kelto "
                             "documentation on the id field for more infomation"));
        return;
    }
    if (column == kColumnType) {
        if (!value.isValid() || value.isNull()) {
            aboutToChangeSchema();
            field.set(kType, QStringLiteral(""));
        } else {
            changeType(row, numberToType(value.toInt()));
            return;
        }
    } else if (column == kColumnName) {
        const QString text = value.toString();
        if (text.isEmpty()) {
            aboutToChangeSchema();
            field.set(kName, QStringLiteral(""));
        } else {
            renameField(row, text);
            return;
        }
    } else {
        return;
    }
    reloadGrid();
    tableViewSelectionDidChange();
}

void DVTableDesignView::changeType(int row, const QString& newType)
{
    KTDict field = schema_.dictAt(row);
    if (newType.isNull() || newType == QLatin1String("Primary Key")) {
        KTEnvironment::beep();
        return;
    }
    const QString oldType = field.string(kType);
    const QString stored = storedColumnOfRow(row);
    bool clear = false;
    if (!stored.isEmpty() && (newType == QLatin1String("Relationship") || isMediaType(oldType))) {
        KTEnvironment::beep();
        const QString answer = askModal(QStringLiteral("Changing the datatype will DELETE all data in the column."),
                                        QStringLiteral("Are you sure you want to delete all data in the column?"),
                                        {QStringLiteral("Cancel"), QStringLiteral("Change Datatype")});
        if (answer != QLatin1String("Change Datatype"))
            return;
        clear = true;
    } else if (!stored.isEmpty() && (oldType == QLatin1String("Relationship") || isMediaType(newType))) {
        const QString answer = askModal(QStringLiteral("This action is non-reversible."),
                                        QStringLiteral("You will not be able to change the datatype back."),
                                        {QStringLiteral("Change"), QStringLiteral("Don't Change")});
        if (answer != QLatin1String("Change"))
            return;
    }
    if (!clear && !confirmNumberConversion(row, newType))
        return;
    aboutToChangeSchema();
    if (clear && !oldColumnsToClear_.contains(stored))
        oldColumnsToClear_ << stored;
    field.set(kType, newType);
    reloadGrid();
    optionsPane_->typeFieldDynamic();
    tableViewSelectionDidChange();
}

bool DVTableDesignView::needsNumberConversion(const QString& stored, const QString& newType) const
{
    return database_ && !stored.isEmpty() && newType == QLatin1String("Number")
        && database_->typeForTable(pureName_, stored) != QLatin1String("Number")
        && !oldColumnsToClear_.contains(stored);
}

bool DVTableDesignView::confirmNumberConversion(int row, const QString& newType)
{
    const QString stored = storedColumnOfRow(row);
    if (!needsNumberConversion(stored, newType))
        return true;
    // One aggregate query over the column; a column it cannot count is asked about as if
    // nothing were lost, and the commit counts again.
    const qint64 lost = database_->valuesNotConvertingToNumber(pureName_, stored);
    if (lost <= 0) {
        agreedLosses_.insert(stored, 0);
        return true;
    }
    if (!askNumberConversion(schema_.dictAt(row).string(kName), lost, -1))
        return false;
    agreedLosses_.insert(stored, lost);
    return true;
}

bool DVTableDesignView::askNumberConversion(const QString& field, qint64 lost, qint64 agreed)
{
    KTEnvironment::beep();
    const QString title = lost == 1
        ? QStringLiteral("1 value of the field \u201C%1\u201D cannot be converted to Number and will be emptied.").arg(field)
        : QStringLiteral("%1 values of the field \u201C%2\u201D cannot be converted to Number and will be emptied.")
              .arg(QLocale().toString(lost), field);
    QString text = QStringLiteral("Are you sure you want to change the datatype? Only the values that are numbers are kept.");
    if (agreed >= 0)
        text = QStringLiteral("Rows changed since you were asked about %1. ").arg(QLocale().toString(agreed)) + text;
    const QString answer = askModal(title, text, {QStringLiteral("Cancel"), QStringLiteral("Change Datatype")});
    return answer == QLatin1String("Change Datatype");
}

void DVTableDesignView::renameField(int row, const QString& newName)
{
    KTDict field = schema_.dictAt(row);
    if (!isSuitableFieldName(newName)) {
        KTEnvironment::beep();
        alert(QStringLiteral("Unsuitable Characters"),
              QStringLiteral("Field names may only contain letters, numbers, spaces, underscores and hyphens. Empty "
                             "names will be ignored. Please choose another."));
        return;
    }
    const QString own = field.string(kName);
    if (newName != own) {
        for (const KTDict& other : schema_.dicts()) {
            if (other.string(kName).compare(newName, Qt::CaseInsensitive) == 0) {
                KTEnvironment::beep();
                alert(QStringLiteral("Name Already Exists"),
                      QStringLiteral("This name is already in use by another field. Please choose another."));
                return;
            }
        }
    }
    aboutToChangeSchema();
    // The row's entry of the name map is found by the former name (an emptied name keeps its
    // former entry, so the row's own position is the fallback).
    int at = own.isEmpty() ? -1 : int(schemaMapLeft_.indexOf(own));
    if (at < 0)
        at = row;
    field.set(kName, newName);
    if (at < schemaMapLeft_.size())
        schemaMapLeft_[at] = newName;
    optionsPane_->setSchemaMapLeft(schemaMapLeft_);
    reloadGrid();
    tableViewSelectionDidChange();
}

void DVTableDesignView::addRowButtonPressed(RNEasyTableView* sender)
{
    if (newInstance_)
        return;
    // Return in a cell being edited: the cell's value is committed by a queued call; the row is
    // added after it, so that the typed name is kept.
    if (sender && sender->isEditing()) {
        QMetaObject::invokeMethod(this, [this] { addRowButtonPressed(static_cast<RNEasyTableView*>(nullptr)); },
                                  Qt::QueuedConnection);
        return;
    }
    aboutToChangeSchema();
    schema_.append(newField());
    schemaMapLeft_ << QStringLiteral("");
    schemaMapRight_ << QStringLiteral("");
    optionsPane_->setSchemaMapLeft(schemaMapLeft_);
    model_->reset();
    emit schemaChanged();
    const int last = numberOfRowsInTableView() - 1;
    tableView_->clearSelection();
    tableView_->selectRow(last);
    tableViewSelectionDidChange();
    const QModelIndex nameCell = model_->index(last, 0);
    tableView_->setCurrentIndex(nameCell);
    // The name is edited once the click or key that asked for the row is done with (a toolbar
    // click would otherwise take the focus, and the editor with it).
    QPointer<RNEasyTableView> grid(tableView_);
    QPersistentModelIndex cell(nameCell);
    QTimer::singleShot(0, tableView_, [grid, cell] {
        if (!grid || !cell.isValid() || !grid->isVisible())
            return;
        grid->setFocus();
        const bool allowed = grid->allowsSelectingOne();
        grid->setAllowsSelectingOne(true);
        grid->edit(cell);
        grid->setAllowsSelectingOne(allowed);
    });
}

void DVTableDesignView::addRowToolbarButtonPressed(QObject*)
{
    tableView_->setAllowsSelectingOne(true);
    addRowButtonPressed(static_cast<RNEasyTableView*>(nullptr));
    tableView_->setAllowsSelectingOne(false);
}

void DVTableDesignView::removeRowButtonPressed(RNEasyTableView*)
{
    const int row = selectedRow();
    if (row < 0 || row >= schema_.count())
        return;
    if (schema_.dictAt(row).string(kName) == kIdName) {
        KTEnvironment::beep();
        alert(QStringLiteral("You cannot delete the id field"),
              QStringLiteral("The id is a special field that cannot be deleted. Please see the Kelto documentation on "
                             "the id field for more infomation."));
        return;
    }
    QPointer<DVTableDesignView> self(this);
    ask(QStringLiteral("Are you sure you want to delete the field and all its data?"),
        QStringLiteral("All the data in that field will be deleted. This action is not undoable."),
        {QStringLiteral("Delete"), QStringLiteral("Cancel")}, false, [self, row](const QString& answer) {
            if (self && answer == QLatin1String("Delete") && self->selectedRow() == row)
                self->removeSelectedRow();
        });
}

void DVTableDesignView::removeSelectedRow()
{
    const int row = selectedRow();
    if (row <= 0 || row >= schema_.count())
        return;
    if (QWidget* editor = tableView_->indexWidget(tableView_->currentIndex()))
        Q_UNUSED(editor);
    tableView_->closePersistentEditor(tableView_->currentIndex());
    // The row's map entries are found by its current name (an emptied name by its position).
    const QString current = schema_.dictAt(row).string(kName);
    int at = current.isEmpty() ? row : int(schemaMapLeft_.indexOf(current));
    if (at < 0)
        at = row;
    schema_.removeAt(row);
    if (at < schemaMapLeft_.size())
        schemaMapLeft_.removeAt(at);
    if (at < schemaMapRight_.size())
        schemaMapRight_.removeAt(at);
    optionsPane_->setSchemaMapLeft(schemaMapLeft_);
    model_->reset();
    emit schemaChanged();
    tableView_->clearSelection();
    tableViewSelectionDidChange();
}

void DVTableDesignView::setHumanKey(int row)
{
    FieldDesign::setHumanKey(schema_, row);
}

// ---- Undo ---------------------------------------------------------------------------------

namespace {

// One undoable step of the working state: the snapshot before it, and the state it led to,
// taken when it is undone (so that it can be redone).
class SchemaSnapshotCommand : public QUndoCommand {
public:
    SchemaSnapshotCommand(DVTableDesignView* designer, QByteArray before)
        : designer_(designer)
        , before_(std::move(before))
    {
    }
    void undo() override
    {
        if (!designer_)
            return;
        after_ = designer_->snapshotData();
        designer_->setSchemasAndStuff(before_);
    }
    void redo() override
    {
        if (first_) {
            first_ = false;
            return;
        }
        if (designer_ && !after_.isEmpty())
            designer_->setSchemasAndStuff(after_);
    }

private:
    QPointer<DVTableDesignView> designer_;
    QByteArray before_;
    QByteArray after_;
    bool first_ = true;
};

}  // namespace

QByteArray DVTableDesignView::snapshotData() const
{
    KTDict snapshot = KTDict::make();
    snapshot.set(QStringLiteral("schema"), schema_.deepCopy());
    snapshot.set(QStringLiteral("schemaMapLeft"), KTList::fromStrings(schemaMapLeft_));
    snapshot.set(QStringLiteral("schemaMapRight"), KTList::fromStrings(schemaMapRight_));
    snapshot.set(QStringLiteral("oldColumnsToClear"), KTList::fromStrings(oldColumnsToClear_));
    snapshot.set(QStringLiteral("selectedRow"), selectedRow());
    return FDControlArchiver::archiveControl(QVariant(snapshot));
}

void DVTableDesignView::aboutToChangeSchema()
{
    undo_->push(new SchemaSnapshotCommand(this, snapshotData()));
}

void DVTableDesignView::setSchemasAndStuff(const QByteArray& data)
{
    const QVariant decoded = FDControlArchiver::unarchiveControl(data);
    KTDict snapshot = decoded.value<KTDict>();
    if (snapshot.isNull())
        snapshot = KTDict::fromVariantMap(decoded.toMap());
    if (snapshot.isNull())
        return;
    const QVariant schema = snapshot.value(QStringLiteral("schema"));
    const QVariant left = snapshot.value(QStringLiteral("schemaMapLeft"));
    const QVariant right = snapshot.value(QStringLiteral("schemaMapRight"));
    if (!schema.isValid() || !left.isValid() || !right.isValid())
        return;
    auto strings = [](const QVariant& v) {
        return v.canConvert<KTList>() && !v.value<KTList>().isNull() ? v.value<KTList>().toStringList()
                                                                       : v.toStringList();
    };
    KTList list = schema.value<KTList>();
    schema_ = list.isNull() ? KTList::fromVariantList(schema.toList()) : list.deepCopy();
    schemaMapLeft_ = strings(left);
    schemaMapRight_ = strings(right);
    oldColumnsToClear_ = strings(snapshot.value(QStringLiteral("oldColumnsToClear")));
    optionsPane_->setSchemaMapLeft(schemaMapLeft_);
    model_->reset();
    emit schemaChanged();
    selectRow(snapshot.intValue(QStringLiteral("selectedRow")));
}

// ---- Commit -------------------------------------------------------------------------------

bool DVTableDesignView::commitTable()
{
    // Once the table's data or form view took over, this designer never writes again.
    if (dontCommit_ || !database_)
        return true;
    if (pureName_.isEmpty())
        return false;
    // A default still being typed is read first, as leaving its box reads it.
    if (optionsPane_)
        optionsPane_->takeTypedDefault();
    if (!commitWorkingState())
        return false;
    if (!refusal_.isEmpty()) {
        refusal_.clear();
        refusalLine_->hide();
    }
    return true;
}

void DVTableDesignView::refuse(const QString& title, const QString& why)
{
    // One leaving of the tab may clean it up more than once: the same refusal is said once, until
    // the designer is shown again.
    const bool said = refusalSaid_ && why == refusal_;
    refusalSaid_ = true;
    showRefusal(why);
    if (said)
        return;
    alert(title, QStringLiteral("%1 The design as you typed it stays in the designer; leaving the designer or "
                                "saving the document tries again.")
                     .arg(why));
}

void DVTableDesignView::showRefusal(const QString& why)
{
    refusal_ = why;
    refusalLine_->setText(QStringLiteral("Not stored yet: %1").arg(why));
    refusalLine_->setToolTip(why);
    refusalLine_->show();
}

bool DVTableDesignView::commitWorkingState()
{

    // Unnamed rows are dropped with their columns and data.
    for (int i = schema_.count() - 1; i >= 0; --i) {
        if (schema_.dictAt(i).string(kName).isEmpty()) {
            qCDebug(lcDesign) << "dropping unnamed row" << i << schema_.dictAt(i).toVariantMap();
            schema_.removeAt(i);
            if (i < schemaMapLeft_.size())
                schemaMapLeft_.removeAt(i);
            if (i < schemaMapRight_.size())
                schemaMapRight_.removeAt(i);
        }
    }
    qCDebug(lcDesign) << "schemaMapLeft" << schemaMapLeft_ << "schemaMapRight" << schemaMapRight_;

    // Field renames, carried into relationship lines and saved queries once the table is stored.
    QList<QPair<QString, QString>> renames;
    for (int i = 0; i < schemaMapLeft_.size() && i < schemaMapRight_.size(); ++i) {
        const QString& now = schemaMapLeft_.at(i);
        const QString& before = schemaMapRight_.at(i);
        if (!now.isEmpty() && !before.isEmpty() && now != before)
            renames.append({before, now});
    }

    // Columns whose data is cleared count as new: nothing of them is copied.
    for (const QString& cleared : std::as_const(oldColumnsToClear_)) {
        if (cleared.isEmpty())
            continue;
        const int at = int(schemaMapRight_.indexOf(cleared));
        if (at >= 0 && at < schemaMapRight_.size())
            schemaMapRight_[at] = QStringLiteral("");
    }
    oldColumnsToClear_.clear();

    // Column definitions: "`name` TYPE DEFAULT 'value' ", separated by " ,". Each default is
    // read as its field reads a value (KTDatabase::storedDefault).
    const auto columnsSql = [this] {
        QString columns;
        for (int i = 0; i < schema_.count(); ++i) {
            const KTDict field = schema_.dictAt(i);
            columns += QStringLiteral("%1 %2 ").arg(quoted(field.string(kName)), sqlType(field.string(kType)));
            columns += KTDatabase::defaultClause(field);
            if (i < schema_.count() - 1)
                columns += QStringLiteral(" ,");
        }
        return columns;
    };
    // A default its field cannot take (text that is no number or date, a text none of the
    // choices is, typed before this check or brought by a stored document) is never written as
    // another value: the design waits, as typed, until it is mended.
    const auto defaultRefused = [this] {
        for (int i = 0; i < schema_.count(); ++i) {
            const KTDict field = schema_.dictAt(i);
            QString words;
            if (!KTDatabase::storedDefault(field, &words)) {
                refuse(QStringLiteral("The design was not stored"),
                       QStringLiteral("The default of \u201C%1\u201D cannot be kept: %2").arg(field.string(kName), words));
                return true;
            }
        }
        return false;
    };

    if (newTable_) {
        if (defaultRefused())
            return false;
        const QString create = QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(pureName_), columnsSql());
        qCDebug(lcDesign).noquote() << QStringLiteral("createFinalTableString = '%1'").arg(create);
        database_->executeQuery(create);
        if (!database_->lastSucceeded()) {
            refuse(QStringLiteral("The table could not be created"), database_->lastFailureText());
            return false;
        }
        newTable_ = false;
    } else {
        const KTDict stored = database_->tableDesign(pureName_);
        if (!stored.isNull() && stored.list(kFields) == schema_)
            return true;
        if (defaultRefused())
            return false;
        // The kept columns, each copied from its stored column; a column retyped to Number
        // keeps only its values that are numbers, a number or date retyped to text the text a
        // person read.
        for (;;) {
            QStringList target;
            QStringList source;
            QVariantList sourceBindings;
            QStringList conversions;
            for (int i = 0; i < schemaMapLeft_.size() && i < schemaMapRight_.size(); ++i) {
                const QString& from = schemaMapRight_.at(i);
                if (from.isEmpty())
                    continue;
                const QString type = schema_.dictAt(i).string(kType);
                target << quoted(schemaMapLeft_.at(i));
                QString copied;
                if (needsNumberConversion(from, type)) {
                    copied = KTDatabase::numberConversionSql(from);
                    conversions << from;
                } else if (KTDatabase::needsTextConversion(database_->typeForTable(pureName_, from), type)) {
                    copied = database_->textConversionSql(from, database_->fieldDesign(pureName_, from), &sourceBindings);
                }
                source << (copied.isNull() ? quoted(from) : copied);
            }
            QList<NumberConversion> moreLost;
            if (rebuildTable(columnsSql(), target, source, sourceBindings, conversions, &moreLost))
                break;
            if (moreLost.isEmpty())
                return false;
            // Rows came since the question (a run, another program): what a person agrees to is
            // what is done. Each such field is asked about again with the count found in the
            // write; Cancel keeps its stored type, and the rest of the design goes on.
            for (const NumberConversion& more : std::as_const(moreLost)) {
                const int at = int(schemaMapRight_.indexOf(more.column));
                if (at < 0 || at >= schema_.count())
                    return false;
                KTDict field = schema_.dictAt(at);
                if (askNumberConversion(field.string(kName), more.lost, agreedLosses_.value(more.column, 0))) {
                    agreedLosses_.insert(more.column, more.lost);
                } else {
                    field.set(kType, database_->typeForTable(pureName_, more.column));
                    agreedLosses_.remove(more.column);
                    reloadGrid();
                    optionsPane_->typeFieldDynamic();
                }
            }
            if (!stored.isNull() && stored.list(kFields) == schema_)
                return true;
        }
    }

    agreedLosses_.clear();
    // Store the design: the working records become the table's fields; its other keys stay.
    KTDict stored = database_->tableDesign(pureName_);
    KTDict record = KTDict::make();
    if (!stored.isNull())
        record.addEntries(stored);
    record.set(kFields, copyFields(schema_));
    record.set(kName, pureName_);
    database_->updateTableDesign(pureName_, record);
    // The renames of one commit are one mapping: fields that traded names (through a passing
    // name or not) are carried to the field that now holds their data.
    database_->renameFields(renames, pureName_);
    carryFieldRenamesIntoForms(renames);
    KTRelationshipAudit::untilSound(database_);

    // The SQL table's columns now carry the current names.
    schemaMapLeft_.clear();
    for (const KTDict& field : schema_.dicts())
        schemaMapLeft_ << field.string(kName);
    schemaMapRight_ = schemaMapLeft_;
    optionsPane_->setSchemaMapLeft(schemaMapLeft_);
    if (host_)
        host_->setChanged(true);
    reloadGrid();
    return true;
}

void DVTableDesignView::carryFieldRenamesIntoForms(const QList<QPair<QString, QString>>& renames)
{
    if (!host_ || renames.isEmpty())
        return;
    QHash<QString, QString> mapping;
    for (const auto& rename : renames)
        if (!mapping.contains(rename.first))
            mapping.insert(rename.first, rename.second);
    // The controls of the table's forms are bound to a field by its name ("Value Path" of the
    // control's info); each is looked up in the mapping once.
    const QString kValuePath = QStringLiteral("Value Path");
    for (const KTDict& form : host_->forms().dicts()) {
        if (form.string(QStringLiteral("Content Table")) != pureName_)
            continue;
        for (const KTDict& control : form.list(QStringLiteral("Controls")).dicts()) {
            KTDict info = control.dict(QStringLiteral("Info"));
            if (info.isNull() || !info.contains(kValuePath))
                continue;
            const auto found = mapping.constFind(info.string(kValuePath));
            if (found != mapping.constEnd())
                info.set(kValuePath, found.value());
        }
    }
}

bool DVTableDesignView::rebuildTable(const QString& columns, const QStringList& target, const QStringList& source,
                                     const QVariantList& sourceBindings, const QStringList& conversions,
                                     QList<NumberConversion>* moreLost)
{
    KTDatabase& db = *database_;
    // A changed design rebuilds the stored table through a temporary one: with the table's
    // Design right, every step of it may touch the two (whatever the login may read or write).
    if (!KTDocumentRights::check(db.document(), KTDocumentRights::Right::Design, QStringLiteral("Table"), pureName_)) {
        showRefusal(QStringLiteral("This login may not change the design of the table."));
        return false;
    }
    KTTableGate::Trusted rebuilding({pureName_, kBackup});
    // The id counter of the table, so that ids of deleted rows are never handed out again.
    QVariant counter;
    const DBCursorRef seq = db.executeQuery(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {pureName_});
    if (seq && seq->rowCount() > 0)
        counter = seq->rowAtIndex(0).stringAt(0).toLongLong();

    const QString savepoint = QStringLiteral("kelto_table_design");
    // A step that failed: what the savepoint holds is taken back, and the design stays pending.
    auto refuseChange = [this](const QString& error) {
        refuse(QStringLiteral("The table could not be changed"),
               QStringLiteral("The table, its rows and its design were kept as they were. %1").arg(error));
        return false;
    };
    // A counter that could not be read (the disk, a busy database, the login's rights) is not
    // taken for none: the rebuilt table would hand out the ids of deleted rows again, and the
    // links that still name them would name new rows. (A database without such counters has no
    // table to hold them: its statement fails as SQL, and there is nothing to keep.)
    if (!seq && db.lastFailure() != DBDatabase::Failure::Other)
        return refuseChange(db.lastFailureText());
    // Whether the savepoint begins the transaction (a run's held one is committed before it).
    const bool outermost = !db.inTransaction() || db.holdsTransaction();
    auto takeBack = [&] {
        const QString error = db.lastFailureText();
        db.executeQuery(QStringLiteral("ROLLBACK TO ") + savepoint);
        db.executeQuery(QStringLiteral("RELEASE ") + savepoint);
        // When SQLite still has the transaction the savepoint began open (a RELEASE refused
        // while the database is busy), it is ended here.
        if (outermost && db.inTransaction())
            db.rollback();
        return refuseChange(error);
    };
    db.executeQuery(QStringLiteral("SAVEPOINT ") + savepoint);
    if (!db.lastSucceeded())
        return refuseChange(db.lastFailureText());
    struct Step {
        QString sql;
        QVariantList bindings;
        const char* label;
    };
    QList<Step> steps;
    steps.append({QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(pureName_), quoted(kBackup)), {}, "renameTableQuery"});
    steps.append({QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(pureName_), columns), {}, "createFinalTableString"});
    steps.append({QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                      .arg(quoted(pureName_), target.join(QStringLiteral(", ")), source.join(QStringLiteral(", ")),
                           quoted(kBackup)),
                  sourceBindings, "insertIntoFinalTableString"});
    steps.append({QStringLiteral("DROP TABLE %1").arg(quoted(kBackup)), {}, "dropTempTableString"});
    if (counter.isValid()) {
        steps.append({QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"),
                      {counter, pureName_, counter}, nullptr});
        steps.append({QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS "
                                     "(SELECT 1 FROM sqlite_sequence WHERE name = ?)"),
                      {pureName_, counter, pureName_}, nullptr});
    }
    for (qsizetype s = 0; s < steps.size(); ++s) {
        const Step& step = steps.at(s);
        if (step.label)
            qCDebug(lcDesign).noquote() << QStringLiteral("%1 = '%2'").arg(QLatin1String(step.label), step.sql);
        if (step.bindings.isEmpty())
            db.executeQuery(step.sql);
        else
            db.executeQuery(step.sql, step.bindings);
        if (!db.lastSucceeded())
            return takeBack();
        if (s != 0 || conversions.isEmpty())
            continue;
        // The rename holds the write lock: the rows counted now are the rows converted, whatever
        // was added since the question.
        QList<NumberConversion> more;
        for (const QString& column : conversions) {
            const qint64 lost = db.valuesNotConvertingToNumber(kBackup, column);
            if (lost < 0)
                return takeBack();
            if (lost > agreedLosses_.value(column, 0))
                more.append({column, lost});
        }
        if (!more.isEmpty()) {
            db.executeQuery(QStringLiteral("ROLLBACK TO ") + savepoint);
            db.executeQuery(QStringLiteral("RELEASE ") + savepoint);
            if (outermost && db.inTransaction())
                db.rollback();
            if (moreLost)
                *moreLost = more;
            return false;
        }
    }
    db.executeQuery(QStringLiteral("RELEASE ") + savepoint);
    if (!db.lastSucceeded())
        return takeBack();
    return true;
}

// ---- Clean-up, refresh, renames elsewhere --------------------------------------------------

QString DVTableDesignView::untitledName(const QStringList& taken)
{
    for (int n = 1; n < 999999; ++n) {
        const QString candidate = QStringLiteral("untitled %1").arg(n);
        if (KTTableName::namedIn(taken, candidate).isNull())
            return candidate;
    }
    return QString();
}

void DVTableDesignView::cleanUp() { storeAndLeave(true); }

void DVTableDesignView::saveWork() { storeAndLeave(false); }

void DVTableDesignView::storeAndLeave(bool leaving)
{
    if (cancelling_)
        return;
    // A new table left without a name and without a field (the naming panel opened by accident,
    // then left) makes nothing.
    if (pureName_.isEmpty() && newInstance_ && schema_.count() == 0)
        return;
    if (pureName_.isEmpty()) {
        const QString automatic = untitledName(database_ ? database_->tablesList() : QStringList());
        if (automatic.isNull())
            return;
        askForNameText_->setText(automatic);
        askForNameSheetFinished(nullptr);
        if (pureName_.isEmpty())
            return;
    }
    // A refused commit keeps the design as typed, pending, with its undo steps; no form is
    // offered for a table that was not made.
    if (!commitTable())
        return;
    if (host_)
        host_->reloadSourceList();
    undo_->clear();
    // The question belongs to the person's leaving of the designer of a table just made: it
    // comes once, then.
    if (leaving && std::exchange(newForm_, false))
        askForForm();
}

void DVTableDesignView::storeWork()
{
    if (cancelling_ || pureName_.isEmpty())
        return;
    if (!commitTable())
        return;
    if (host_)
        host_->reloadSourceList();
    // The committed state is the base of later steps: the earlier ones name columns of before.
    undo_->clear();
}

void DVTableDesignView::askForForm()
{
    // The question is asked only where forms can be made, and never for a table that has a form
    // already (one made from the designer's Form buttons, say).
    if (!DVTabControllerFactory::hasFormGenerator() || KTSettings::standard().boolValue(kAskForFormSetting))
        return;
    if (host_)
        for (const KTDict& form : host_->forms().dicts())
            if (form.string(QStringLiteral("Content Table")) == pureName_)
                return;
    QPointer<DVTableDesignView> self(this);
    const QString table = pureName_;
    QPointer<QWidget> window = window_;
    // The question may come up over another tab (a table made by an import): it names its table.
    const QString text = QStringLiteral("Would you like to create an autogenerated form for this table?")
                         + QStringLiteral("\n\nTable: %1").arg(table);
    offer(QStringLiteral("Create Form?"), text,
          {QStringLiteral("Create"), QStringLiteral("Don't Create"), QStringLiteral("Create and open")},
          [self, table, window](const QString& answer, bool suppressed) {
              // The check box stops the question for every later table, whatever the answer.
              if (suppressed)
                  KTSettings::standard().setValue(kAskForFormSetting, true);
              if (answer != QLatin1String("Create") && answer != QLatin1String("Create and open"))
                  return;
              const bool made = DVTabControllerFactory::generateFormWithWindow(window, table);
              if (made && answer == QLatin1String("Create and open") && self && self->host_)
                  self->host_->switchToFormDesignView(table);
          },
          QStringLiteral("Do not ask again"));
}

void DVTableDesignView::refresh()
{
    // Nothing is stored of a table before it is named: its working state is all there is.
    refusalSaid_ = false;
    if (cancelling_ || newInstance_ || newTable_ || !refusal_.isEmpty())
        return;
    const QStringList keepClear = oldColumnsToClear_;
    loadFromDesign();
    oldColumnsToClear_ = keepClear;
    model_->reset();
    emit schemaChanged();
    tableViewSelectionDidChange();
}

void DVTableDesignView::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind != QLatin1String("Tables") || oldName != pureName_)
        return;
    name_ = newName;
    pureName_ = newName;
    if (host_)
        host_->setTabLabel(this, newName);
}

// ---- Name panel ---------------------------------------------------------------------------

void DVTableDesignView::showNameSheetButtonPressed(QObject*)
{
    if (attsIsOut_) {
        askForNameSheetFinished(nullptr);
        return;
    }
    afnOK_->setEnabled(true);
    if (!name_.isEmpty())
        askForNameText_->setText(name_);
    attsIsOut_ = true;
    atts_->raise();
    layoutViews(true, true);
    askForNameText_->setFocus();
    askForNameText_->selectAll();
    revalidateToolbar();
}

std::pair<QString, QString> DVTableDesignView::nameRefusal(const QString& text) const
{
    if (!isSuitableTableName(text))
        return {QStringLiteral("Unsuitable Characters"),
                QStringLiteral("Tables names may only contain letters, numbers, spaces, underscores and hyphens. "
                               "Please choose another.")};
    const QStringList taken = database_ ? database_->tablesList() : QStringList();
    if (!KTTableName::namedIn(taken, text).isNull())
        return {QStringLiteral("Name Already Exists"),
                QStringLiteral("This name is already in use by another table. Please choose another.")};
    return {};
}

void DVTableDesignView::askForNameSheetFinished(QObject*)
{
    tableView_->setFocus();
    const QString text = askForNameText_->text();
    if (newInstance_ || text != pureName_) {
        if (const auto [title, why] = nameRefusal(text); !why.isEmpty()) {
            KTEnvironment::beep();
            atts_->flash();
            alert(title, why);
            return;
        }
        if (newInstance_) {
            name_ = text;
            pureName_ = text;
            schema_.append(idField());
            if (schemaMapLeft_.isEmpty()) {
                schemaMapLeft_ = {kIdName};
                schemaMapRight_ = {QStringLiteral("")};
            }
            optionsPane_->setSchemaMapLeft(schemaMapLeft_);
            reloadGrid();
            newInstance_ = false;
            // Named, the table is made at once (with its id field), so that it stands in the
            // source list while its fields are still being designed.
            commitTable();
            if (host_) {
                host_->setTabLabel(this, text);
                host_->reloadSourceList();
                host_->setChanged(true);
            }
        } else if (!renameTableTo(text)) {
            return;
        }
    }
    closePanel();
}

bool DVTableDesignView::renameTableTo(const QString& newName)
{
    const QString oldName = pureName_;
    // A table not yet committed has no SQL table: its first commit creates it. A
    // stored one is renamed by the document, with everything that names it.
    if (!newTable_ && host_) {
        QString why;
        if (!host_->renameTable(oldName, newName, this, &why)) {
            KTEnvironment::beep();
            atts_->flash();
            // Without a reason the document has said why already (a missing right).
            if (!why.isEmpty())
                alert(QStringLiteral("The table was not renamed"), why);
            return false;
        }
    } else if (!newTable_ && database_) {
        database_->executeQuery(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(oldName), quoted(newName)));
        if (!database_->lastSucceeded()) {
            KTEnvironment::beep();
            atts_->flash();
            alert(QStringLiteral("The table was not renamed"),
                  database_->lastFailureText());
            return false;
        }
        database_->renameTableDesign(oldName, newName);
    }
    name_ = newName;
    pureName_ = newName;
    if (!host_)
        return true;
    host_->setChanged(true);
    host_->setTabLabel(this, newName);
    host_->reloadSourceList();
    return true;
}

void DVTableDesignView::closePanel()
{
    attsIsOut_ = false;
    afnOK_->setEnabled(false);
    setDrapeShown(false);
    layoutViews(false, true);
    tableView_->setFocus();
    revalidateToolbar();
}

void DVTableDesignView::askForNameSheetCancel(QObject*)
{
    if (newInstance_ && pureName_.isEmpty()) {
        cancelling_ = true;
        if (host_)
            host_->closeTab(this);
        return;
    }
    closePanel();
}

// ---- The table's other views, deleting -----------------------------------------------------

void DVTableDesignView::switchToEditDataCounterpart(QObject*)
{
    if (newInstance_ || !commitTable())
        return;
    if (host_)
        host_->switchToTableEditView(pureName_);
    dontCommit_ = true;
}

QString DVTableDesignView::formForCounterpart()
{
    // The table's form, else one generated now; nothing when the table could not be stored or
    // no form could be made.
    if (newInstance_ || !commitTable())
        return QString();
    if (host_)
        for (const KTDict& f : host_->forms().dicts())
            if (f.string(QStringLiteral("Content Table")) == pureName_ && !f.string(kName).isEmpty())
                return f.string(kName);
    return DVTabControllerFactory::generateFormWithWindow(window_, pureName_) ? pureName_ : QString();
}

void DVTableDesignView::switchToFormDataCounterpart(QObject*)
{
    const QString form = formForCounterpart();
    if (form.isEmpty())
        return;
    if (host_)
        host_->switchToFormDataView(form);
    dontCommit_ = true;
}

void DVTableDesignView::switchToFormDesignCounterpart(QObject*)
{
    const QString form = formForCounterpart();
    if (form.isEmpty())
        return;
    if (host_)
        host_->switchToFormDesignView(form);
    dontCommit_ = true;
}

void DVTableDesignView::deleteMe(QObject*)
{
    cancelling_ = true;
    if (host_ && !pureName_.isEmpty() && host_->removeTableNamed(pureName_)) {
        host_->closeTab(this);
        return;
    }
    cancelling_ = false;
    askModal(QStringLiteral("Table not deleted"), QStringLiteral("The table was not deleted."), {QStringLiteral("OK")});
}

void DVTableDesignView::toggleSourceList(QObject*)
{
    if (host_)
        host_->toggleSourceList();
}

void DVTableDesignView::switchToOverview(QObject*)
{
    if (host_)
        host_->switchToOverview();
}

// ---- Toolbar ------------------------------------------------------------------------------

KTToolbarItem* DVTableDesignView::toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier, bool)
{
    if (KTToolbarItem* shared = DVStandardToolbarItems::standardItemForIdentifier(identifier, host_ ? host_->document() : nullptr))
        return shared;
    struct Spec {
        const char* id;
        const char* label;
        const char* image;
        const char* action;
        bool document;
    };
    static const Spec specs[] = {
        {"Table Design", "Table Design", "TB_TableDesign", nullptr, false},
        {"Table Data", "Table Data", "TB_TableData", "switchToEditDataCounterpart", false},
        {"Form Design", "Form Design", "TB_FormDesign", "switchToFormDesignCounterpart", false},
        {"Form Data", "Form Data", "TB_FormData", "switchToFormDataCounterpart", false},
        {"Edit", "Edit Data", "pencil", "switchToEditDataCounterpart", false},
        {"Add Field", "Add Field", "Add Field 2", "addRowToolbarButtonPressed", false},
        {"Remove Field", "Remove Field", "Remove Field 2", "removeRowButtonPressed", false},
        {"Rename", "Rename", "Rename", "showNameSheetButtonPressed", false},
        {"Delete", "Delete", "TB_Delete", "deleteMe", false},
        {"Source List", "Source List", "Source List", "toggleSourceList", true},
        {"Overview", "Overview", "Overview", "switchToOverview", true},
    };
    KTToolbarItem* item = nullptr;
    if (identifier == QLatin1String("Modes")) {
        auto* group = new RNToolbarItemGroup(identifier);
        group->setLabel(QStringLiteral("View"));
        group->setPaletteLabel(QStringLiteral("View"));
        QList<KTToolbarItem*> subitems;
        for (const char* sub : {"Table Design", "Table Data", "Form Design", "Form Data"})
            subitems << toolbarItemForItemIdentifier(toolbar, QString::fromLatin1(sub), false);
        group->setSubitems(subitems);
        group->setCurrentSegment(0);
        item = group;
    } else {
        item = new KTToolbarItem(identifier);
        for (const Spec& spec : specs) {
            if (identifier != QLatin1String(spec.id))
                continue;
            item->setLabel(QString::fromLatin1(spec.label));
            item->setPaletteLabel(QString::fromLatin1(spec.label));
            item->setImage(KTImage::named(QString::fromLatin1(spec.image)));
            if (spec.action) {
                // The document's own items act through the designer, which hands them on.
                item->setTarget(this);
                item->setAction(QByteArray(spec.action));
            }
            break;
        }
    }
    toolbarItems_.append(item);
    item->setEnabled(validateToolbarItem(identifier));
    return item;
}

QStringList DVTableDesignView::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(
        {QStringLiteral("Modes"), QStringLiteral("Add Field"), QStringLiteral("Remove Field"), QStringLiteral("Rename"),
         QStringLiteral("Delete")});
}

QStringList DVTableDesignView::toolbarDefaultItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(
        {QStringLiteral("Modes"), QStringLiteral("NSToolbarSpaceItem"), QStringLiteral("Add Field"),
         QStringLiteral("Remove Field"), QStringLiteral("NSToolbarSpaceItem"), QStringLiteral("Rename"),
         QStringLiteral("Delete")});
}

bool DVTableDesignView::validateToolbarItem(const QString& identifier) const
{
    if (newInstance_)
        return identifier == QLatin1String("Source List");
    if (identifier == QLatin1String("Remove Field"))
        return selectedRow() > 0;
    return true;
}

void DVTableDesignView::revalidateToolbar()
{
    for (const QPointer<KTToolbarItem>& item : std::as_const(toolbarItems_))
        if (item)
            item->setEnabled(validateToolbarItem(item->itemIdentifier()));
    if (removeButton_)
        removeButton_->setEnabled(!newInstance_ && selectedRow() > 0);
    if (addButton_)
        addButton_->setEnabled(!newInstance_);
}

// ---- Alerts -------------------------------------------------------------------------------

void DVTableDesignView::setResponder(Responder r)
{
    responder() = std::move(r);
}

QString DVTableDesignView::askModal(const QString& title, const QString& text, const QStringList& buttons)
{
    lastAlert_ = title;
    if (responder())
        return responder()(title, text, buttons);
    return KTModalAlert::runModal(QString(), title, text, buttons, window_);
}

void DVTableDesignView::offer(const QString& title, const QString& text, const QStringList& buttons,
                              const std::function<void(const QString& answer, bool suppressed)>& answered,
                              const QString& suppression)
{
    lastAlert_ = title;
    if (responder()) {
        const QString answer = responder()(title, text, buttons);
        if (answered)
            answered(answer, false);
        return;
    }
    // An offer is a sheet on the window whose first button is the default one. It comes unasked
    // while the person may go on typing: it shows without taking the focus, so that none of
    // those keys answers it (the window's own keys wait behind the sheet). Return chooses the
    // default button once the person has turned to the sheet.
    auto* box = new QMessageBox(QMessageBox::Question, QString(), title, QMessageBox::NoButton, window_);
    box->setObjectName(QStringLiteral("offer"));
    box->setInformativeText(text);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box->addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        b->setFocusPolicy(Qt::NoFocus);
        if (i == 0)
            box->setDefaultButton(b);
    }
    if (!suppression.isEmpty()) {
        auto* check = new QCheckBox(suppression, box);
        check->setObjectName(QStringLiteral("suppressionButton"));
        check->setFocusPolicy(Qt::NoFocus);
        box->setCheckBox(check);
    }
    box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, box, [box, answered] {
        if (answered)
            answered(box->clickedButton() ? box->clickedButton()->text() : QString(),
                     box->checkBox() && box->checkBox()->isChecked());
    });
    box->show();
}

void DVTableDesignView::ask(const QString& title, const QString& text, const QStringList& buttons, bool modal,
                            const std::function<void(const QString&)>& answered)
{
    lastAlert_ = title;
    if (responder() || modal) {
        const QString answer = modal ? askModal(title, text, buttons) : responder()(title, text, buttons);
        if (answered)
            answered(answer);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), title, QMessageBox::NoButton, window_);
    box->setInformativeText(text);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton* b = box->addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0)
            box->setDefaultButton(b);
    }
    box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, box, [box, answered] {
        if (answered)
            answered(box->clickedButton() ? box->clickedButton()->text() : QString());
    });
    box->open();
}
