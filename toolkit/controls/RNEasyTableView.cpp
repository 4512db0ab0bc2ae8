#include "toolkit/controls/RNEasyTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

RNEasyTableView::RNEasyTableView(QWidget* parent) : QTableView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

int RNEasyTableView::selectedRow() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection || !selection->hasSelection())
        return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current))
        return current.row();
    int row = -1;
    for (const QModelIndex& index : selection->selectedIndexes())
        row = std::max(row, index.row());
    return row;
}

int RNEasyTableView::editedRow() const
{
    return state() == QAbstractItemView::EditingState && editing_.isValid() ? editing_.row() : -1;
}

void RNEasyTableView::askToAdd()
{
    if (auto* source = dynamic_cast<RNEasyTableViewDataSource*>(dataSource_.data()))
        source->addRowButtonPressed(this);
}

void RNEasyTableView::askToRemove()
{
    if (auto* source = dynamic_cast<RNEasyTableViewDataSource*>(dataSource_.data()))
        source->removeRowButtonPressed(this);
}

bool RNEasyTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only a request that would open an editor counts; Qt also passes every click and key here.
    const bool wouldEdit = index.isValid() && (index.flags() & Qt::ItemIsEditable)
        && state() != QAbstractItemView::EditingState
        && (trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger));
    // A second click on the selected row, a double click on it or the edit key is the person's
    // own choice of that one row: it edits, as a click does. Only an edit asked for by the
    // program (the editing moving on from the row before) turns into a new row.
    const bool chosenByUser = trigger == QAbstractItemView::SelectedClicked || trigger == QAbstractItemView::DoubleClicked
        || trigger == QAbstractItemView::EditKeyPressed || trigger == QAbstractItemView::AnyKeyPressed;
    if (wouldEdit && index.row() == 1 && !allowsSelectingOne_ && !chosenByUser) {
        askToAdd();
        return false;
    }
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && state() == QAbstractItemView::EditingState)
        editing_ = index;
    return opened;
}

void RNEasyTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    editing_ = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
}

void RNEasyTableView::mousePressEvent(QMouseEvent* event)
{
    allowsSelectingOne_ = true;
    QTableView::mousePressEvent(event);
}

void RNEasyTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    allowsSelectingOne_ = true;
    QTableView::mouseDoubleClickEvent(event);
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return;
    // The band right below the last row, one and a half rows high.
    const int last = rows - 1;
    const qreal top = rowViewportPosition(last);
    const qreal height = rowHeight(last);
    const qreal y = event->position().y();
    if (y >= top + height && y < top + height + 1.5 * height)
        askToAdd();
}

void RNEasyTableView::timerEvent(QTimerEvent* event)
{
    // A second click on the selected row starts its editing only once the double-click time has
    // passed, from a timer: that editing still belongs to the click.
    const bool remembered = allowsSelectingOne_;
    allowsSelectingOne_ = true;
    QTableView::timerEvent(event);
    allowsSelectingOne_ = remembered;
}

void RNEasyTableView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    allowsSelectingOne_ = false;
}

bool RNEasyTableView::handlesKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

void RNEasyTableView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        // Return in a cell being edited belongs to that cell: its editor keeps the text and
        // closes. Only a Return pressed on the table itself adds a row.
        if (isEditing())
            return;
        const bool remembered = allowsSelectingOne_;
        const int selected = selectedRow();
        if (selected < 0)
            allowsSelectingOne_ = true;
        const int last = model() ? model()->rowCount(rootIndex()) - 1 : -1;
        if (selected < 0 || (last >= 0 && selected == last))
            askToAdd();
        allowsSelectingOne_ = remembered;
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        event->accept();
        QTimer::singleShot(100, this, [this] { askToRemove(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

void RNEasyTableView::keyReleaseEvent(QKeyEvent* event)
{
    if (handlesKey(event->key())) {
        event->accept();
        return;
    }
    QTableView::keyReleaseEvent(event);
}
