#include "records/DVTableDataTableView.h"

#include "core/data/KTDatabase.h"
#include "core/data/RNFileWrapper.h"
#include "platform/KTFilePanel.h"
#include "platform/KTFileSystem.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "platform/KTMovieExport.h"
#include "records/DVCellTransfer.h"
#include "records/DVTableDataHeaderView.h"
#include "records/DVTableDataSource.h"
#include "toolkit/controls/AllBlue.h"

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
    qInfo("Refreshing data pane");
    if (cursorIsValid())
        pointPanel(columnIdentifier(editingcolumn_), editingrow_);
}

void DVTableDataTableView::setToNA()
{
    editing_ = false;
    editingrow_ = -1;
    editingcolumn_ = -1;
    panelComplete();
    pointPanel(QString(), -1);
    viewport()->update();
}

void DVTableDataTableView::setCursor(int row, int column)
{
    editing_ = true;
    editingrow_ = row;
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

void DVTableDataTableView::newEditColumn(int column, int row)
{
    // The cell entered shows what is stored: rows another program deleted are gone first.
    if (DVTableDataSource* ds = dataSource(); ds && state() != EditingState)
        ds->showStoredRowsIfChanged();
    if (!model() || column < 0 || row < 0 || column >= model()->columnCount() || row >= model()->rowCount())
        return;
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
    editingrow_ = row;
    editingcolumn_ = column;
    viewport()->update();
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
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DVTableDataTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The value was handed to the model (commitData) before the editor closes.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    DVTableDataSource* ds = dataSource();
    if (!model() || !ds) 
        return;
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
            selectRow(r + 1);
        }
        break;
    case QAbstractItemDelegate::EditPreviousItem:  // Shift-Tab
        if (c > 1)
            newEditColumn(c - 1, r);
        else if (c == 1 && r != 0) {
            newEditColumn(C - 1, r - 1);
            selectRow(r - 1);
        }
        break;
    case QAbstractItemDelegate::EditNextItem:  // Tab
        if (c < C - 1)
            newEditColumn(c + 1, r);
        else if (r < R - 1) {
            newEditColumn(1, r + 1);
            selectRow(r + 1);
        } else if (C > 1 && ds->rowIsStored(r)) {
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
    // A key that goes to a cell finds the rows as they are stored now.
    if (DVTableDataSource* ds = dataSource(); ds && state() != EditingState
        && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right
            || key == Qt::Key_Up || key == Qt::Key_Down))
        ds->showStoredRowsIfChanged();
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
        viewport()->update();
        panelComplete();
        pointPanel(QString(), -1);
        return;
    }
    if (startsTyping(event)) {
        // A character typed on the cursor cell begins editing it, the character first.
        const int row = editingrow_, column = editingcolumn_;
        newEditColumn(column, row);
        if (auto* field = qobject_cast<QLineEdit*>(indexWidget(model()->index(row, column))))
            field->setText(event->text());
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
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.contains(QLatin1Char(' ')) || !cursorInside()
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
    editingrow_ = rows.first().row();
    updateEditBox();
}

void DVTableDataTableView::mousePressEvent(QMouseEvent* event)
{
    // A click enters the cell under the mouse among the rows that are stored now.
    if (DVTableDataSource* ds = dataSource(); ds && event->button() == Qt::LeftButton && state() != EditingState)
        ds->showStoredRowsIfChanged();
    QTableView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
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

void DVTableDataTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    if (row < 0 || column < 0 || event->button() != Qt::LeftButton)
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
    newEditColumn(column, row);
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
    if (DVTableDataSource* ds = dataSource())
        ds->setObjectValue(tokens, columnIdentifier(customEditColumn_), customEditRow_);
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
    editingrow_ = row;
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
    return ds ? ds->objectValue(columnIdentifier(editingcolumn_), editingrow_, forGrid) : QVariant();
}

void DVTableDataTableView::writeValue(const QVariant& value)
{
    if (DVTableDataSource* ds = dataSource())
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
    if (!cursorInside())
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
    if (!cursorInside())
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
    if (!cursorInside())
        return;
    const DVCellTransfer::Cell cell = transferCell(editingcolumn_);
    if (cell.type.isEmpty() || !cell.database)
        return;
    if (const std::optional<QVariant> value = DVCellTransfer::valueForPaste(cell, QApplication::clipboard()->mimeData()))
        writeValue(*value);
}

bool DVTableDataTableView::clear()
{
    if (!cursorInside())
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
    if (cursorInside())
        writeValue(0.0);
}

void DVTableDataTableView::setToToday()
{
    if (cursorInside() && fieldType(editingcolumn_) == QLatin1String("Date"))
        writeValue(QDateTime::currentDateTime());
}

void DVTableDataTableView::toggleBoolean()
{
    if (!cursorInside() || fieldType(editingcolumn_) != QLatin1String("Yes/No"))
        return;
    writeValue(cursorValue(true).toBool() ? 0 : 1);
}

void DVTableDataTableView::editInTable()
{
    if (cursorInside())
        newEditColumn(editingcolumn_, editingrow_);
}

void DVTableDataTableView::editInDataPanel()
{
    if (cursorInside())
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
    if (!cursorInside() || fieldType(editingcolumn_) != QLatin1String("File Path"))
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
    if (!cursorInside() || fieldType(editingcolumn_) != QLatin1String("File Path"))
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
    if (!cursorInside())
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
    connect(panel, &QFileDialog::fileSelected, this, [this, type](const QString& path) {
        if (cursorInside() && fieldType(editingcolumn_) == type)
            importFileIntoCellFromPath(path);
    });
    panel->open();
}

bool DVTableDataTableView::importFileIntoCellFromPath(const QString& path)
{
    if (!cursorInside())
        return false;
    const std::optional<QVariant> value = DVCellTransfer::valueForFile(transferCell(editingcolumn_), path);
    if (!value)
        return false;
    writeValue(*value);
    return true;
}

void DVTableDataTableView::exportCellToFile()
{
    if (!cursorInside())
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
    connect(panel, &QFileDialog::fileSelected, this, [this, type](const QString& path) {
        if (cursorInside() && fieldType(editingcolumn_) == type)
            exportCellToPath(path);
    });
    panel->open();
}

bool DVTableDataTableView::exportCellToPath(const QString& path, QString* error)
{
    if (!cursorInside())
        return false;
    const QString type = fieldType(editingcolumn_);
    if (!DVCellTransfer::offersSave(type))
        return false;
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
    const QVariant value = cursorValue(false);
    const QString display = type == QLatin1String("Text") ? cursorValue(true).toString() : QString();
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
    const std::optional<QVariant> value = DVCellTransfer::valueForDrop(transferCell(column), data);
    if (!value)
        return false;
    ds->setObjectValue(*value, columnIdentifier(column), row);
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
