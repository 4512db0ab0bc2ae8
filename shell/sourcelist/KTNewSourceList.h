#pragma once
// The source list of a document window: one heading per kind of object ("TABLES", "QUERIES",
// "FORMS", "REPORTS", "SCRIPTS") with the document's records of that kind under it. The list
// reads the document's live lists whenever it reloads and holds no copy of any record; whoever
// changes a list calls reloadData() and, as a rule, opens the changed kind's heading with
// setRootWithPattern().
//
// It reports every click and double click to its document (KTSourceListClickReceiver) with the
// row and the row's kind name; shows a small round button at the right end of the hovered row
// (an object row's opens the info popover, a heading's adds an object of that kind); lets the
// user reorder the objects of one kind by drag and drop; and paints its own selection.
//
// Rows are counted as they are shown, top to bottom, from 0; -1 is no row.

#include "platform/KTDict.h"
#include "shell/sourcelist/KTNewSourceListModel.h"

#include <QPointer>
#include <QTreeView>

class KTNewSourceListCell;
class KTNewSourceListGroup;
class QMimeData;

extern const QString KTNewSourceList_ReorderType;  // "dragdrop.net.quarnel.kelto.sourcelist.reorder"

class KTNewSourceList : public QTreeView {
    Q_OBJECT
public:
    explicit KTNewSourceList(QWidget* parent = nullptr);
    ~KTNewSourceList() override;

    QObject* document() const { return document_; }
    void setDocument(QObject* document) { document_ = document; }
    QObject* infoController() const { return infoController_; }
    void setInfoController(QObject* controller) { infoController_ = controller; }
    KTNewSourceListModel* listModel() const { return model_; }

    // The platform's reload: the rows become what the document's lists hold now; expanded
    // headings stay expanded.
    void reloadData();
    void expandAll();
    void setItem(const QModelIndex& item, bool expandable);
    void setRootWithPattern(const QString& pattern, bool expanded);
    // "Tables" ... for a heading and the records under it, "Groups" for a folder, an alias's
    // own kind; a null text for no row.
    QString typeOfRow(int row) const;
    bool rowIndexIsBig(int row) const;
    QPixmap imageForItem(const QModelIndex& item) const;
    QPixmap whiteImageForItem(const QModelIndex& item) const;

    int numberOfRows() const;
    QModelIndex itemAtRow(int row) const;
    int rowForItem(const QModelIndex& item) const;
    int levelForRow(int row) const;
    QRect rectOfRow(int row) const;
    int rowAtPoint(const QPoint& point) const;
    int selectedRow() const;
    void selectRow(int row);
    int clickedRow() const { return clickedRow_; }
    bool isItemExpanded(const QModelIndex& item) const { return isExpanded(item); }

    bool isDraggingImage() const { return isDraggingImage_; }
    void setIsDraggingImage(bool dragging) { isDraggingImage_ = dragging; }
    int mouseDownRow() const { return mouseDownRow_; }
    int mouseOverRow() const { return mouseOverRow_; }
    bool mouseOverActualCircle() const { return mouseOverActualCircle_; }

    // Sets every input of the row cell before the row is drawn.
    void prepareCell(KTNewSourceListCell& cell, const QModelIndex& item);
    // Paints the selected row's highlight (within whatever clip the painter has).
    void highlightSelectionInClipRect(QPainter& painter, const QRectF& clip);

    // The list's own actions.
    void action();
    void doubleAction();
    void actionButton(int row);
    void inlineInlineAddButton(int row);
    void inlineNewButton(int row);

    // Drag and drop. Drops come from the source list of this window or of another document
    // window of the program (never from elsewhere): a row is moved between the rows of its own
    // heading, in this window's list the row of the dragged row's name (a drop is refused when
    // this document has none).
    QMimeData* writeItems(const QModelIndexList& items) const;
    Qt::DropAction validateDrop(const QMimeData* data, const QModelIndex& proposedItem, int childIndex,
                                const QObject* source) const;
    // The source of the drag that is over the list now (the list itself while none is).
    const QObject* dragSource() const { return dragSource_ ? dragSource_.data() : this; }
    bool acceptDrop(const QMimeData* data, const QModelIndex& item, int childIndex);
    QPixmap dragImageForRows(const QList<int>& rows, QPoint* offset);
    static KTDict payloadFromMimeData(const QMimeData* data);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRectF stripOfRow(int row) const;
    bool pointInStrip(const QPoint& point, int row) const;
    void mouseMoved(const QPoint& point);
    void viewDidMoveToWindow();
    KTList listForType(const QString& type) const;

    QPointer<QObject> document_;
    QPointer<QObject> infoController_;
    KTNewSourceListModel* model_ = nullptr;
    int mouseDownRow_ = -1;
    bool mouseOverActualCircle_ = false;
    int mouseOverRow_ = -1;
    bool isDraggingImage_ = false;
    int clickedRow_ = -1;
    bool pressHandledByList_ = false;
    bool buttonRowPressed_ = false;
    QPointer<const QObject> dragSource_;
};
