#include "records/DVTableEditView.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentRights.h"
#include "core/data/RelationshipDefinition.h"
#include "platform/KTFormatter.h"
#include "platform/KTImage.h"
#include "platform/KTList.h"
#include "core/data/KTSavedQuery.h"
#include "records/DVRecordsDocument.h"
#include "records/DVTableDataCellDelegate.h"
#include "records/DVTableDataHeaderCell.h"
#include "records/DVTableDataHeaderView.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "shell/bars/DVBottomBackdrop.h"
#include "shell/bars/DVBottomButtonUnhidden.h"
#include "shell/bars/KTRecordSwitcherController.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTRefusalTip.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>
#include <cstdlib>

namespace {

const QString kImage = QStringLiteral("Image");
const QString kAudio = QStringLiteral("Audio");
const QString kVideo = QStringLiteral("Video");
const QString kAttachment = QStringLiteral("Attachment");
constexpr int kOptionsRole = Qt::UserRole + 2;
const QString kListJoin = QStringLiteral("____________");

bool isMedia(const QString& type)
{
    return type == kImage || type == kAudio || type == kVideo || type == kAttachment;
}

QString buttonImageName(const QString& type)
{
    if (type == kImage)
        return QStringLiteral("ViewImageButton");
    if (type == kAudio)
        return QStringLiteral("ViewAudioButton");
    if (type == kVideo)
        return QStringLiteral("ViewVideoButton");
    return QStringLiteral("ViewFileContentsButton");
}

// The quoted column list of the accepted names, or "*".
QString columnList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        if (DBDatabase::isValidIdentifier(name))
            quoted << DBDatabase::quoteIdentifier(name);
    return quoted.isEmpty() ? QStringLiteral("*") : quoted.join(QStringLiteral(", "));
}

}  // namespace

DVTableEditView::DVTableEditView(const QString& name, KTDatabase* database, QWidget* window, const QString& commaIndexes,
                                 QObject* document, DVTableEditView* parent, int parentRowid, const KTDict& relationship,
                                 bool isBackwards)
    : name_(name),
      pureName_(name),
      database_(database),
      window_(window),
      document_(document),
      parent_(parent),
      parentRowid_(parentRowid),
      relationship_(relationship)
{
    buildView();
    if (database_)
        cache_.setDatabase(database_);
    // The rows counted after the first screen come in below the ones shown; a selection on the
    // last row asked for by "last row" follows to the new last row.
    cache_.setCountListener([this](int first, int last, const std::function<void()>& apply) {
        const bool follow = followLast_ && selectedRow() == rowCount() - 1;
        beginInsertRows(QModelIndex(), first, last);
        apply();
        endInsertRows();
        followCount(follow);
        emit rowsCounted();
    });
    // A read that failed is told from the event loop: it may be met while the grid draws.
    cache_.setFailureListener([this] {
        if (readFailureQueued_)
            return;
        readFailureQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            readFailureQueued_ = false;
            updateReadFailure();
        });
    });
    if (!relationship_.isNull()) {
        isBackwards_ = isBackwards;
        // A list stored as "", "<null>" or "(null)" holds no ids.
        const QString list = commaIndexes.trimmed();
        if (!list.isEmpty() && list != QLatin1String("<null>") && list != QLatin1String("(null)"))
            setIds(list.split(QLatin1Char(',')));
    }
    if (name.isEmpty()) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Error - Invalid Table Name"),
                                      QMessageBox::NoButton, window);
        alert->setInformativeText(QStringLiteral("Please submit a bug report to quarnel."));
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
}

DVTableEditView::~DVTableEditView()
{
    delete insertSheet_.data();
    cache_.clear();
    if (mainView_ && !mainView_->parent())
        delete mainView_.data();
}

void DVTableEditView::buildView()
{
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("mainView"));
    view->setIdentifier(DVTabType::TableEdit);
    view->setController(this);
    mainView_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The filter bar and the grid share one area: the bar lays itself over the grid's top while
    // it is open and shortens the grid by its height.
    auto* filterArea = new QWidget(view);
    filterArea->setObjectName(QStringLiteral("filterArea"));
    layout->addWidget(filterArea, 1);
    tableView_ = new DVTableDataTableView(filterArea);
    tableView_->setItemDelegate(new DVTableDataCellDelegate(tableView_));
    tableView_->setModel(this);
    tableView_->dataHeader()->setCellProvider([this](int column) { return headerCell(column); });
    connect(tableView_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &DVTableEditView::tableViewDidClickTableColumn);
    queryView_ = new DVQueryFilterView(filterArea);
    queryView_->setDelegate(this);
    queryView_->setDatabase(database_);
    queryView_->setDocument(document_);
    queryView_->setAux(tableView_);
    queryView_->setAuxBottom(0);
    queryView_->setSuperviewTo(filterArea);
    queryView_->hide();

    // The bottom bar: the row button opens the record switcher.
    auto* bar = new DVBottomBackdrop(view);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(23);
    auto* button = new DVBottomButtonUnhidden(bar);
    button->setObjectName(QStringLiteral("rowButton"));
    button->setTitle(QStringLiteral("Record"));
    button->setGeometry(8, 0, 64, 23);
    button->awakeFromNib();
    rowButton_ = button;
    layout->addWidget(bar);
    switcher_ = new KTRecordSwitcherController(view, button, this, this);
    button->setTarget(switcher_);
    button->setAction("toggle");
    rowTextField_ = switcher_->row();
    connect(rowTextField_, &QLineEdit::textEdited, this, &DVTableEditView::controlTextDidChange);
    connect(rowTextField_, &QLineEdit::returnPressed, this, &DVTableEditView::gotoRowTextField);

    // Right in the bar: how many rows of a long query came so far, and Stop.
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(80, 0, 8, 0);
    barLayout->setSpacing(6);
    barLayout->addStretch(1);
    readFailureLabel_ = new QLabel(bar);
    readFailureLabel_->setObjectName(QStringLiteral("readFailureLabel"));
    readFailureLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    readFailureLabel_->hide();
    barLayout->addWidget(readFailureLabel_, 100);
    loadingBox_ = new QWidget(bar);
    loadingBox_->setObjectName(QStringLiteral("loadingIndicator"));
    auto* boxLayout = new QHBoxLayout(loadingBox_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(6);
    loadingLabel_ = new QLabel(loadingBox_);
    loadingLabel_->setObjectName(QStringLiteral("loadingLabel"));
    QFont small = loadingLabel_->font();
    small.setPointSizeF(qMax(7.0, small.pointSizeF() - 1));
    loadingLabel_->setFont(small);
    auto* stop = new QPushButton(QStringLiteral("Stop"), loadingBox_);
    stop->setObjectName(QStringLiteral("stopLoadingButton"));
    stop->setFont(small);
    stop->setFixedHeight(19);
    stop->setToolTip(QStringLiteral("Stop reading rows; the rows read so far stay shown"));
    connect(stop, &QPushButton::clicked, this, [this] { stopLoading(); });
    stopButton_ = stop;
    boxLayout->addWidget(loadingLabel_);
    boxLayout->addWidget(stop);
    barLayout->addWidget(loadingBox_);
    loadingBox_->hide();
    loadingTimer_ = new QTimer(this);
    loadingTimer_->setInterval(250);
    connect(loadingTimer_, &QTimer::timeout, this, &DVTableEditView::updateLoadingIndicator);
    connect(this, &DVTableEditView::rowsCounted, this, [this] {
        if (cache_.isCounted())
            updateLoadingIndicator();
    });

    // The scroll bar taken to its end (dragged, clicked or wheeled there) while the rows are
    // still counted keeps the grid at the end as they come in; any other position lets it be.
    QScrollBar* scroller = tableView_->verticalScrollBar();
    connect(scroller, &QAbstractSlider::actionTriggered, this, [this, scroller](int) {
        followBottom_ = hasResult_ && !cache_.isCounted() && scroller->sliderPosition() >= scroller->maximum();
        updateHurry();
    });
    connect(scroller, &QAbstractSlider::valueChanged, this, [this, scroller](int value) {
        if (followBottom_ && value < scroller->maximum() && !scroller->isSliderDown()) {
            followBottom_ = false;
            updateHurry();
        }
    });
}

void DVTableEditView::followCount(bool followLast)
{
    const bool counted = cache_.isCounted();
    if (counted)
        followLast_ = false;
    if (followLast) {
        selectRowAlone(rowCount() - 1);
        refreshValueOfTextField();
    }
    if (pendingRow_ >= 0) {
        if (selectedRow() != pendingFrom_) {
            pendingRow_ = -1;  // another move came first
        } else if (pendingRow_ < rowCount()) {
            selectRowAlone(std::exchange(pendingRow_, -1));
        } else if (counted) {
            pendingRow_ = -1;
            KTEnvironment::beep();  // fewer rows than the number typed
        }
    }
    if (pendingRecord_ >= 0 && counted) {
        // Looked for once, when every row is counted (not at every turn of the count).
        const qint64 id = std::exchange(pendingRecord_, -1);
        const int row = selectedRow() < 0 ? rowOfRecord(id, rowCount() - 1) : -1;  // unless another was chosen
        if (row >= 0 && tableView_)
            tableView_->selectRow(row);
    }
    if (followBottom_ && tableView_)
        tableView_->scrollToBottom();
    if (counted)
        followBottom_ = false;
    updateHurry();
}

void DVTableEditView::updateHurry()
{
    cache_.setHurried(!cache_.isCounted() && (followLast_ || followBottom_ || pendingRow_ >= 0 || pendingRecord_ >= 0));
}

bool DVTableEditView::selectRowOnceCounted(int row)
{
    if (!hasResult_ || cache_.isCounted() || row < rowCount())
        return false;
    pendingRow_ = row;
    pendingFrom_ = selectedRow();
    updateHurry();
    return true;
}

void DVTableEditView::gridWentToLastRow()
{
    followLast_ = hasResult_ && !cache_.isCounted() && selectedRow() == rowCount() - 1;
    updateHurry();
}

QString DVTableEditView::loadingText() const
{
    const QString rows = QLocale().toString(cache_.rowCount());
    if (cache_.wasStopped())
        return QStringLiteral("Stopped: the first %1 rows are shown").arg(rows);
    return QStringLiteral("Reading rows\u2026 %1").arg(rows);
}

void DVTableEditView::updateLoadingIndicator()
{
    if (!loadingBox_)
        return;
    const bool reading = hasResult_ && !cache_.isCounted();
    if (!reading)
        loadingTimer_->stop();
    if (!reading && !cache_.wasStopped()) {
        loadingBox_->hide();
        return;
    }
    if (reading && loadingClock_.elapsed() < kLoadingShownAfter)
        return;  // most queries are done by then: no flicker
    loadingLabel_->setText(loadingText());
    stopButton_->setVisible(reading);
    loadingBox_->show();
}

QString DVTableEditView::readFailureText() const
{
    const DVTableRowCache::ReadFailure failure = cache_.readFailure();
    if (failure.code != 0)
        return DBDatabase::failureText(failure.code, failure.text);
    // A first query that could not be read has no rows to keep.
    if (!hasResult_ && tableIsKnown()
        && DBDatabase::isFailedRead(DBDatabase::failureOf(cache_.lastErrorCode(), cache_.lastError())))
        return DBDatabase::failureText(cache_.lastErrorCode(), cache_.lastError());
    return QString();
}

void DVTableEditView::updateReadFailure()
{
    if (!readFailureLabel_)
        return;
    const QString why = readFailureText();
    if (why.isEmpty()) {
        readFailureLabel_->hide();
        return;
    }
    const QString text = QStringLiteral("The rows could not be read. %1").arg(why);
    readFailureLabel_->setToolTip(text
                                  + QStringLiteral(" The rows shown are as they were last read; they are read again when "
                                                   "the table is shown again."));
    const QWidget* bar = readFailureLabel_->parentWidget();
    const int room = qMax(120, (bar ? bar->width() : 600) - 120);
    readFailureLabel_->setText(readFailureLabel_->fontMetrics().elidedText(text, Qt::ElideRight, room));
    readFailureLabel_->show();
}

void DVTableEditView::stopLoading(QObject*)
{
    if (!hasResult_ || cache_.isCounted())
        return;
    cache_.stopCounting();
    updateLoadingIndicator();
}

DVIdentifiedView* DVTableEditView::view() const { return mainView_; }

QWidget* DVTableEditView::cellView() const
{
    return tableView_;
}

QObject* DVTableEditView::dataPanel() const
{
    return container_ ? container_->dataPanel() : nullptr;
}

bool DVTableEditView::tableIsKnown() const
{
    return database_ && DBDatabase::isValidIdentifier(pureName_) && database_->tablesList().contains(pureName_);
}

QString DVTableEditView::datatypeForColumn(const QString& identifier) const
{
    return database_ ? database_->typeForTable(pureName_, identifier) : QString();
}

// ---- The row query -----------------------------------------------------------------------------

QString DVTableEditView::buildAllColumns() const
{
    return columnList(database_ ? database_->allNamesForTable(pureName_) : QStringList());
}

QStringList DVTableEditView::selectedFields() const
{
    QStringList names;
    if (!database_)
        return names;
    const QStringList all = database_->allNamesForTable(pureName_);
    const QStringList types = database_->allTypesForTable(pureName_);
    for (int i = 0; i < all.size(); ++i)
        if (!isMedia(types.value(i)) && DBDatabase::isValidIdentifier(all[i]))
            names << all[i];
    return names;
}

QString DVTableEditView::buildNonMediaColumns() const
{
    return columnList(selectedFields());
}

QString DVTableEditView::standardQuery(bool allColumns) const
{
    QString sql = QStringLiteral("SELECT ") + (allColumns ? buildAllColumns() : buildNonMediaColumns());
    sql += QStringLiteral(" FROM %1 ").arg(DBDatabase::quoteIdentifier(pureName_));
    const bool open = queryView_ && queryView_->isOpen();
    const QString bar = open ? queryView_->whereQuery() : QString();
    const bool nested = !relationship_.isNull();
    if (!nested && !bar.isEmpty())
        sql += QStringLiteral(" WHERE %1 ").arg(bar);
    else if (nested && !bar.isEmpty())
        sql += QStringLiteral(" WHERE (%1) AND (id IN (%2)) ").arg(bar, inString_);
    else if (nested)
        sql += QStringLiteral(" WHERE id IN (%1) ").arg(inString_);
    if (!sortField_.isEmpty())
        sql += QStringLiteral("ORDER BY %1 %2").arg(sortKey(), sortIsAscending_ ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    return sql;
}

QString DVTableEditView::sortKey() const
{
    // Empty cells sort together whether they hold the empty text or NULL.
    return KTSavedQuery::sortKey(sortField_, datatypeForColumn(sortField_));
}

DVTableRowCache::Query DVTableEditView::boundQuery() const
{
    DVTableRowCache::Query q;
    QStringList fields = selectedFields();
    if (!fields.contains(QStringLiteral("id")))
        fields << QStringLiteral("id");
    const QString columns = columnList(fields);
    const QString table = DBDatabase::quoteIdentifier(pureName_);

    QString where;
    QVariantList bindings;
    const DVWhereClause bar = queryView_ && queryView_->isOpen() ? queryView_->whereClause() : DVWhereClause();
    if (!relationship_.isNull()) {
        // The linked ids go in as one bound value, so the statement stays the same length
        // however many rows are linked.
        const QString in = DVRelationshipManager::idListCondition();
        if (bar.isEmpty())
            where = QStringLiteral(" WHERE ") + in;
        else {
            where = QStringLiteral(" WHERE (%1) AND (%2)").arg(bar.text, in);
            bindings = bar.bindings;
        }
        bindings << DVRelationshipManager::idListBinding(parentIds_);
    } else if (!bar.isEmpty()) {
        where = QStringLiteral(" WHERE ") + bar.text;
        bindings = bar.bindings;
    }
    QString order;
    // Rows of equal value stay in the order of their ids, so that every run of the query (on
    // this connection or the loader's) lists them alike.
    if (!sortField_.isEmpty() && DBDatabase::isValidIdentifier(sortField_))
        order = QStringLiteral(" ORDER BY %1 %2%3").arg(sortKey(),
                                                        sortIsAscending_ ? QStringLiteral("ASC") : QStringLiteral("DESC"),
                                                        sortField_ == QLatin1String("id") ? QString() : QStringLiteral(", `id`"));
    q.select = QStringLiteral("SELECT %1 FROM %2%3%4").arg(columns, table, where, order);
    q.ids = QStringLiteral("SELECT `id` FROM %1%2%3").arg(table, where, order);
    q.bindings = bindings;
    // The whole table in the order of its rowid (unsorted, or sorted by the primary key, which is
    // the rowid): read by keyset from the nearest counted rowid.
    const bool byKey = sortField_ == QLatin1String("id") && database_
        && database_->allTypesForTable(pureName_).value(int(database_->allNamesForTable(pureName_).indexOf(sortField_)))
               == QLatin1String("Primary Key");
    if (relationship_.isNull() && bar.isEmpty() && (sortField_.isEmpty() || byKey)) {
        q.descending = byKey && !sortIsAscending_;
        const QString keyed = q.descending ? QStringLiteral(" WHERE rowid <= ? ORDER BY rowid DESC")
                                           : QStringLiteral(" WHERE rowid >= ? ORDER BY rowid");
        q.keysetPage = QStringLiteral("SELECT %1 FROM %2%3").arg(columns, table, keyed);
        q.keysetIds = QStringLiteral("SELECT rowid FROM %1%2").arg(table, keyed);
    }
    q.byId = QStringLiteral("SELECT %1 FROM %2 WHERE `id` = ?").arg(columns, table);
    q.table = pureName_;
    q.idColumn = int(fields.indexOf(QStringLiteral("id")));
    return q;
}

int DVTableEditView::cacheColumn(const QString& field) const
{
    return int(queryFields_.indexOf(field));
}

void DVTableEditView::beginReset()
{
    if (tableView_ && tableView_->isTypingIntoCell())
        tableView_->commitEditing();
    beginResetModel();
}

void DVTableEditView::requery()
{
    // What is being typed into a cell goes to its record first, also where the rows kept are
    // only drawn again.
    if (tableView_ && tableView_->isTypingIntoCell())
        tableView_->commitEditing();
    // A refresh over rows that stayed as they were counted reads again only what is shown: the
    // grid keeps its rows, its place and its selection.
    if (refreshing_ && hasResult_ && tableIsKnown() && cache_.keepRowsFor(boundQuery())) {
        ++requeries_;
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit rowsRequeried();
        return;
    }
    QList<int> widths;
    if (tableView_)
        for (int c = 0; c < fields_.size(); ++c)
            widths << tableView_->columnWidth(c);
    // Should the rows not be read, those shown stay where they were, as they were selected.
    const QStringList shownFields = queryFields_;
    const int shownRow = selectedRow();
    const int shownScroll = tableView_ ? tableView_->verticalScrollBar()->value() : 0;
    ++requeries_;
    followLast_ = false;
    followBottom_ = false;
    pendingRow_ = -1;
    pendingRecord_ = -1;
    beginReset();
    hasResult_ = false;
    queryFields_.clear();
    if (tableIsKnown()) {
        const DVTableRowCache::Query q = boundQuery();
        hasResult_ = cache_.setQuery(q);
        if (hasResult_ && cache_.showsKeptRows()) {
            queryFields_ = shownFields;  // the rows kept are those of the query before
        } else if (hasResult_) {
            queryFields_ = selectedFields();
            if (!queryFields_.contains(QStringLiteral("id")))
                queryFields_ << QStringLiteral("id");
        }
    } else {
        cache_.clear();
    }
    endResetModel();
    updateReadFailure();
    if (hasResult_ && cache_.showsKeptRows() && tableView_) {
        if (shownRow >= 0 && shownRow < rowCount())
            selectRowAlone(shownRow);
        tableView_->verticalScrollBar()->setValue(shownScroll);
    }
    // A query still reading after a moment shows its progress; a quick one never does.
    if (loadingBox_) {
        loadingBox_->hide();
        if (hasResult_ && !cache_.isCounted()) {
            loadingClock_.start();
            loadingTimer_->start();
        } else {
            loadingTimer_->stop();
        }
    }
    if (tableView_) {
        for (int c = 0; c < widths.size() && c < fields_.size(); ++c)
            tableView_->setColumnWidth(c, widths[c]);
        for (int c = 0; c < fields_.size(); ++c)
            if (types_.value(c) == QLatin1String("Relationship"))
                tableView_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    }
    emit rowsRequeried();
}

void DVTableEditView::refresh()
{
    refreshing_ = true;
    resetColumns();
    redisplay_ = true;
    // The bar's refresh ends in one notice, which queries again; query here only without it.
    const int before = requeries_;
    if (queryView_)
        queryView_->refresh();
    if (requeries_ == before)
        requery();
    refreshing_ = false;
    if (tableView_)
        tableView_->setToNA();
}

void DVTableEditView::clearResultsTableView()
{
    beginReset();
    fields_ = QStringList{QStringLiteral("")};
    types_ = QStringList{QString()};
    headerCells_.clear();
    headerCells_.push_back(std::make_unique<DVTableDataHeaderCell>(QString()));
    formattings_.assign(1, KTFieldFormatting());
    options_ = {QStringList()};
    ++generation_;
    endResetModel();
    if (tableView_)
        tableView_->horizontalHeader()->setStretchLastSection(true);
}

void DVTableEditView::resetColumns()
{
    if (!tableIsKnown()) {
        clearResultsTableView();
        return;
    }
    const QStringList fields = database_->allNamesForTable(pureName_);
    const QStringList types = database_->allTypesForTable(pureName_);
    // A refresh over the same columns keeps the grid's rows and place (see requery) and its
    // widths, which the width pass after the refresh measures again; the headers are made
    // anew (no sort shown) and the formats and options read again.
    const bool sameColumns = refreshing_ && hasResult_ && fields == fields_ && types == types_;
    if (!sameColumns)
        beginReset();
    fields_ = fields;
    types_ = types;
    headerCells_.clear();
    formattings_.clear();
    options_.clear();
    for (int i = 0; i < fields_.size(); ++i) {
        headerCells_.push_back(std::make_unique<DVTableDataHeaderCell>(fields_[i]));
        formattings_.emplace_back(*database_, pureName_, fields_[i]);
        QStringList titles;
        if (types_.value(i) == QLatin1String("Options")) {
            const QVariant options = database_->objectForKey(QStringLiteral("Options"), pureName_, fields_[i]);
            titles = options.typeId() == qMetaTypeId<KTList>() ? options.value<KTList>().toStringList() : options.toStringList();
        }
        options_ << titles;
    }
    ++generation_;
    if (sameColumns) {
        // The same titles: the new headers are drawn again, the grid is not laid out again.
        if (tableView_)
            tableView_->horizontalHeader()->viewport()->update();
        return;
    }
    endResetModel();
    if (!tableView_)
        return;
    QHeaderView* header = tableView_->horizontalHeader();
    header->setStretchLastSection(true);
    for (int c = 0; c < fields_.size(); ++c) {
        int width = int(std::ceil(headerCells_[size_t(c)]->idealWidth()));
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        if (types_.value(c) == QLatin1String("Relationship")) {
            width = qMax(width, 42);
            header->setSectionResizeMode(c, QHeaderView::Fixed);
        }
        tableView_->setColumnWidth(c, width);
    }
}

// ---- Filter bar ----------------------------------------------------------------------------------

void DVTableEditView::superviewDidChange(QObject*, const KTDict& savedQuery, bool resizeAux)
{
    const KTDict query = savedQuery.isNull() ? KTSavedQuery::tableDefault(database_, pureName_) : savedQuery;
    queryView_->setDictionary(query, window_, resizeAux);
}

void DVTableEditView::toggleQueryView(QObject*)
{
    // The bar's notices during the toggle see it half-way; the rows are read once, after it.
    holdRequery_ = true;
    queryView_->toggleQueryView(this);
    holdRequery_ = false;
    requery();
}

void DVTableEditView::queryButton(QObject* sender)
{
    if (container_)
        container_->toggleQueryView(sender);
}

void DVTableEditView::queryFilterDidChange(QObject*)
{
    if (!holdRequery_)
        requery();
}

// ---- Cells ---------------------------------------------------------------------------------------

qint64 DVTableEditView::rowidAt(int row)
{
    return cache_.idAt(row);
}

QVariant DVTableEditView::objectValue(const QString& identifier, int row, bool forGrid)
{
    const QString type = datatypeForColumn(identifier);
    if (isMedia(type)) {
        if (forGrid)
            return KTImage::named(buttonImageName(type));
        valueReadFailure_.clear();
        const qint64 id = rowidAt(row);
        if (id < 0 || !DBDatabase::isValidIdentifier(identifier))
            return QVariant();
        DBCursorRef cursor = database_->executeQuery(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                                                         .arg(DBDatabase::quoteIdentifier(identifier),
                                                              DBDatabase::quoteIdentifier(pureName_)),
                                                     {id});
        // Not read is no empty picture, sound or file: the data panel says so (valueReadFailure).
        if (!cursor)
            valueReadFailure_ = database_->lastFailureText();
        if (!cursor || cursor->rowCount() == 0 || cursor->rowAtIndex(0).isNullAt(0))
            return QVariant();
        return database_->dbToNative(cursor->rowAtIndex(0).stringAt(0), pureName_, identifier);
    }
    const int column = cacheColumn(identifier);
    if (column < 0)
        return QVariant();
    if (redisplay_)
        QTimer::singleShot(0, this, &DVTableEditView::redisplayTable);
    const DVTableRowCache::Value text = cache_.value(row, column);
    // A row deleted behind the grid's back reads as nothing: the grid shows what is stored.
    if (cache_.missedRows() > 0 && !showStoredQueued_) {
        showStoredQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            showStoredQueued_ = false;
            showStoredRows();
        });
    }
    if (!text)
        return QVariant();
    return valueOfStoredText(identifier, *text);
}

QVariant DVTableEditView::valueOfStoredText(const QString& identifier, const QString& text) const
{
    if (text == QLatin1String("<null>") || text == QLatin1String("(null)"))
        return QVariant();
    const QString type = datatypeForColumn(identifier);
    if (type == QLatin1String("Options")) {
        const int c = int(fields_.indexOf(identifier));
        return int(options_.value(c).indexOf(text));
    }
    const QVariant value = database_->dbToNative(text, pureName_, identifier);
    if (type == QLatin1String("Number") && value.isValid())
        return value.toDouble();
    return value;
}

int DVTableEditView::rowOfRecord(qint64 id, int near)
{
    if (id < 0 || !hasResult_)
        return -1;
    const int row = cache_.positionOfId(id, near);
    // The row as the grid shows it: a record another program moved is not taken for it.
    return row >= 0 && cache_.idAt(row) == id ? row : -1;
}

QVariant DVTableEditView::objectValueOfRecord(const QString& identifier, qint64 id, bool forGrid)
{
    if (id < 0 || !database_)
        return QVariant();
    const int row = rowOfRecord(id);
    if (row >= 0)
        return objectValue(identifier, row, forGrid);
    // Not among the rows (gone, or left out by the filter since): the table says.
    const QString type = datatypeForColumn(identifier);
    if (isMedia(type) && forGrid)
        return KTImage::named(buttonImageName(type));
    if (!DBDatabase::isValidIdentifier(identifier) || !DBDatabase::isValidIdentifier(pureName_))
        return QVariant();
    if (isMedia(type))
        valueReadFailure_.clear();
    const DBCursorRef cursor = database_->executeQuery(
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(DBDatabase::quoteIdentifier(identifier), DBDatabase::quoteIdentifier(pureName_)),
        {id});
    // Not read is no empty picture, sound or file, here as among the rows.
    if (!cursor && isMedia(type))
        valueReadFailure_ = database_->lastFailureText();
    if (!cursor || cursor->rowCount() == 0 || cursor->rowAtIndex(0).isNullAt(0))
        return QVariant();
    const QString text = cursor->rowAtIndex(0).stringAt(0);
    return isMedia(type) ? database_->dbToNative(text, pureName_, identifier) : valueOfStoredText(identifier, text);
}

namespace {

// Types whose value is compared with the stored one before a write: the same value is not
// written again. Other types (a chosen pop-up item, a toggled box) always write.
bool comparedBeforeWrite(const QString& type)
{
    return type == QLatin1String("Text") || type == QLatin1String("Number") || type == QLatin1String("Date")
           || type == QLatin1String("File Path");
}

}  // namespace

QDateTime DVTableEditView::typedDate(int column, const QString& text) const
{
    return size_t(column) < formattings_.size() ? formattings_[size_t(column)].dateFromText(text)
                                                : KTFieldFormatting::dateFromLocaleText(text);
}

bool DVTableEditView::recordIsStored(qint64 id)
{
    if (id < 0 || !database_ || !DBDatabase::isValidIdentifier(pureName_))
        return false;
    const DBCursorRef found = database_->executeQuery(
        QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(DBDatabase::quoteIdentifier(pureName_)), {id});
    // A read that failed says nothing of the record: it counts as stored.
    return !database_->lastSucceeded() || (found && found->rowCount() > 0);
}

bool DVTableEditView::rowIsStored(int row)
{
    if (recordIsStored(rowidAt(row)))
        return true;
    QTimer::singleShot(0, this, &DVTableEditView::showStoredRows);
    return false;
}

void DVTableEditView::sayRecordIsGone(qint64 id)
{
    KTEnvironment::beep();
    // One sheet at a time: a write refused as "Record not found" already says it.
    if (sheet_)
        return;
    // Still stored, it is no longer among the rows (a value it is filtered by changed, or the
    // rows are still being counted).
    if (recordIsStored(id)) {
        beginSheet(QStringLiteral("Record not shown"),
                   QStringLiteral("The record you chose is not among the rows shown now. Nothing was changed."),
                   {QStringLiteral("OK")});
        return;
    }
    beginSheet(QStringLiteral("Record not found"),
               QStringLiteral("The record you chose no longer exists in the table \u201C%1\u201D. Nothing was changed.")
                   .arg(pureName_),
               {QStringLiteral("OK")});
}

void DVTableEditView::sendOffCaches()
{
    if (showStoredAfterEdit_)
        QTimer::singleShot(0, this, &DVTableEditView::showStoredRows);
}

bool DVTableEditView::showStoredRowsIfChanged()
{
    // Inside a transaction of this connection another program's commit cannot be seen, and its
    // own writes are not behind the grid's back.
    if (!database_ || database_->inTransaction())
        return false;
    const int before = requeries_;
    showStoredRows();
    return requeries_ != before;
}

void DVTableEditView::showStoredRows()
{
    // Whether anything changed is one look at the connection's data version and the table's
    // change stamp: it costs the same for a table of any size.
    if (!hasResult_ || !tableIsKnown() || !cache_.mayHaveChanged())
        return;
    // A requery would take the cell being typed into away: it waits for the end of the edit.
    if (tableView_ && tableView_->isTypingIntoCell()) {
        showStoredAfterEdit_ = true;
        return;
    }
    showStoredAfterEdit_ = false;
    // The selection and the rows in sight stay on their records, not on their positions (which
    // other records take when rows went or came before them): a key or a command that follows
    // acts on the record the person chose. (The grid's cursor follows its record itself.)
    const int selected = selectedRow();
    const qint64 selectedId = rowidAt(selected);
    const int scrolled = tableView_ ? tableView_->verticalScrollBar()->value() : 0;
    const int top = tableView_ ? tableView_->rowAt(0) : -1;
    const qint64 topId = rowidAt(top);
    requery();
    if (!tableView_)
        return;
    const int now = rowOfRecord(selectedId, selected);
    if (now >= 0) {
        tableView_->selectRow(now);
    } else if (selectedId >= 0 && !cache_.isCounted()) {
        pendingRecord_ = selectedId;  // selected once every row is counted, if it is among them
        updateHurry();
    }
    const int topNow = rowOfRecord(topId, top);
    if (topNow >= 0)
        tableView_->scrollTo(index(topNow, 0), QAbstractItemView::PositionAtTop);
    else
        tableView_->verticalScrollBar()->setValue(scrolled);
}

std::optional<double> DVTableEditView::typedNumber(int column, const QString& text) const
{
    // Typed text is read whole by the one reader of typed numbers: "12abc" is no number here
    // (what scripts and imports store keeps its leading number).
    return size_t(column) < formattings_.size() ? formattings_[size_t(column)].numberFromText(text)
                                                : KTFieldFormatting().numberFromText(text);
}

bool DVTableEditView::acceptsTypedText(const QString& identifier, const QString& text) const
{
    const int column = int(fields_.indexOf(identifier));
    if (column < 0 || text.trimmed().isEmpty())
        return true;
    const QString type = types_.value(column);
    if (type == QLatin1String("Date"))
        return typedDate(column, text).isValid();
    if (type == QLatin1String("Number"))
        return typedNumber(column, text).has_value();
    return true;
}

QString DVTableEditView::whatColumnTakes(const QString& identifier) const
{
    const int column = int(fields_.indexOf(identifier));
    if (column < 0 || size_t(column) >= formattings_.size())
        return QString();
    return formattings_[size_t(column)].whatFieldTakes(identifier);
}

void DVTableEditView::sayWhatColumnTakes(const QString& identifier, QWidget* cell)
{
    if (cell)
        sayWhatColumnTakes(identifier, cell, cell->rect());
}

void DVTableEditView::sayWhatColumnTakes(const QString& identifier, QWidget* widget, const QRect& cell)
{
    const QString line = whatColumnTakes(identifier);
    if (line.isEmpty() || !widget)
        return;
    lastRefusalLine_ = line;
    KTRefusalTip::show(widget, widget->mapToGlobal(cell.bottomLeft()), line);
}

void DVTableEditView::refuseTypedText(qint64 id, int column)
{
    KTEnvironment::beep();
    // Said beside the cell, or at the top of the grid when the rows do not show the record at
    // this moment (read again meanwhile): a refusal is never only a beep.
    const int row = rowOfRecord(id);
    if (row >= 0)
        emit dataChanged(index(row, column), index(row, column));
    if (tableView_)
        sayWhatColumnTakes(fields_.value(column), tableView_->viewport(),
                           row >= 0 ? tableView_->visualRect(index(row, column)) : QRect(QPoint(0, 0), QSize(1, 1)));
}

void DVTableEditView::setObjectValue(const QVariant& value, const QString& identifier, int row)
{
    setObjectValueOfRecord(value, identifier, rowidAt(row));
}

void DVTableEditView::setObjectValueOfRecord(const QVariant& value, const QString& identifier, qint64 id)
{
    if (!database_ || identifier == QLatin1String("id") || id < 0)
        return;
    const int column = int(fields_.indexOf(identifier));
    if (column < 0)
        return;
    const QString type = types_.value(column);
    if (type == QLatin1String("Relationship")) {
        openNested(identifier, id);
        return;
    }
    if (type == QLatin1String("Date") && value.typeId() == QMetaType::QString) {
        // Typed into the cell: any form a date is typed in; empty text clears it.
        const QString typed = value.toString();
        QVariant date;
        if (!typed.trimmed().isEmpty()) {
            const QDateTime read = typedDate(column, typed);
            if (!read.isValid()) {
                // Not a date: nothing is written, and the cell shows the stored date again.
                refuseTypedText(id, column);
                return;
            }
            date = read;
        }
        setObjectValueOfRecord(date, identifier, id);
        return;
    }
    if (type == QLatin1String("Number") && value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty()) {
        // Typed into the cell: the number the field's formatter reads; text it cannot read is
        // refused like a date's, and the stored number stays.
        const std::optional<double> number = typedNumber(column, value.toString());
        if (!number) {
            refuseTypedText(id, column);
            return;
        }
        setObjectValueOfRecord(*number, identifier, id);
        return;
    }
    if (comparedBeforeWrite(type)) {
        const QVariant current = objectValueOfRecord(identifier, id, true);
        if (value == current
            || database_->nativeToDb(value, pureName_, identifier, false)
                   == database_->nativeToDb(current, pureName_, identifier, false))
            return;  // nothing to write, and nothing changed
    }
    KTAlert alert = database_->insertNativeValue(value, pureName_, identifier, QString::number(id));
    // The row that shows the record now (the rows may have been read again since the person
    // chose it); none when it is not among them.
    const int row = rowOfRecord(id);
    if (alert) {
        if (!recordIsStored(id)) {
            // The record went (another program, a script): told in the grid's words, and the
            // rows stored are shown.
            sayRecordIsGone(id);
            QTimer::singleShot(0, this, &DVTableEditView::showStoredRows);
            return;
        }
        // Refused: nothing was stored, and the cell shows the stored value again.
        QMessageBox* box = alert.release();
        box->setParent(sheetWindow(), box->windowFlags() | Qt::Sheet);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        sheet_ = box;
        connect(box, &QDialog::finished, this, [this, box] {
            if (sheet_ == box)
                sheet_ = nullptr;
        });
        box->open();
        if (row >= 0)
            emit dataChanged(index(row, column), index(row, column));
        return;
    }
    DVRecordsDocument::setChanged(document_);
    if (row < 0)
        return;  // written into a record the rows do not show (any more)
    // The edited row alone is read again; its position stays.
    cache_.refreshRow(row);
    emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1)));
    if (tableView_) {
        tableView_->refreshDataPane();
        const qreal width = keepWidths_ ? 0 : widthOfValue(objectValue(identifier, row, true), type, column);
        if (width > tableView_->columnWidth(column))
            tableView_->setColumnWidth(column, int(std::ceil(width)));
    }
}

void DVTableEditView::setObjectValueOfRecordFromPanel(const QVariant& value, const QString& identifier, qint64 id)
{
    // Written as the Data window is left, often by the click into the grid that follows: the
    // cells stay where the person aimed it (a column widened to the value would move the cells
    // after it from under the mouse, and the click, or the keys after it, would go to another).
    const bool kept = keepWidths_;
    keepWidths_ = true;
    setObjectValueOfRecord(value, identifier, id);
    keepWidths_ = kept;
}

QWidget* DVTableEditView::sheetWindow() const
{
    if (window_)
        return window_;
    return tableView_ ? tableView_->window() : nullptr;
}

QMessageBox* DVTableEditView::beginSheet(const QString& message, const QString& informative, const QStringList& buttons,
                                         std::function<void(int)> done)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, sheetWindow(), Qt::Sheet);
    box->setInformativeText(informative);
    QList<QAbstractButton*> made;
    for (const QString& title : buttons)
        made << box->addButton(title, made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!made.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, made, done](int) {
        if (sheet_ == box)
            sheet_ = nullptr;
        if (done)
            done(int(made.indexOf(box->clickedButton())) + 1);
    });
    sheet_ = box;
    box->open();
    return box;
}

void DVTableEditView::tooManyRecords()
{
    KTEnvironment::beep();
    beginSheet(QStringLiteral("Too Many Records"), QStringLiteral("You can't add any more records to this subtable."),
               {QStringLiteral("OK")});
}

void DVTableEditView::setIds(const QStringList& ids)
{
    parentIds_.clear();
    QStringList quoted;
    for (const QString& id : ids) {
        if (id.isEmpty())
            continue;
        parentIds_ << id;
        quoted << QLatin1Char('\'') + DBDatabase::escapeQuotes(id) + QLatin1Char('\'');
    }
    inString_ = quoted.join(QLatin1Char(','));
}

int DVTableEditView::selectedRow() const
{
    if (!tableView_ || !tableView_->selectionModel())
        return -1;
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void DVTableEditView::selectRowAlone(int row)
{
    if (!tableView_ || row < 0 || row >= rowCount())
        return;
    tableView_->scrollTo(index(row, 0));
    tableView_->selectRow(row);
}

void DVTableEditView::addButton(QObject*)
{
    if (!tableIsKnown() || !hasResult_)
        return;
    if (isNested()) {
        addNested();
        return;
    }
    if (!KTDocumentRights::mayWriteTable(database_, pureName_, true))
        return;
    database_->executeQuery(QStringLiteral("INSERT INTO %1 (`id`) VALUES (NULL)").arg(DBDatabase::quoteIdentifier(pureName_)));
    if (!database_->lastSucceeded()) {
        beginSheet(QStringLiteral("The record was not added."), database_->lastFailureText(), {QStringLiteral("OK")}, nullptr);
        return;
    }
    DVRecordsDocument::setChanged(document_);
    // The new record is shown last at once; the table is not read again.
    const qint64 id = database_->lastInsertRowId();
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    cache_.appendRow(id);
    endInsertRows();
    selectRowAlone(row);
    // The keys go to the grid, its cursor on the new row's first field: typing fills it.
    if (tableView_) {
        tableView_->setCursor(row, columnCount() > 1 ? 1 : 0);
        tableView_->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Deleting --------------------------------------------------------------------------------

void DVTableEditView::removeButton(QObject*)
{
    const int row = selectedRow();
    if (row < 0 || !database_)
        return;
    // The question is about the record selected now: the answer deletes it, wherever the rows
    // read again meanwhile show it, and no other.
    const qint64 id = rowidAt(row);
    if (isNested()) {
        beginSheet(QStringLiteral("What do you want to delete?"),
                   QStringLiteral("Do you want to delete this record from just the relationship or permanently from the "
                                  "database?"),
                   {QStringLiteral("Remove from Relationship"), QStringLiteral("Delete from Database"), QStringLiteral("Cancel")},
                   [this, id](int answer) { removeButtonDidEnd(answer, id); });
        return;
    }
    if (KTSettings::standard().boolValue(QStringLiteral("DVPromptWhenDelete"))) {
        beginSheet(QStringLiteral("Are you sure you want to delete this row?"), QStringLiteral("This action cannot be undone."),
                   {QStringLiteral("Delete"), QStringLiteral("Don't Delete")},
                   [this, id](int answer) { d1(answer == 1 ? DeleteAnswer : DontDeleteAnswer, id); });
        return;
    }
    d1(DeleteAnswer, id);
}

void DVTableEditView::d1(int returnCode)
{
    d1(returnCode, rowidAt(selectedRow()));
}

void DVTableEditView::d1(int returnCode, qint64 id)
{
    if (returnCode == DeleteAnswer)
        deleteRecord(id);
}

void DVTableEditView::deleteRecord(qint64 id)
{
    if (id <= 0)
        return;
    const int row = rowOfRecord(id, qMax(0, selectedRow()));  // found while the table still holds it
    // Another program changed the table since the rows were counted: they are read again after
    // the delete (the rows after the deleted one, read from the counted positions, could stand
    // shifted), and the record shown after the deleted one is selected.
    const bool readAgain = cache_.changedByOthers();
    const qint64 next = row >= 0 ? rowidAt(row + 1) : -1;
    if (!database_->deleteFromTable(pureName_, QString::number(id))) {
        if (!database_->lastSucceeded())
            beginSheet(QStringLiteral("The record was not deleted."), database_->lastFailureText(), {QStringLiteral("OK")},
                       nullptr);
        return;
    }
    if (database_->changes() == 0) {
        // Deleted already (by another program or a script): nothing else goes.
        sayRecordIsGone(id);
        showStoredRows();
        return;
    }
    DVRecordsDocument::setChanged(document_);
    if (readAgain) {
        showStoredRows();
        if (const int now = rowOfRecord(next, qMax(0, row)); now >= 0 && tableView_)
            tableView_->selectRow(now);
    } else if (row >= 0) {
        // The row is taken out of the rows shown; a large table is not read again.
        beginRemoveRows(QModelIndex(), row, row);
        cache_.removeRow(row);
        endRemoveRows();
    }
    if (tableView_)
        tableView_->setToNA();
}

void DVTableEditView::removeButtonDidEnd(int returnCode)
{
    removeButtonDidEnd(returnCode, rowidAt(selectedRow()));
}

void DVTableEditView::removeButtonDidEnd(int returnCode, qint64 id)
{
    if (returnCode == RemoveFromRelationship)
        unlinkRecord(id);
    else if (returnCode == DeleteFromDatabase)
        deleteLinkedRecord(id);
}

void DVTableEditView::deleteLinkedRecord(qint64 id)
{
    // Refused before anything changes.
    const QString text = linkedIdOf(id);
    if (text.isEmpty())
        return;
    // The row goes, and with it its id from the parent row's stored list and from every list
    // that mirrors it, so no list names a deleted row.
    DVRelationshipManager::Result result = DVRelationshipManager::Failed;
    QString error;
    if (parent_) {
        result = parent_->childDeletedRow(this, relationship_, parentRowid_, text, isBackwards_, &error);
    } else {
        DVRelationshipManager store(database_, relationship_);
        result = store.deleteLinkedRow(text, QString::number(parentRowid_),
                                       isBackwards_ ? DVRelationshipManager::Child : DVRelationshipManager::Parent);
        error = store.lastError();
    }
    if (result != DVRelationshipManager::Linked) {
        linkNotMade(result, error.isEmpty() ? database_->lastFailureText() : error);
        return;
    }
    QStringList ids = parentIds_;
    ids.removeAll(text);
    setIds(ids);
    DVRecordsDocument::setChanged(document_);
    requery();
    if (tableView_)
        tableView_->setToNA();
}

// ---- Links -------------------------------------------------------------------------------------

namespace {

DVRelationshipManager::Side sideOf(bool backwards)
{
    return backwards ? DVRelationshipManager::Child : DVRelationshipManager::Parent;
}

}  // namespace

void DVTableEditView::linkNotMade(DVRelationshipManager::Result result, const QString& error)
{
    if (result == DVRelationshipManager::Refused) {
        tooManyRecords();
        return;
    }
    KTEnvironment::beep();
    beginSheet(QStringLiteral("The Link Could Not Be Changed"),
               QStringLiteral("Nothing was changed. %1").arg(error).trimmed(), {QStringLiteral("OK")});
}

void DVTableEditView::openNested(const QString& field, qint64 id)
{
    const KTDict definition = DVRecordsDocument::relationships(document_);
    const RelationshipDefinition::FieldLine found = RelationshipDefinition::lineForField(definition, pureName_, field);
    if (found.isNull() || id < 0 || !database_)
        return;
    if (!recordIsStored(id)) {
        sayRecordIsGone(id);
        showStoredRows();
        return;
    }
    // The row's list is read afresh: a nested view may have changed it since the grid read it.
    DVRelationshipManager store(database_, found.line);
    bool failed = false;
    const QString list = store.rawRowIndexes(QString::number(id), sideOf(found.backwards), &failed);
    if (failed) {
        // Not read: nothing opens as if the row linked no records.
        KTEnvironment::beep();
        beginSheet(QStringLiteral("The linked records could not be read."),
                   QStringLiteral("%1 Nothing was opened.").arg(store.lastError()), {QStringLiteral("OK")});
        return;
    }
    auto* nested = new DVTableEditView(found.relatedTable(), database_, window_, list, document_, this, int(id), found.line,
                                       found.backwards);
    if (container_)
        container_->addEditor(nested, field);
    else
        nested->setParent(this);
}

void DVTableEditView::addNested()
{
    DVRelationshipManager store(database_, relationship_);
    const QString parentRow = QString::number(parentRowid_);
    // One-to-one: the parent row takes no second link. Its list is read on its own side, in a
    // backwards view too.
    if (store.relationshipType() == RelationshipDefinition::OneToOne
        && !store.rawRowIndexes(parentRow, sideOf(isBackwards_)).isNull()) {
        tooManyRecords();
        requery();
        return;
    }
    QString newId;
    DVRelationshipManager::Result result = DVRelationshipManager::Failed;
    QString error;
    if (parent_) {
        result = parent_->childAddedNewRow(this, relationship_, parentRowid_, isBackwards_, &newId, &error);
    } else {
        result = store.addNewRow(parentRow, sideOf(isBackwards_), &newId);
        error = store.lastError();
    }
    if (result != DVRelationshipManager::Linked || newId.isEmpty()) {
        // A refused add leaves no new row behind.
        linkNotMade(result, error);
        requery();
        return;
    }
    DVRecordsDocument::setChanged(document_);
    setIds(parentIds_ + QStringList{newId});
    requery();
    for (int r = rowCount() - 1; r >= 0; --r)
        if (QString::number(rowidAt(r)) == newId) {
            selectRowAlone(r);
            break;
        }
}

void DVTableEditView::insertButton(QObject* sender)
{
    if (!isNested()) {
        // The container offers no insert in a top view.
        addButton(sender);
        qWarning("Relationship-less table calling -insertButton. Cleaned up by calling -addButton: instead");
        return;
    }
    if ((insertSheet_ && insertSheet_->isVisible()) || !tableIsKnown())
        return;
    insertSheet_ = new DVInsertRecord(this, sheetWindow(), database_, pureName_);
}

void DVTableEditView::insertButtonSheetEnded(const QString& rowid)
{
    if (!isNested()) {
        qWarning("Relationship-less table calling -insertButton. Cleaned up by calling -addButton: instead");
        return;
    }
    DVRelationshipManager store(database_, relationship_);
    const QString parentRow = QString::number(parentRowid_);
    if (store.relationshipType() == RelationshipDefinition::OneToOne
        && !store.rawRowIndexes(parentRow, sideOf(isBackwards_)).isNull()) {
        tooManyRecords();
        requery();
        return;
    }
    const QString id = DVRelationshipManager::isEmptyList(rowid) ? QString() : rowid.trimmed();
    if (id.isEmpty()) {
        KTEnvironment::beep();
        return;
    }
    DVRelationshipManager::Result result = DVRelationshipManager::Failed;
    QString error;
    if (parent_) {
        result = parent_->childUpdatedAdded(this, relationship_, parentRowid_, id, isBackwards_, &error);
    } else {
        result = store.addRowIndex(id, parentRow, sideOf(isBackwards_));
        error = store.lastError();
    }
    if (result == DVRelationshipManager::Linked) {
        // A row linked already is not listed twice.
        if (!parentIds_.contains(id))
            setIds(parentIds_ + QStringList{id});
        DVRecordsDocument::setChanged(document_);
    } else {
        linkNotMade(result, error);
    }
    requery();
}

void DVTableEditView::uninsertButton(QObject*)
{
    if (!isNested())
        return;
    unlinkRecord(rowidAt(selectedRow()));
}

QString DVTableEditView::linkedIdOf(qint64 id)
{
    if (id <= 0 || parentIds_.isEmpty()) {
        KTEnvironment::beep();
        return QString();
    }
    return QString::number(id);
}

void DVTableEditView::unlinkRecord(qint64 id)
{
    const QString text = linkedIdOf(id);
    if (text.isEmpty())
        return;
    DVRelationshipManager::Result result = DVRelationshipManager::Failed;
    QString error;
    if (parent_) {
        result = parent_->childUpdatedRemoved(this, relationship_, parentRowid_, text, isBackwards_, &error);
    } else {
        DVRelationshipManager store(database_, relationship_);
        result = store.removeRowIndex(text, QString::number(parentRowid_), sideOf(isBackwards_));
        error = store.lastError();
    }
    if (result != DVRelationshipManager::Linked) {
        linkNotMade(result, error);
        return;
    }
    QStringList ids = parentIds_;
    ids.removeAll(text);
    setIds(ids);
    requery();
    if (tableView_)
        tableView_->setToNA();
    DVRecordsDocument::setChanged(document_);
}

// The parent side: every link change of a nested view is made here, by a link store for the
// line. The parent's own grid is not read again.

DVRelationshipManager::Result DVTableEditView::childUpdatedAdded(DVTableEditView*, const KTDict& line, int parentRowid,
                                                                 const QString& addedIndex, bool backwards, QString* error)
{
    DVRelationshipManager store(database_, line);
    const DVRelationshipManager::Result result = store.addRowIndex(addedIndex, QString::number(parentRowid), sideOf(backwards));
    if (error)
        *error = store.lastError();
    return result;
}

DVRelationshipManager::Result DVTableEditView::childUpdatedRemoved(DVTableEditView*, const KTDict& line, int parentRowid,
                                                                   const QString& removedIndex, bool backwards, QString* error)
{
    DVRelationshipManager store(database_, line);
    const DVRelationshipManager::Result result =
        store.removeRowIndex(removedIndex, QString::number(parentRowid), sideOf(backwards));
    if (error)
        *error = store.lastError();
    return result;
}

DVRelationshipManager::Result DVTableEditView::childAddedNewRow(DVTableEditView*, const KTDict& line, int parentRowid,
                                                                bool backwards, QString* newId, QString* error)
{
    DVRelationshipManager store(database_, line);
    const DVRelationshipManager::Result result = store.addNewRow(QString::number(parentRowid), sideOf(backwards), newId);
    if (error)
        *error = store.lastError();
    return result;
}

DVRelationshipManager::Result DVTableEditView::childDeletedRow(DVTableEditView*, const KTDict& line, int parentRowid,
                                                               const QString& deletedIndex, bool backwards, QString* error)
{
    DVRelationshipManager store(database_, line);
    const DVRelationshipManager::Result result =
        store.deleteLinkedRow(deletedIndex, QString::number(parentRowid), sideOf(backwards));
    if (error)
        *error = store.lastError();
    return result;
}

// ---- Column order ------------------------------------------------------------------------------

bool DVTableEditView::moveColumnAtIndex(int from, int to)
{
    if (queryView_ && queryView_->isOpen())
        return false;
    if (!database_ || from == to)
        return false;
    KTList fields = database_->tableDesign(pureName_).list(QStringLiteral("Fields"));
    if (fields.isNull() || from < 0 || to < 0 || from >= fields.count() || to >= fields.count())
        return false;
    fields.move(from, to);
    // The order of fields is part of the document's design.
    DVRecordsDocument::setChanged(document_);
    return true;
}

void DVTableEditView::columnDidMove(int, int)
{
    QHash<QString, int> widths;
    if (tableView_)
        for (int c = 0; c < fields_.size(); ++c)
            widths.insert(fields_[c], tableView_->columnWidth(c));
    // Only the columns are laid out anew: the rows are read by field name, so the table is not
    // read again.
    resetColumns();
    if (tableView_)
        for (int c = 0; c < fields_.size(); ++c)
            if (widths.contains(fields_[c]))
                tableView_->setColumnWidth(c, widths.value(fields_[c]));
}

// ---- Row moves ---------------------------------------------------------------------------------

void DVTableEditView::gotoFirstRow(QObject*)
{
    if (rowCount() > 0) {
        selectRowAlone(0);
        refreshValueOfTextField();
    } else {
        KTEnvironment::beep();
    }
}

void DVTableEditView::gotoPreviousRow(QObject*)
{
    const int selected = selectedRow();
    if (rowCount() > 0 && selected > 0) {
        selectRowAlone(selected - 1);
        refreshValueOfTextField();
    } else {
        KTEnvironment::beep();
    }
}

void DVTableEditView::gotoNextRow(QObject*)
{
    const int selected = selectedRow();
    if (rowCount() > 0 && selected >= 0 && selected < rowCount() - 1) {
        selectRowAlone(selected + 1);
        refreshValueOfTextField();
    } else {
        KTEnvironment::beep();
    }
}

void DVTableEditView::gotoLastRow(QObject*)
{
    if (rowCount() > 0) {
        selectRowAlone(rowCount() - 1);
        followLast_ = !cache_.isCounted();
        updateHurry();
        refreshValueOfTextField();
    } else {
        KTEnvironment::beep();
    }
}

void DVTableEditView::refreshValueOfTextField(QObject*)
{
    if (!rowTextField_)
        return;
    const int selected = selectedRow();
    const QSignalBlocker quiet(rowTextField_);
    rowTextField_->setText(rowCount() > 0 && selected >= 0 ? QString::number(selected + 1) : QString());
}

void DVTableEditView::controlTextDidChange()
{
    const int n = rowTextField_ ? rowTextField_->text().trimmed().toInt() : 0;
    if (rowCount() > 0 && n >= 1 && n <= rowCount())
        selectRowAlone(n - 1);
}

void DVTableEditView::gotoRowTextField()
{
    const int n = rowTextField_ ? rowTextField_->text().trimmed().toInt() : 0;
    if (rowCount() > 0 && n >= 1 && n <= rowCount())
        selectRowAlone(n - 1);
    else if (n < 1 || !selectRowOnceCounted(n - 1))
        KTEnvironment::beep();
}

// The bottom bar's own moves act while the record switcher is shown; past either end they
// stay where they are.
void DVTableEditView::gotoStartButton(QObject*)
{
    if (switcher_ && switcher_->isShown())
        selectRowAlone(0);
}

void DVTableEditView::backButton(QObject*)
{
    if (switcher_ && switcher_->isShown())
        selectRowAlone(selectedRow() - 1);
}

void DVTableEditView::forwardButton(QObject*)
{
    if (switcher_ && switcher_->isShown())
        selectRowAlone(selectedRow() + 1);
}

void DVTableEditView::gotoEndButton(QObject*)
{
    if (switcher_ && switcher_->isShown()) {
        selectRowAlone(rowCount() - 1);
        followLast_ = !cache_.isCounted();
        updateHurry();
    }
}

void DVTableEditView::gotoSheetButton(QObject*)
{
    if (!switcher_ || !switcher_->isShown())
        return;
    auto* sheet = new QInputDialog(sheetWindow(), Qt::Sheet);
    sheet->setObjectName(QStringLiteral("askForRecord"));
    sheet->setLabelText(QStringLiteral("Go to record:"));
    sheet->setInputMode(QInputDialog::IntInput);
    // While the rows are counted, a number past them waits for the count.
    sheet->setIntRange(1, hasResult_ && !cache_.isCounted() ? INT_MAX : qMax(1, rowCount()));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QInputDialog::intValueSelected, this, [this](int n) { gotoSheetFinished(n - 1); });
    sheet->open();
}

void DVTableEditView::gotoSheetFinished(int row)
{
    if (!selectRowOnceCounted(row))
        selectRowAlone(row);
}

// ---- Sorting -------------------------------------------------------------------------------------

DVTableDataHeaderCell* DVTableEditView::headerCell(int column) const
{
    return column >= 0 && size_t(column) < headerCells_.size() ? headerCells_[size_t(column)].get() : nullptr;
}

void DVTableEditView::tableViewDidClickTableColumn(int column)
{
    DVTableDataHeaderCell* cell = headerCell(column);
    if (!cell || fields_.value(column).isEmpty())
        return;
    const bool same = !sortField_.isEmpty() && sortGeneration_ == generation_ && sortColumnIndex_ == column;
    if (same && sortIsAscending_) {
        sortIsAscending_ = false;
        cell->setSortType(1);
    } else if (same) {
        sortField_.clear();
        sortIsAscending_ = false;
        sortColumnIndex_ = -1;
        cell->setSortType(-1);
    } else {
        if (sortGeneration_ == generation_)
            if (DVTableDataHeaderCell* old = headerCell(sortColumnIndex_))
                old->setSortType(-1);
        sortField_ = fields_[column];
        sortColumnIndex_ = column;
        sortGeneration_ = generation_;
        sortIsAscending_ = true;
        cell->setSortType(0);
    }
    // A narrow column widens so that its title stays whole beside the triangle.
    if (tableView_ && cell->sortType() >= 0 && tableView_->columnWidth(column) < cell->sortedMinimumWidth())
        tableView_->setColumnWidth(column, int(std::ceil(cell->sortedMinimumWidth())));
    requery();
    if (tableView_)
        tableView_->horizontalHeader()->viewport()->update();
}

// ---- Column widths -------------------------------------------------------------------------------

int DVTableEditView::sampleSize(int columns)
{
    if (columns <= 0)
        return 0;
    return qMin(100, int(std::ceil(800.0 / columns)));
}

unsigned DVTableEditView::C9RandomUIntegerBetween(unsigned a, unsigned b)
{
    const unsigned n = b - a + 1;
    const unsigned c = unsigned(double(n) * double(::random()) / 2147483647.0);
    return c == n ? a : a + c;
}

QFont DVTableEditView::attribtuesForColumn(int) const
{
    return tableView_ ? tableView_->font() : QFont();
}

void DVTableEditView::redisplayTable()
{
    if (!redisplay_)
        return;
    redisplay_ = false;
    buildAutosizingInformation();
}

QString DVTableEditView::sampleText(int column, const QVariant& value, const QString& type, bool* isText) const
{
    *isText = true;
    if (type == QLatin1String("List") && value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(kListJoin);
    if (type == QLatin1String("Options")) {
        const QStringList options = options_.value(column);
        const int at = value.isValid() ? value.toInt() : -1;
        return (at >= 0 && at < options.size() ? options[at] : QString()) + QStringLiteral(">>");
    }
    const KTFormatter* formatter = size_t(column) < formattings_.size() ? formattings_[size_t(column)].formatter() : nullptr;
    if (formatter && value.isValid()) {
        const QString text = formatter->stringForObjectValue(value);
        *isText = !text.isNull() && !text.isEmpty();
        return text;
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    *isText = false;
    return QString();
}

qreal DVTableEditView::widthOfValue(const QVariant& value, const QString& datatype, int column) const
{
    if (datatype == QLatin1String("Yes/No"))
        return 21;
    bool isText = false;
    const QString text = sampleText(column, value, datatype, &isText);
    if (!isText)
        return 42;
    return 8 + shownTextWidth(QFontMetricsF(attribtuesForColumn(column)), text);
}

qreal DVTableEditView::widestText() const
{
    // A grid not on the screen has no width of its own yet.
    const int room = tableView_ && tableView_->isVisible() ? tableView_->viewport()->width() : 0;
    return room > 0 ? qBound<qreal>(100, room / 3.0, kWidestText) : kWidestText;
}

qreal DVTableEditView::shownTextWidth(const QFontMetricsF& metrics, const QString& text) const
{
    // The cell shows the value's first line; no column is made wider than widestText() by its
    // values, and only what so wide a column shows is measured.
    return qMin(metrics.horizontalAdvance(KTShownText::cut(text, KTShownText::kWidest)), widestText());
}

void DVTableEditView::buildAutosizingInformation()
{
    if (!tableView_)
        return;
    // Rows are sampled among those held already (the screen shown, the pages read before):
    // measuring must not read through a large table, nor read a page for each sample.
    std::vector<int> held = cache_.heldPositions();
    if (held.empty() && rowCount() > 0) {
        cache_.rowAt(qMax(0, tableView_->rowAt(0)));
        held = cache_.heldPositions();
    }
    const int rows = int(held.size());
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    ::srandom(unsigned(reference.secsTo(QDateTime::currentDateTimeUtc())));
    const int columns = int(fields_.size());
    const int sample = sampleSize(columns);
    const QFontMetricsF metrics(attribtuesForColumn(0));
    // The rows measured: distinct rows picked at random, every row when there are no more than
    // the sample size (a random pick with repeats could miss the widest of a few values).
    std::vector<int>& order = held;
    QHeaderView* header = tableView_->horizontalHeader();
    const int stretched = header->stretchLastSection() ? header->logicalIndex(header->count() - 1) : -1;
    for (int c = 0; c < columns; ++c) {
        DVTableDataHeaderCell* cell = headerCell(c);
        const qreal width = (cell ? cell->idealWidth() : 0) + 6;
        qreal best = 10;
        const QString type = types_.value(c);
        const int picks = qMin(rows, sample);
        for (int i = 0; i < picks; ++i) {
            if (picks < rows)
                std::swap(order[size_t(i)], order[size_t(C9RandomUIntegerBetween(unsigned(i), unsigned(rows - 1)))]);
            const int row = order[size_t(i)];
            const QVariant value = objectValue(fields_[c], row, true);
            if (type == QLatin1String("Yes/No")) {
                best = 21;
                break;
            }
            if (isMedia(type)) {
                best = 30;
                break;
            }
            bool isText = false;
            const QString text = sampleText(c, value, type, &isText);
            best = qMax(best, isText ? 8 + shownTextWidth(metrics, text) : 42.0);
            if (best >= 8 + widestText())
                break;  // no value can make it wider
        }
        const qreal chosen = qMax(width, best);
        const int measured = int(std::ceil(types_.value(c) == QLatin1String("Relationship") ? qMax(chosen, 42.0) : chosen));
        // The last column stretched wider than its measure keeps its width: set to the measure,
        // it would shrink and stretch again, and the whole grid be laid out and drawn twice.
        if (c == stretched && tableView_->columnWidth(c) >= measured)
            continue;
        tableView_->setColumnWidth(c, measured);
    }
}

// ---- Renames -------------------------------------------------------------------------------------

void DVTableEditView::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind == QLatin1String("Tables") && oldName == pureName_) {
        name_ = newName;
        pureName_ = newName;
        requery();
    } else if (kind == QLatin1String("Queries")) {
        queryView_->itemDidRename(kind, oldName, newName);
    }
}

// ---- The item model ------------------------------------------------------------------------------

int DVTableEditView::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !hasResult_ ? 0 : cache_.rowCount();
}

int DVTableEditView::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

QString DVTableEditView::displayText(int column, const QVariant& value) const
{
    const QString type = types_.value(column);
    if (!value.isValid() || type == QLatin1String("Yes/No") || isMedia(type))
        return QString();
    if (type == QLatin1String("Options")) {
        const QStringList options = options_.value(column);
        const int at = value.toInt();
        return at >= 0 && at < options.size() ? options[at] : QString();
    }
    if (type == QLatin1String("List"))
        return value.toStringList().join(QStringLiteral(", "));
    if (size_t(column) < formattings_.size())
        return formattings_[size_t(column)].text(value);
    return value.toString();
}

QVariant DVTableEditView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= fields_.size())
        return QVariant();
    auto* self = const_cast<DVTableEditView*>(this);
    const int column = index.column();
    const QString type = types_.value(column);
    switch (role) {
    case DVTableDataCellDelegate::TypeRole:
        return type;
    case kOptionsRole:
        return options_.value(column);
    case Qt::DecorationRole:
        return isMedia(type) ? QVariant(KTImage::named(buttonImageName(type))) : QVariant();
    case Qt::EditRole:
        return self->objectValue(fields_[column], index.row(), true);
    case Qt::DisplayRole:
        return isMedia(type) ? QVariant() : QVariant(displayText(column, self->objectValue(fields_[column], index.row(), true)));
    case Qt::TextAlignmentRole:
        return type == QLatin1String("Number") ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return QVariant();
    }
}

bool DVTableEditView::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setObjectValue(value, fields_.value(index.column()), index.row());
    return true;
}

QVariant DVTableEditView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::UserRole)
        return fields_[section];
    return QVariant();
}

Qt::ItemFlags DVTableEditView::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QString type = types_.value(index.column());
    if (type != QLatin1String("Primary Key") && type != QLatin1String("Relationship") && !isMedia(type))
        f |= Qt::ItemIsEditable;
    return f;
}
