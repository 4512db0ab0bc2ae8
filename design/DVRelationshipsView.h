#pragma once
// The relationship diagram: the view of the "Relationship" tab, which is its own tab controller.
// It shows one box per table (the table's relationship fields as rows) and one line per
// relationship, on a grid. The user drags boxes by their headers, draws a line by pressing on a
// field row and releasing on another box's row (or on its header: the line then ends in that
// table), clicks a line to select it and edit it in the options pane along the right edge, and
// deletes the selected line with Delete or Backspace.
//
// The diagram works on the document's relationship record: it builds its boxes and lines from
// the record and writes its own archive back as the document's record after every change, when
// its tab is left or closed and when the document is saved. Because the document always holds
// what the diagram shows, rebuilding (on refresh, on a table rename or delete) loses nothing, and
// renames and repairs made to the record by the data layer are never undone by a later store.
//
// Rules kept for every line, however it is made or edited: a relationship field is used by at
// most one line (as its start, or as the end of a line that does not end in its table).

#include "platform/KTDict.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QDialog>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <memory>

class DVRelationshipsBox;
class DVRelationshipsLine;
class DVRelationshipsOptionsPane;
class KTDatabase;
class KTDocumentServices;
class QPainter;
class QTableWidget;

class DVRelationshipsView : public DVIdentifiedView,
                            public DVTabController,
                            public DVTabCleanUp,
                            public DVTabCleanUpAndArchive,
                            public DVTabRefresh,
                            public DVTabItemRename,
                            public DVTabItemDelete {
    Q_OBJECT
public:
    using BoxRef = std::shared_ptr<DVRelationshipsBox>;
    using LineRef = std::shared_ptr<DVRelationshipsLine>;

    static constexpr qreal kGrid = 10;
    static constexpr qreal kArrowLength = 8;
    static constexpr qreal kArrowHalfWidth = 4;

    // A diagram of the database's document's record (the given record when the database has no
    // document), sized to the frame (800 x 600 when empty). Tables without a box get one,
    // cascading up and to the right from the bottom-left corner, and the result is stored at once.
    DVRelationshipsView(const QRect& frame, const KTDict& relationships, KTDatabase* database,
                        QWidget* parent = nullptr);
    ~DVRelationshipsView() override;

    static void registerWithTabs();

    // ---- Tab protocol ------------------------------------------------------------------------
    DVIdentifiedView* view() override { return this; }
    void cleanUp() override;
    KTDict cleanUpAndArchive() override;
    void refresh() override;
    void itemDidRename(const QString& kind, const QString& oldName, const QString& newName) override;
    void itemDidDelete(const QString& kind, const QString& name) override;

    // ---- Record, boxes and lines -------------------------------------------------------------
    KTDict reldict() const;
    KTDatabase* database() const { return database_; }
    const QList<BoxRef>& boxesRef() const { return boxes_; }
    const QList<LineRef>& linesRef() const { return lines_; }
    int selectedLineIndex() const { return selectedLineIndex_; }
    DVRelationshipsLine* selectedLine() const;
    DVRelationshipsOptionsPane* options() const { return options_; }
    // The first box of a table, or none.
    DVRelationshipsBox* firstBoxOfTable(const QString& table) const;
    // Whether a new line may be added: NO when another line already uses one of its fields.
    bool checkLine(const DVRelationshipsLine& line) const;
    // Whether any line but `except` uses the field.
    bool fieldIsUsed(const QString& table, const QString& field, const DVRelationshipsLine* except) const;

    // A change made to a line or box: marks the document changed and stores the diagram.
    void diagramDidChange();

    // ---- Geometry of the drawing -------------------------------------------------------------
    struct Arrowhead {
        QPointF at;
        bool pointsRight = true;
        bool operator==(const Arrowhead& o) const { return at == o.at && pointsRight == o.pointsRight; }
    };
    struct LinePath {
        bool drawable = false;  // both boxes known and both ends found among their rows
        QPointF points[4];
        QList<Arrowhead> arrowheads;
    };
    LinePath pathForLine(const DVRelationshipsLine& line) const;
    // The first line (in list order) whose path passes within reach of the point, or -1.
    int lineAtPoint(const QPointF& point) const;
    static bool pathHitsPoint(const LinePath& path, const QPointF& point);
    // The two arms and the tip of an arrowhead (arm, tip, arm).
    static QList<QPointF> arrowheadStrokes(const Arrowhead& head);
    // What has to be drawn again when a box moves: the box and every line (with its
    // arrowheads) that ends at it.
    QRectF areaOfBoxAndItsLines(const DVRelationshipsBox& box) const;
    // The options pane's left edge in view coordinates.
    qreal paneLeft() const;
    // Draws the diagram (grid, boxes, rubber band, lines) within the rectangle.
    void drawDiagram(QPainter& painter, const QRectF& dirty);

    // ---- Mouse and keys, in view coordinates (the events call these) ---------------------------
    void mouseDownAt(const QPointF& point);
    void mouseDraggedTo(const QPointF& point);
    void mouseUp();
    // Selects line `index` (-1: none) and shows it in the options pane.
    void selectLine(int index);
    // Delete or Backspace: removes the selected line.
    void deleteSelectedLine();
    int draggingBoxIndex() const { return draggingBoxIndex_; }
    bool isCreatingLine() const { return creatingLine_; }

    // ---- Table chooser sheet -------------------------------------------------------------------
    // Data source of the sheet's table: one row per table; column "On/Off" the row's mark, any
    // other column the table's name.
    int numberOfRowsInTableView() const;
    QVariant objectValue(const QString& column, int row) const;
    void setObjectValue(const QVariant& value, const QString& column, int row);
    // Opens the sheet (window-modal).
    void showTableChooser();
    QDialog* tableChooserSheet() const { return editTablesSheet_; }
    // OK: a new box for each ticked table (also for one that has a box); All: a new box for
    // every table; Cancel: nothing.
    void editOKButton();
    void editAllButton();
    void editCancelButton();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    KTDocumentServices* document() const;
    void build(const KTDict& record);
    void addMissingBoxes();
    // Puts a new box where it covers no other box: from the bottom-left corner rightwards, row
    // by row upwards, clear of the options pane. With no such room left it takes `cascade`.
    void placeNewBox(DVRelationshipsBox& box, const QPointF& cascade) const;
    void placeOptionsPane();
    // Keeps a box inside the drawing area: top and left at least 1, clear of the pane and the
    // bottom edge by one unit.
    void pullInside(DVRelationshipsBox& box) const;
    void handToPane(DVRelationshipsLine* line);
    void markChanged();
    void closeTableChooser();
    // A new line from the pressed row to row `row` of the box (-1: its header). Appended when
    // checkLine() allows it; answers whether it was.
    bool makeLineTo(DVRelationshipsBox* box, int row);
    void drawBox(QPainter& painter, DVRelationshipsBox& box);

    KTDict reldict_;  // the record given, for a diagram without a document
    QList<BoxRef> boxes_;
    QList<LineRef> lines_;
    QPointF startPoint_, currentPoint_;
    bool pointerMoved_ = false;
    KTDatabase* database_ = nullptr;
    QList<bool> editSheetOnOffState_;
    QString startTable_, startField_;
    bool creatingLine_ = false;
    DVRelationshipsBox* startBox_ = nullptr;
    int startFieldIndex_ = -1;
    bool resizing_ = false;
    int draggingBoxIndex_ = -1;
    bool dragMoved_ = false;
    QPointF difference_;
    int selectedLineIndex_ = -1;
    DVRelationshipsOptionsPane* options_ = nullptr;
    QPointer<QDialog> editTablesSheet_;
    QTableWidget* editTablesTableView_ = nullptr;
};
