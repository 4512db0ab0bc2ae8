#include "records/DVTableDataTableView.h"

#include "core/data/KTDatabase.h"
#include "core/data/RNFileWrapper.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTFilePanel.h"
#include "platform/KTFileSystem.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "platform/KTMovieExport.h"
#include "records/DVCellTransfer.h"
#include "records/DVTableDataHeaderView.h"
#include "records/DVTableDataSource.h"
#include "toolkit/controls/AllBlue.h"
#include "toolkit/controls/KTShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

const QColor kBelowRows = QColor::fromRgbF(0.27f, 0.27f, 0.27f);
const QColor kDropFill = QColor::fromRgbF(0.086f, 0.349f, 0.855f, 0.0833f);
const QColor kDropOutline = QColor::fromRgbF(0.086f, 0.349f, 0.855f);
constexpr float kLine1 = 6, kLine2 = 3, kPhaseMax = 9, kFps = 40, kStartPhase = 0, kPhaseDiff = 2;

bool isMedia(const QString& type)
{
    return type == QLatin1String("Image") || type == QLatin1String("Audio") || type == QLatin1String("Video")
           || type == QLatin1String("Attachment");
}

QString afterLastDot(const QString& identifier)
{
    const int dot = int(identifier.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? identifier : identifier.mid(dot + 1);
}

}  // namespace

DVTableDataTableView::DVTableDataTableView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("tableView"));
    header_ = new DVTableDataHeaderView(this);
    setHorizontalHeader(header_);
    header_->setSectionsMovable(true);
    connect(header_, &QHeaderView::sectionMoved, this, &DVTableDataTableView::sectionMoved);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(19);
    verticalHeader()->setMinimumSectionSize(10);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Mid, gridColour());
    p.setColor(QPalette::Dark, gridColour());
    setPalette(p);
    setGridStyle(Qt::SolidLine);
    KTEditsUnderWay::add(this, {[this] { return isTypingIntoCell(); }, [this] { return commitTyping(); }, {}});
}

DVTableDataTableView::~DVTableDataTableView() = default;

QColor DVTableDataTableView::gridColour()
{
    return QColor::fromRgbF(0.675f, 0.698f, 0.733f);
}

DVTableDataSource* DVTableDataTableView::dataSource() const
{
    return dynamic_cast<DVTableDataSource*>(model());
}

QString DVTableDataTableView::columnIdentifier(int column) const
{
    return model() ? model()->headerData(column, Qt::Horizontal, Qt::UserRole).toString() : QString();
}

QString DVTableDataTableView::fieldType(int column) const
{
    DVTableDataSource* ds = dataSource();
    return ds && column >= 0 ? ds->datatypeForColumn(columnIdentifier(column)) : QString();
}

bool DVTableDataTableView::cursorIsValid() const
{
    return editing_ && editingrow_ >= 0 && editingcolumn_ >= 0;
}

bool DVTableDataTableView::cursorInside() const
{
    return cursorIsValid() && model() && editingcolumn_ < model()->columnCount() && editingrow_ < model()->rowCount();
}

qint64 DVTableDataTableView::recordAt(int row) const
{
    DVTableDataSource* ds = dataSource();
    return ds && row >= 0 ? ds->recordIdAt(row) : -1;
}

void DVTableDataTableView::setCursorRow(int row)
{
    editingrow_ = row;
    editingId_ = recordAt(row);
}

bool DVTableDataTableView::cursorOnRecord() const
{
    return editing_ && editingcolumn_ >= 0 && editingId_ >= 0;
}

bool DVTableDataTableView::cursorCell() const
{
    return !cursorRecordWent() && cursorInside();
}

bool DVTableDataTableView::cursorRecordWent() const
{
    if (!cursorOnRecord() || editingrow_ >= 0)
        return false;
    if (DVTableDataSource* ds = dataSource())
        ds->sayRecordIsGone(editingId_);
    return true;
}

void DVTableDataTableView::reset()
{
    QTableView::reset();
    ++resets_;
    DVTableDataSource* ds = dataSource();
    if (!ds)
        return;
    // The rows were read again: the cursor stays on its record wherever it is shown now, and on
    // no row when it went (its record is kept, so that a command on it says so).
    if (editingId_ >= 0)
        editingrow_ = ds->rowOfRecord(editingId_, qMax(0, editingrow_));
    if (tokenEditor_ && customEditId_ >= 0) {
        const int row = ds->rowOfRecord(customEditId_, qMax(0, customEditRow_));
        customEditRow_ = row;
        if (row >= 0 && model())
            tokenEditor_->setGeometry(visualRect(model()->index(row, customEditColumn_)));
        else
            tokenEditor_->hide();
    }
}

// ---- The data panel ---------------------------------------------------------------------------

void DVTableDataTableView::panelComplete()
{
    DVTableDataSource* ds = dataSource();
    if (auto* panel = ds ? dynamic_cast<DVDataPanelEditing*>(ds->dataPanel()) : nullptr)
        panel->complete();
}

void DVTableDataTableView::pointPanel(const QString& column, int row)
{
    DVTableDataSource* ds = dataSource();
    if (auto* panel = ds ? dynamic_cast<DVDataPanelEditing*>(ds->dataPanel()) : nullptr)
        panel->startEditingForDatasource(model(), column, row);
}

void DVTableDataTableView::showPanel()
{
    DVTableDataSource* ds = dataSource();
    if (auto* panel = ds ? dynamic_cast<DVDataPanelEditing*>(ds->dataPanel()) : nullptr)
        panel->makeKeyAndOrderFront();
}

void DVTableDataTableView::updateEditBox()
{
    if (cursorIsValid())
        pointPanel(afterLastDot(columnIdentifier(editingcolumn_)), editingrow_);
    viewport()->update();
}

void DVTableDataTableView::refreshDataPane()
{
    if (cursorIsValid())
        pointPanel(columnIdentifier(editingcolumn_), editingrow_);
}

void DVTableDataTableView::setToNA()
{
    editing_ = false;
    editingrow_ = -1;
    editingcolumn_ = -1;
    editingId_ = -1;
    panelComplete();
    pointPanel(QString(), -1);
    viewport()->update();
}

void DVTableDataTableView::setCursor(int row, int column)
{
    editing_ = true;
    setCursorRow(row);
    editingcolumn_ = column;
    viewport()->update();
    panelComplete();
    pointPanel(columnIdentifier(column), row);
}

// ---- In-place editing -------------------------------------------------------------------------

bool DVTableDataTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Editors open only when the grid asks; other triggers still reach the cell (check boxes).
    if (!startEditing_ && trigger == AllEditTriggers)
        return false;
    return QTableView::edit(index, trigger, event);
}

int DVTableDataTableView::newEditColumn(int column, int row)
{
    // The cell entered shows what is stored: rows another program deleted are gone first, and
    // the cell entered is the one of the record the row showed, wherever it is shown now.
    if (DVTableDataSource* ds = dataSource(); ds && state() != EditingState) {
        const qint64 id = recordAt(row);
        if (ds->showStoredRowsIfChanged() && id >= 0) {
            row = ds->rowOfRecord(id, row);
            if (row < 0) {
                ds->sayRecordIsGone(id);
                return -1;
            }
        }
    }
    if (!model() || column < 0 || row < 0 || column >= model()->columnCount() || row >= model()->rowCount())
        return -1;
    const QString type = fieldType(column);
    if (isMedia(type)) {
        showPanel();
        pointPanel(columnIdentifier(column), row);
    } else if (type == QLatin1String("Date")) {
        // A date is typed into the cell itself; the data panel (when shown) follows it but
        // does not take the keys.
        pointPanel(columnIdentifier(column), row);
    }
    const QModelIndex index = model()->index(row, column);
    setCurrentIndex(index);
    startEditing_ = true;
    edit(index, AllEditTriggers, nullptr);
    startEditing_ = false;
    setCursorRow(row);
    editingcolumn_ = column;
    viewport()->update();
    return row;
}

void DVTableDataTableView::abandonEditing()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DVTableDataTableView::commitEditing()
{
    if (tokenEditor_)
        tokenFieldDone();
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QString DVTableDataTableView::commitTyping()
{
    if (tokenEditor_) {
        tokenFieldDone();
        return QString();
    }
    if (state() != EditingState)
        return QString();
    auto* field = qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
    const QString identifier = columnIdentifier(currentIndex().column());
    if (DVTableDataSource* ds = dataSource();
        ds && field && KTShownText::holdsWhole(field) && !ds->acceptsTypedText(identifier, field->text())) {
        const QString takes = ds->whatColumnTakes(identifier);
        return takes.isEmpty() ? QStringLiteral("\u201C%1\u201D does not take \u201C%2\u201D.").arg(identifier, field->text())
                               : takes;
    }
    commitEditing();
    return QString();
}

void DVTableDataTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    const bool was = currentChanging_;
    currentChanging_ = true;
    QTableView::currentChanged(current, previous);
    currentChanging_ = was;
}

void DVTableDataTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The table ends the editor of a cell it leaves for another row with a "submit", as if the
    // person had pressed Return in it: when another row is chosen by a command (Add Record
    // selects the new row) or by a click the editor did not hear of (its window was not the
    // active one). That is no Return: the grid neither moves on from the cell nor adds a record
    // after the last one.
    if (currentChanging_)
        hint = QAbstractItemDelegate::NoHint;
    // The value was handed to the model (commitData) before the editor closes.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // An edit left without a value (Escape, an Options pop-up closed without a choice): the keys
    // go back to the grid, also from an editor whose pop-up held them (in a window not active
    // yet, once it is).
    if (hint == QAbstractItemDelegate::RevertModelCache && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    DVTableDataSource* ds = dataSource();
    if (!model() || !ds) 
        return;
    const bool moves = hint == QAbstractItemDelegate::SubmitModelCache || hint == QAbstractItemDelegate::EditNextItem
                       || hint == QAbstractItemDelegate::EditPreviousItem;
    // Return and Tab move on from the record edited, wherever it stands once the rows changed
    // behind the grid's back are shown as stored (the cursor follows its record); from none
    // when it went.
    if (moves && editingId_ >= 0 && ds->showStoredRowsIfChanged() && editingrow_ < 0) {
        ds->sendOffCaches();
        return;
    }
    const int r = editingrow_, c = editingcolumn_;
    const int R = model()->rowCount(), C = model()->columnCount();
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache:  // Return
        if (r >= R - 1) {
            // A row gone from the table adds nothing: the grid shows what is stored instead.
            if (!ds->rowIsStored(r))
                break;
            ds->addButton(this);
            newEditColumn(c, r + 1);
        } else {
            newEditColumn(c, r + 1);
        }
        break;
    case QAbstractItemDelegate::EditPreviousItem:  // Shift-Tab
        if (c > 1)
            newEditColumn(c - 1, r);
        else if (c == 1 && r != 0)
            newEditColumn(C - 1, r - 1);
        break;
    case QAbstractItemDelegate::EditNextItem:  // Tab
        if (c < C - 1)
            newEditColumn(c + 1, r);
        else if (r < R - 1)
            newEditColumn(1, r + 1);
        else if (C > 1 && ds->rowIsStored(r)) {
            ds->addButton(this);
            newEditColumn(1, r + 1);
        }
        break;
    default:
        break;
    }
    ds->sendOffCaches();
}

// ---- Keys, clicks and selection ---------------------------------------------------------------

void DVTableDataTableView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const int columns = model() ? model()->columnCount() : 0;
    // A key that goes to a cell finds the rows as they are stored now, and acts on the record it
    // was pressed on: Up, Down and the page keys on the selected one, the others on the cursor's
    // (both stay on their records when the rows are read again). When that record went, the
    // person is told and the key does nothing.
    const bool bySelection = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const bool byCursor = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right
                          || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F4
                          || startsTyping(event) || (editing_ && editingrow_ < 0 && startsTypingOnRecord(event));
    if (DVTableDataSource* ds = dataSource(); ds && state() != EditingState && (bySelection || byCursor)) {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        const qint64 chosen = bySelection ? (selected.isEmpty() ? -1 : recordAt(selected.first().row()))
                                          : (cursorOnRecord() ? editingId_ : -1);
        const int near = bySelection ? (selected.isEmpty() ? 0 : selected.first().row()) : qMax(0, editingrow_);
        const bool reread = ds->showStoredRowsIfChanged();
        if (chosen >= 0 && (reread || (byCursor && editingrow_ < 0)) && ds->rowOfRecord(chosen, near) < 0) {
            // Told once; then nothing is chosen, and keys typed next go nowhere.
            clearSelection();
            setToNA();
            ds->sayRecordIsGone(chosen);
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (cursorInside() && fieldType(editingcolumn_) == QLatin1String("Options"))
            openOptionsPopup(editingrow_, editingcolumn_);
        else
            newEditColumn(editingcolumn_, editingrow_);
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Backtab || (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier))) {
        if (editingcolumn_ >= 2)
            --editingcolumn_;
        updateEditBox();
        return;
    }
    if (key == Qt::Key_Right || key == Qt::Key_Tab) {
        if (editingcolumn_ + 1 < columns)
            ++editingcolumn_;
        updateEditBox();
        return;
    }
    if (key == Qt::Key_Escape) {
        abandonEditing();
        editing_ = true;
        editingrow_ = -1;
        editingcolumn_ = -1;
        editingId_ = -1;
        viewport()->update();
        panelComplete();
        pointPanel(QString(), -1);
        return;
    }
    if (startsTyping(event)) {
        // A character typed on the cursor cell begins editing it, the character first.
        const int column = editingcolumn_;
        const int row = newEditColumn(column, editingrow_);
        if (row < 0)
            return;
        if (auto* field = qobject_cast<QLineEdit*>(indexWidget(model()->index(row, column)))) {
            field->setText(event->text());
            field->setModified(true);  // typed: the cell's new value
        }
        return;
    }
    // On an Options cell, Space, Return, Alt+Up/Down and F4 open its pop-up of choices.
    const bool popupKey = key == Qt::Key_Space || key == Qt::Key_F4
                          || ((key == Qt::Key_Down || key == Qt::Key_Up) && (event->modifiers() & Qt::AltModifier));
    if (popupKey && cursorInside() && fieldType(editingcolumn_) == QLatin1String("Options")) {
        openOptionsPopup(editingrow_, editingcolumn_);
        return;
    }
    if (event->text().contains(QLatin1Char(' ')) && cursorIsValid()) {
        pointPanel(columnIdentifier(editingcolumn_), editingrow_);
        showPanel();
    }
    const bool toLastRow = key == Qt::Key_End && (event->modifiers() & Qt::ControlModifier);
    // Without a current cell the table would move to the first one: Ctrl+End goes to the end
    // from the first cell.
    if (toLastRow && !currentIndex().isValid() && model() && model()->rowCount() > 0 && selectionModel())
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QTableView::keyPressEvent(event);
    // To the last row: while the rows are still counted, the source keeps the grid there.
    if (toLastRow)
        if (DVTableDataSource* ds = dataSource())
            ds->gridWentToLastRow();
}

bool DVTableDataTableView::startsTyping(const QKeyEvent* event) const
{
    return cursorInside() && startsTypingOnRecord(event);
}

bool DVTableDataTableView::startsTypingOnRecord(const QKeyEvent* event) const
{
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.contains(QLatin1Char(' ')) || editingcolumn_ < 0
        || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
        return false;
    const QString type = fieldType(editingcolumn_);
    return type == QLatin1String("Text") || type == QLatin1String("Number") || type == QLatin1String("Date")
           || type == QLatin1String("File Path");
}

void DVTableDataTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty())
        return;
    if (!editing_ || editingcolumn_ == -1) {
        editing_ = true;
        if (editingcolumn_ == -1)
            editingcolumn_ = model()->columnCount() == 1 ? 0 : 1;
    }
    setCursorRow(rows.first().row());
    updateEditBox();
}

template <typename Handler>
void DVTableDataTableView::sendMoved(QMouseEvent* event, const QPoint& at, Handler handler)
{
    if (at == event->position().toPoint()) {
        handler(event);
        return;
    }
    const QPointF by = QPointF(at) - event->position();
    QMouseEvent moved(event->type(), QPointF(at), event->scenePosition() + by, event->globalPosition() + by,
                      event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    moved.setTimestamp(event->timestamp());
    handler(&moved);
    event->setAccepted(moved.isAccepted());
}

QPoint DVTableDataTableView::scrollOffsets() const
{
    return QPoint(horizontalOffset(), verticalOffset());
}

std::optional<QPoint> DVTableDataTableView::gesturePoint(const QPoint& at, bool bringIntoView)
{
    if (gestureGone_)
        return std::nullopt;
    if (pressedId_ < 0 || !model())
        return at + gestureShift_;
    if (resets_ != pressResets_) {
        // The rows were read again since the press: the click goes on at the record pressed.
        pressResets_ = resets_;
        DVTableDataSource* ds = dataSource();
        pressedRow_ = ds ? ds->rowOfRecord(pressedId_, qMax(0, pressedRow_)) : -1;
        if (pressedRow_ < 0) {
            gestureGone_ = true;
            return std::nullopt;
        }
        scrollTo(model()->index(pressedRow_, pressedColumn_));
    }
    // How far the cell pressed moved in sight since the press (its record's row read again, a
    // column before it widened, the grid scrolled by itself to keep the rows in sight on their
    // records or to show the cell, the grid itself moved in its window as a bar above it opened
    // or closed), less what the person scrolled: the person's own scrolling while the button is
    // down moves nothing, the mouse goes on over what it is over.
    const QModelIndex cell = model()->index(pressedRow_, pressedColumn_);
    const auto shift = [&] {
        return visualRect(cell).topLeft() - pressedVisual_ + personScroll_ + viewport()->mapToGlobal(QPoint())
            - pressedOrigin_;
    };
    gestureShift_ = shift();
    if (bringIntoView && !viewport()->rect().contains(at + gestureShift_)) {
        scrollTo(cell);
        gestureShift_ = shift();
    }
    return at + gestureShift_;
}

void DVTableDataTableView::wheelEvent(QWheelEvent* event)
{
    const QPoint before = scrollOffsets();
    QTableView::wheelEvent(event);
    personScroll_ += scrollOffsets() - before;
}

void DVTableDataTableView::timerEvent(QTimerEvent* event)
{
    // The grid scrolls by itself as the mouse is dragged past its edge, as the person asks.
    const bool dragging = state() == DragSelectingState || state() == DraggingState;
    const QPoint before = scrollOffsets();
    QTableView::timerEvent(event);
    if (dragging)
        personScroll_ += scrollOffsets() - before;
}

void DVTableDataTableView::mousePressEvent(QMouseEvent* event)
{
    QPoint at = event->position().toPoint();
    DVTableDataSource* ds = dataSource();
    // The second click of a double click: the person aimed both at the cell the first reached.
    const bool secondClick = pressedId_ >= 0 && !gestureGone_ && releasedAt_ != 0 && event->button() == Qt::LeftButton
        && event->timestamp() >= releasedAt_
        && event->timestamp() - releasedAt_ <= quint64(std::max(0, QApplication::doubleClickInterval()))
        && (event->globalPosition() - releasedGlobal_).manhattanLength() <= QApplication::startDragDistance();
    releasedAt_ = 0;
    if (!secondClick) {
        pressedId_ = -1;
        gestureShift_ = QPoint();
        gestureGone_ = false;
    }
    if (ds && model() && event->button() == Qt::LeftButton) {
        // The click is meant for the record shown under the mouse. A cell is entered among the
        // rows that are stored now: when they are read again first (or while the click lasts),
        // the click (its release and double click too) goes to that record's cell wherever it
        // is shown now; to none when the record went, and the person is told.
        const int row = rowAt(at.y()), column = columnAt(at.x());
        if (!secondClick && row >= 0 && column >= 0) {
            pressedId_ = recordAt(row);
            pressedRow_ = row;
            pressedColumn_ = column;
            pressedVisual_ = visualRect(model()->index(row, column)).topLeft();
            pressedOrigin_ = viewport()->mapToGlobal(QPoint());
            personScroll_ = QPoint();
            pressResets_ = resets_;
        }
        if (state() != EditingState)
            ds->showStoredRowsIfChanged();
        const std::optional<QPoint> moved = gesturePoint(at, true);
        if (!moved) {
            // Nothing is chosen: keys typed next go nowhere.
            clearSelection();
            setToNA();
            ds->sayRecordIsGone(pressedId_);
            event->accept();
            return;
        }
        at = *moved;
    }
    sendMoved(event, at, [this](QMouseEvent* e) { QTableView::mousePressEvent(e); });
    // The cell pressed, wherever choosing it moved it.
    if (ds && model() && event->button() == Qt::LeftButton)
        if (const std::optional<QPoint> still = gesturePoint(event->position().toPoint(), true))
            at = *still;
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    if (event->button() != Qt::LeftButton)
        return;
    if (row >= 0 && column >= 0) {
        setCursor(row, column);
        // An Options cell is a pop-up: a click opens its choices.
        if (fieldType(column) == QLatin1String("Options"))
            openOptionsPopup(row, column);
    } else {
        editing_ = false;
        viewport()->update();
        panelComplete();
        pointPanel(QString(), -1);
    }
}

void DVTableDataTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click whose record went ends off the cells: nothing is toggled or opened.
    const QPoint at = gesturePoint(event->position().toPoint()).value_or(QPoint(-width(), -height()));
    if (event->button() == Qt::LeftButton) {
        releasedAt_ = event->timestamp();
        releasedGlobal_ = event->globalPosition();
    }
    sendMoved(event, at, [this](QMouseEvent* e) { QTableView::mouseReleaseEvent(e); });
}

void DVTableDataTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || pressedId_ < 0) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    const std::optional<QPoint> at = gesturePoint(event->position().toPoint());
    if (!at)
        return;
    sendMoved(event, *at, [this](QMouseEvent* e) { QTableView::mouseMoveEvent(e); });
}

void DVTableDataTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The second click of the click begun by the last press: on the record pressed.
    const std::optional<QPoint> moved = gesturePoint(event->position().toPoint(), true);
    if (!moved)
        return;
    const QPoint at = *moved;
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    if (row < 0 || column < 0)
        return;
    const QString type = fieldType(column);
    if (type == QLatin1String("Text") || type == QLatin1String("Number") || type == QLatin1String("Date")) {
        // A date is typed into its cell like text: the data panel, when shown, follows the
        // cell but does not take the keys.
        abandonEditing();
        newEditColumn(column, row);
    } else if (type == QLatin1String("List")) {
        openTokenEditor(row, column);
    } else if (isMedia(type)) {
        setCursor(row, column);
        showPanel();
    }
}

void DVTableDataTableView::openOptionsPopup(int row, int column)
{
    row = newEditColumn(column, row);
    if (row < 0)
        return;
    if (auto* box = qobject_cast<QComboBox*>(indexWidget(model()->index(row, column))))
        box->showPopup();
}

// The List editor: the items as tokens separated by commas, written back as a list.
void DVTableDataTableView::openTokenEditor(int row, int column)
{
    if (tokenEditor_)
        tokenEditor_->deleteLater();
    const QRect rect = visualRect(model()->index(row, column));
    auto* field = new QLineEdit(viewport());
    field->setObjectName(QStringLiteral("tokenEditor"));
    field->setFrame(false);
    field->setGeometry(rect);
    customEditRow_ = row;
    customEditColumn_ = column;
    customEditId_ = recordAt(row);  // what is typed goes to this record
    const QVariant value = dataSource()->objectValue(columnIdentifier(column), row, true);
    if (value.isValid())
        field->setText(value.toStringList().join(QStringLiteral(", ")));
    field->show();
    field->setFocus();
    connect(field, &QLineEdit::editingFinished, this, &DVTableDataTableView::tokenFieldDone);
    tokenEditor_ = field;
}

void DVTableDataTableView::tokenFieldDone()
{
    QLineEdit* field = tokenEditor_;
    if (!field)
        return;
    tokenEditor_ = nullptr;
    QStringList tokens;
    for (const QString& t : field->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!t.trimmed().isEmpty())
            tokens << t.trimmed();
    field->hide();
    field->deleteLater();
    if (DVTableDataSource* ds = dataSource()) {
        // Only what the person changed is written: the list opened and left as it was stays.
        if (field->isModified())
            ds->setObjectValueOfRecord(tokens, columnIdentifier(customEditColumn_), customEditId_);
        ds->sendOffCaches();  // rows to be read again waited for the end of the typing
    }
}

// ---- Cell commands ----------------------------------------------------------------------------

QStringList DVTableDataTableView::menuTitles(const QString& type)
{
    const QString e = QString(QChar(0x2026));
    if (type == QLatin1String("Text"))
        return {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Table", "Edit in Data Panel" + e, "-", "Import File" + e,
                "Save as File" + e};
    if (type == QLatin1String("Number"))
        return {"Cut", "Copy", "Paste", "-", "Set to 0", "-", "Edit in Table"};
    if (type == QLatin1String("Date"))
        return {"Copy", "Paste", "-", "Set to Today", "-", "Edit in Data Panel" + e};
    if (type == QLatin1String("Yes/No"))
        return {"Copy", "Paste", "-", "Toggle"};
    if (type == QLatin1String("File Path"))
        return {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Data Panel" + e, "-", "Set to File" + e,
                "Reveal in Finder" + e, "Open"};
    if (isMedia(type))
        return {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Data Panel" + e, "-", "Import File" + e, "Save as File" + e};
    if (type == QLatin1String("List"))
        return {"Cut", "Copy", "Paste", "Clear", "-", "Edit in Table", "Edit in Data Panel" + e};
    if (type == QLatin1String("Options"))
        return {"Copy", "Paste", "-", "Edit in Table"};
    return {};
}

QMenu* DVTableDataTableView::menuForPoint(const QPoint& point)
{
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    if (row < 0 || column < 0)
        return nullptr;
    const QStringList titles = menuTitles(fieldType(column));
    if (titles.isEmpty())
        return nullptr;
    editing_ = true;
    setCursorRow(row);
    editingcolumn_ = column;
    selectRow(row);
    editingcolumn_ = column;  // the selection change keeps the column; be explicit
    panelComplete();
    updateEditBox();

    const QString e = QString(QChar(0x2026));
    const QHash<QString, void (DVTableDataTableView::*)()> handlers{
        {"Cut", &DVTableDataTableView::cut},
        {"Paste", &DVTableDataTableView::paste},
        {"Set to 0", &DVTableDataTableView::setToZero},
        {"Set to Today", &DVTableDataTableView::setToToday},
        {"Toggle", &DVTableDataTableView::toggleBoolean},
        {"Edit in Table", &DVTableDataTableView::editInTable},
        {"Edit in Data Panel" + e, &DVTableDataTableView::editInDataPanel},
        {"Import File" + e, &DVTableDataTableView::importFileIntoCell},
        {"Set to File" + e, &DVTableDataTableView::importFileIntoCell},
        {"Save as File" + e, &DVTableDataTableView::exportCellToFile},
        {"Reveal in Finder" + e, &DVTableDataTableView::revealFilePathInFinder},
        {"Open", &DVTableDataTableView::openFilePath},
    };
    DVTableDataSource* ds = dataSource();
    const bool hasPanel = ds && dynamic_cast<DVDataPanelEditing*>(ds->dataPanel());
    auto* menu = new QMenu(QStringLiteral("Actions"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& title : titles) {
        if (title == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(title);
        if (title == QLatin1String("Clear"))
            connect(action, &QAction::triggered, this, [this] { clear(); });
        else if (title == QLatin1String("Copy"))
            connect(action, &QAction::triggered, this, [this] { copy(); });
        else if (auto handler = handlers.value(title))
            connect(action, &QAction::triggered, this, handler);
        if (title == "Edit in Data Panel" + e)
            action->setEnabled(hasPanel);
        if (title == QLatin1String("Paste"))
            action->setEnabled(DVCellTransfer::canPaste(fieldType(column), QApplication::clipboard()->mimeData()));
    }
    return menu;
}

void DVTableDataTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuForPoint(viewport()->mapFromGlobal(event->globalPos())))
        menu->popup(event->globalPos());
}

QVariant DVTableDataTableView::cursorValue(bool forGrid) const
{
    DVTableDataSource* ds = dataSource();
    if (!ds)
        return QVariant();
    return editingId_ >= 0 ? ds->objectValueOfRecord(columnIdentifier(editingcolumn_), editingId_, forGrid)
                           : ds->objectValue(columnIdentifier(editingcolumn_), editingrow_, forGrid);
}

void DVTableDataTableView::writeValue(const QVariant& value)
{
    DVTableDataSource* ds = dataSource();
    if (!ds)
        return;
    if (editingId_ >= 0)
        ds->setObjectValueOfRecord(value, columnIdentifier(editingcolumn_), editingId_);
    else
        ds->setObjectValue(value, columnIdentifier(editingcolumn_), editingrow_);
}

DVCellTransfer::Cell DVTableDataTableView::transferCell(int column) const
{
    DVTableDataSource* ds = dataSource();
    DVCellTransfer::Cell cell;
    cell.database = ds ? ds->database() : nullptr;
    cell.table = ds ? ds->pureName() : QString();
    cell.column = afterLastDot(columnIdentifier(column));
    cell.type = fieldType(column);
    return cell;
}

void DVTableDataTableView::cut()
{
    if (!cursorCell())
        return;
    const QString type = fieldType(editingcolumn_);
    if (type == QLatin1String("Text") || type == QLatin1String("Number") || type == QLatin1String("File Path")
        || type == QLatin1String("List") || isMedia(type)) {
        // The value is cleared only once it is on the clipboard (an empty cell clears as well).
        if (copy() || !cursorValue(false).isValid())
            clear();
    }
}

bool DVTableDataTableView::copy()
{
    if (!cursorCell())
        return false;
    const DVCellTransfer::Cell cell = transferCell(editingcolumn_);
    if (cell.type.isEmpty() || !cell.database)
        return false;
    QMimeData* data = DVCellTransfer::mimeDataForValue(cell, cursorValue(false));
    if (!data)
        return false;
    QApplication::clipboard()->setMimeData(data);
    return true;
}

void DVTableDataTableView::paste()
{
    if (!cursorCell())
        return;
    const DVCellTransfer::Cell cell = transferCell(editingcolumn_);
    if (cell.type.isEmpty() || !cell.database)
        return;
    if (const std::optional<QVariant> value = DVCellTransfer::valueForPaste(cell, QApplication::clipboard()->mimeData()))
        writeValue(*value);
}

bool DVTableDataTableView::clear()
{
    if (!cursorCell())
        return false;
    const QString type = fieldType(editingcolumn_);
    if (type == QLatin1String("Number")) {
        setToZero();
        return true;
    }
    if (type == QLatin1String("Text") || type == QLatin1String("File Path") || type == QLatin1String("List") || isMedia(type)) {
        writeValue(QStringLiteral(""));
        return true;
    }
    return false;
}

void DVTableDataTableView::setToZero()
{
    if (cursorCell())
        writeValue(0.0);
}

void DVTableDataTableView::setToToday()
{
    if (cursorCell() && fieldType(editingcolumn_) == QLatin1String("Date"))
        writeValue(QDateTime::currentDateTime());
}

void DVTableDataTableView::toggleBoolean()
{
    if (!cursorCell() || fieldType(editingcolumn_) != QLatin1String("Yes/No"))
        return;
    writeValue(cursorValue(true).toBool() ? 0 : 1);
}

void DVTableDataTableView::editInTable()
{
    if (cursorCell())
        newEditColumn(editingcolumn_, editingrow_);
}

void DVTableDataTableView::editInDataPanel()
{
    if (cursorCell())
        showPanel();
}

void DVTableDataTableView::missingFileSheet()
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("File Does Not Exist"),
                                  QStringLiteral("File Does Not Exist"), QMessageBox::NoButton, window());
    alert->setInformativeText(QStringLiteral("There is no file at that path."));
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

std::function<bool(const QUrl&)>& DVTableDataTableView::urlOpener()
{
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

void DVTableDataTableView::revealFilePathInFinder()
{
    if (!cursorCell() || fieldType(editingcolumn_) != QLatin1String("File Path"))
        return;
    const QString path = cursorValue(true).toString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        missingFileSheet();
        return;
    }
    // The folder that holds the item opens in the file manager; the item itself is not run.
    urlOpener()(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void DVTableDataTableView::openFilePath()
{
    if (!cursorCell() || fieldType(editingcolumn_) != QLatin1String("File Path"))
        return;
    const QString path = cursorValue(true).toString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        missingFileSheet();
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!DVCellTransfer::needsConsentToOpen(path)) {
        urlOpener()(url);
        return;
    }
    // A program or a desktop entry would run: the user decides first.
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Open"),
                                  QStringLiteral("\u201C%1\u201D is a program or a launcher.").arg(QFileInfo(path).fileName()),
                                  QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("openProgramAlert"));
    alert->setInformativeText(QStringLiteral("Opening it may run it. Open it only if you trust where it came from."));
    QPushButton* open = alert->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    alert->setDefaultButton(alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::buttonClicked, this, [open, url](QAbstractButton* button) {
        if (button == open)
            urlOpener()(url);
    });
    alert->open();
}

void DVTableDataTableView::importFileIntoCell()
{
    if (!cursorCell())
        return;
    const QString type = fieldType(editingcolumn_);
    if (!DVCellTransfer::offersImport(type))
        return;
    auto* panel = new KTFilePanel(window(), QString(), KTFilePanel::OpenFile);
    panel->setObjectName(QStringLiteral("importPanel"));
    // A File Path cell keeps the path of a link itself, and a document's path as a file's.
    if (type == QLatin1String("File Path")) {
        panel->setOption(QFileDialog::DontResolveSymlinks);
        panel->setDocumentExtension(KTFileSystem::documentPackageExtensions().constFirst());
    }
    const QStringList filters = DVCellTransfer::openFilters(type);
    if (!filters.isEmpty())
        panel->setNameFilters(filters);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The file goes into the cell chosen now, whatever the cursor does while the panel is open
    // and however the rows are read again meanwhile.
    const qint64 id = editingId_;
    const int column = editingcolumn_;
    connect(panel, &QFileDialog::fileSelected, this, [this, id, column](const QString& path) {
        if (id >= 0)
            importFileIntoRecord(path, id, column);
    });
    panel->open();
}

bool DVTableDataTableView::importFileIntoCellFromPath(const QString& path)
{
    if (!cursorCell())
        return false;
    return importFileIntoRecord(path, editingId_, editingcolumn_);
}

bool DVTableDataTableView::importFileIntoRecord(const QString& path, qint64 id, int column)
{
    DVTableDataSource* ds = dataSource();
    if (!ds || !model() || column < 0 || column >= model()->columnCount())
        return false;
    const std::optional<QVariant> value = DVCellTransfer::valueForFile(transferCell(column), path);
    if (!value)
        return false;
    ds->setObjectValueOfRecord(*value, columnIdentifier(column), id);
    return true;
}

void DVTableDataTableView::exportCellToFile()
{
    if (!cursorCell())
        return;
    const QString type = fieldType(editingcolumn_);
    if (!DVCellTransfer::offersSave(type))
        return;
    const QVariant value = cursorValue(false);
    auto* panel = new KTFilePanel(window(), QString(), KTFilePanel::SaveFile);
    panel->setObjectName(QStringLiteral("exportPanel"));
    // A file is never replaced (exportCellToPath refuses an existing path), so the panel asks
    // no question about replacing one.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = DVCellTransfer::saveFilters(type, value);
    if (!filters.isEmpty())
        panel->setNameFilters(filters);
    panel->setDefaultSuffix(DVCellTransfer::defaultSuffix(type, value));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The value saved is the one of the cell chosen now (read when the panel closes).
    const qint64 id = editingId_;
    const int column = editingcolumn_;
    connect(panel, &QFileDialog::fileSelected, this, [this, id, column](const QString& path) {
        if (id >= 0)
            exportRecordToPath(path, id, column);
    });
    panel->open();
}

bool DVTableDataTableView::exportCellToPath(const QString& path, QString* error)
{
    if (!cursorCell())
        return false;
    return exportRecordToPath(path, editingId_, editingcolumn_, error);
}

bool DVTableDataTableView::exportRecordToPath(const QString& path, qint64 id, int column, QString* error)
{
    DVTableDataSource* ds = dataSource();
    if (!ds || id < 0 || column < 0 || !model() || column >= model()->columnCount())
        return false;
    const QString type = fieldType(column);
    if (!DVCellTransfer::offersSave(type))
        return false;
    // The record went while the panel was open: nothing is saved, and the person is told.
    if (!ds->recordIsStored(id)) {
        ds->sayRecordIsGone(id);
        return false;
    }
    // Save as File never replaces a file: an empty path or one where a file (or anything else)
    // stands already is refused with the alert people know from earlier versions.
    if (path.isEmpty() || QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        if (error)
            *error = QStringLiteral("A file at this path already exists.");
        KTModalAlert::runModal(QString(), QStringLiteral("Invalide Location"),
                               QStringLiteral("A file at this path already exists."), {QStringLiteral("OK")}, window());
        return false;
    }
    QString why;
    const QString identifier = columnIdentifier(column);
    const QVariant value = ds->objectValueOfRecord(identifier, id, false);
    const QString display = type == QLatin1String("Text") ? ds->objectValueOfRecord(identifier, id, true).toString() : QString();
    const QString suffix = QFileInfo(path).suffix();
    bool written = false, cancelled = false;
    const bool movie = type == QLatin1String("Audio") || type == QLatin1String("Video");
    if (movie && !value.toByteArray().isEmpty()
        && KTMovieExport::needsConversion(value.toByteArray(), suffix)) {
        // Sound and film saved under another kind's extension are converted on the way.
        const QString message = QStringLiteral("Saving \u201C%1\u201D\u2026").arg(QFileInfo(path).fileName());
        written = KTMovieExport::convert(value.toByteArray(), path, message, &why, &cancelled, window());
    } else {
        const QByteArray contents = DVCellTransfer::fileContents(type, value, display, suffix, &why);
        written = !(contents.isEmpty() && !why.isEmpty()) && DVCellTransfer::writeFile(path, contents, &why);
    }
    if (!written && error)
        *error = why;
    // A conversion the user cancelled needs no alert.
    if (!written && !cancelled) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save as File"),
                                      QStringLiteral("The file could not be saved."), QMessageBox::NoButton, window());
        alert->setObjectName(QStringLiteral("saveFailedAlert"));
        alert->setInformativeText(why);
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
    return written;
}

// ---- Column moves -----------------------------------------------------------------------------

void DVTableDataTableView::sectionMoved(int logical, int oldVisual, int newVisual)
{
    if (movingBack_)
        return;
    DVTableDataSource* ds = dataSource();
    const bool allowed = oldVisual != 0 && newVisual != 0 && ds && ds->moveColumnAtIndex(oldVisual, newVisual);
    Q_UNUSED(logical);
    // The header's sections always stand in model order: an allowed move is made by the model,
    // which lays its columns out anew.
    movingBack_ = true;
    header_->moveSection(newVisual, oldVisual);
    movingBack_ = false;
    if (allowed)
        ds->columnDidMove(oldVisual, newVisual);
}

// ---- Drawing ----------------------------------------------------------------------------------

void DVTableDataTableView::paintEvent(QPaintEvent* event)
{
    const QRect dirty = event->rect();
    const int rows = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    int right = 0;
    for (int c = 0; c < columns; ++c)
        if (!isColumnHidden(c))
            right = qMax(right, columnViewportPosition(c) + columnWidth(c));
    const int bottom = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    {
        QPainter p(viewport());
        p.fillRect(dirty, gridColour());
        p.fillRect(dirty & QRect(0, 0, right, bottom), palette().base());
    }
    QTableView::paintEvent(event);

    QPainter p(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    const QRect below = QRect(0, bottom, width, height - bottom) & dirty;
    if (!below.isEmpty())
        p.fillRect(below, kBelowRows);
    const QPixmap shadow = KTImage::named(QStringLiteral("TableDataShadow"));
    if (!shadow.isNull()) {
        const QRectF source(0, 0, 2, 11);
        p.drawPixmap(QRectF(dirty.x(), bottom, dirty.width(), 11), shadow, source);
        if (height > bottom + 11) {
            p.save();
            p.translate(0, height);
            p.scale(1, -1);
            p.drawPixmap(QRectF(dirty.x(), 0, dirty.width(), 11), shadow, source);
            p.restore();
        }
    }
    if (animating_ && dragrow_ >= 0 && dragcolumn_ >= 0) {
        const QRect cell = visualRect(model()->index(dragrow_, dragcolumn_)).adjusted(1, 1, -1, -1);
        p.fillRect(cell, kDropFill);
        QPen pen(kDropOutline, 2);
        pen.setDashPattern({kLine1 / 2, kLine2 / 2});
        pen.setDashOffset(phase_ / 2);
        p.setPen(pen);
        p.drawRect(cell);
        return;
    }
    if (cursorInside()) {
        const QRect cell = visualRect(model()->index(editingrow_, editingcolumn_)).adjusted(2, 2, -2, -2);
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        QColor colour = Qt::white;
        if (selected.isEmpty() || selected.first().row() != editingrow_) {
            const auto gradient = AllBlue::highlightGrad(this);
            colour = gradient ? gradient->ending : palette().color(QPalette::Highlight);
        }
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---- Drops ------------------------------------------------------------------------------------

void DVTableDataTableView::startAnimation()
{
    if (animating_)
        return;
    animating_ = true;
    animateFrame();
}

void DVTableDataTableView::stopAnimation()
{
    animating_ = false;
}

void DVTableDataTableView::animateFrame()
{
    phase_ += 2;
    if (phase_ >= kPhaseMax + kPhaseDiff)
        phase_ = kStartPhase + kPhaseDiff;
    viewport()->update();
    if (animating_)
        QTimer::singleShot(int(1000 / kFps), this, [this] {
            if (animating_)
                animateFrame();
        });
}

void DVTableDataTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    startAnimation();
    dragMoveEvent(static_cast<QDragMoveEvent*>(event));
}

void DVTableDataTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y()), column = columnAt(at.x());
    if (row != dragrow_ || column != dragcolumn_) {
        if (dragrow_ >= 0 && dragcolumn_ >= 0 && model())
            viewport()->update(visualRect(model()->index(dragrow_, dragcolumn_)));
        dragrow_ = row;
        dragcolumn_ = column;
        if (row >= 0 && column >= 0 && model())
            viewport()->update(visualRect(model()->index(row, column)));
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DVTableDataTableView::dragLeaveEvent(QDragLeaveEvent*)
{
    stopAnimation();
    viewport()->update();
}

bool DVTableDataTableView::dropMimeData(const QMimeData* data, int row, int column)
{
    DVTableDataSource* ds = dataSource();
    if (!ds || !model() || row < 0 || column < 0 || row >= model()->rowCount() || column >= model()->columnCount())
        return false;
    // The record shown under the drop takes it.
    const qint64 id = recordAt(row);
    const std::optional<QVariant> value = DVCellTransfer::valueForDrop(transferCell(column), data);
    if (!value)
        return false;
    ds->setObjectValueOfRecord(*value, columnIdentifier(column), id);
    viewport()->update();
    return true;
}

void DVTableDataTableView::dropEvent(QDropEvent* event)
{
    stopAnimation();
    viewport()->update();
    const QPoint at = event->position().toPoint();
    if (dropMimeData(event->mimeData(), rowAt(at.y()), columnAt(at.x())))
        event->acceptProposedAction();
    else
        event->ignore();
}
