#pragma once
// The design canvas of a form: it holds the placed controls as its children in their stacking
// order (back to front), the selection, the form's name and content table and the canvas
// settings (grid, colours, size). It reads a stored form and writes it back into the very
// record it was given, draws its background and grid, carries the editing commands (align,
// arrange, lock, select all, delete, cut, copy, paste), handles the mouse and keys on the empty
// canvas (rubber-band selection, nudging, deleting) and drops of archived controls, and records
// every change made on it as a step of its undo stack. It tells the inspector's panes whenever
// the selection changes.
//
// Coordinates are the widget's own: origin top-left, y downwards, as the stored frames are.

#include "forms/FormControlEntry.h"
#include "platform/KTDict.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QSet>
#include <QWidget>
#include <optional>
#include <utility>

class FDCanvasPane;
class FDControl;
class FDControlConnections;
class FDMeasuringOverlay;
class FDOverlayView;
class QMimeData;
class QUndoStack;

class FDCanvas : public QWidget {
    Q_OBJECT
    // Read by the Arrange menu for its Show Grid tick.
    Q_PROPERTY(bool showGrid READ showGrid)
public:
    explicit FDCanvas(QWidget* parent = nullptr);
    ~FDCanvas() override;

    // ---- The record ------------------------------------------------------------------------
    // Keeps the record (the very dictionary), drops every placed control and the selection,
    // and loads the form's name, table, settings, size and controls. The controls' info
    // dictionaries are the record's own.
    void setDictionary(const KTDict& record);
    // The kept record, written anew from the canvas: name, table, settings and the controls in
    // stacking order; other keys of the record stay. Entries whose control could not be read
    // go back where they were.
    KTDict dictionary();

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString contentTable() const { return contentTable_; }
    // Also tells the data pane.
    void setContentTable(const QString& table);

    // ---- Canvas settings (the setters only store; the caller redraws) ------------------------
    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool on) { showGrid_ = on; }
    bool snapToGrid() const { return snapToGrid_; }
    void setSnapToGrid(bool on) { snapToGrid_ = on; }
    int minorLineSpacing() const { return minorLineSpacing_; }
    void setMinorLineSpacing(int points) { minorLineSpacing_ = points; }
    int majorLineInterval() const { return majorLineInterval_; }
    void setMajorLineInterval(int lines) { majorLineInterval_ = lines; }
    QColor minorLineColor() const { return minorLineColor_; }
    void setMinorLineColor(const QColor& c) { minorLineColor_ = c; }
    QColor majorLineColor() const { return majorLineColor_; }
    void setMajorLineColor(const QColor& c) { majorLineColor_ = c; }
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& c) { backgroundColor_ = c; }
    bool usesBackgroundColor() const { return usesBackgroundColor_; }
    void setUsesBackgroundColor(bool on) { usesBackgroundColor_ = on; }
    // Actions: flip the flag and redraw.
    // The Arrange menu sends these, like the Edit menu, to the widget with the focus.
    Q_INVOKABLE void showHideGrid(QObject* sender = nullptr);
    void snapToGrid(QObject* sender);

    // The grid lines of a canvas of that size, in drawing order (minor then major), each a
    // 1-point rectangle; major tells which.
    struct GridLine {
        QRect rect;
        bool major;
    };
    static QList<GridLine> gridLines(const QSize& size, int spacing, int interval);

    // The canvas's frame; also refits the backdrop to the canvas and the scroll view.
    void setFrame(const QRect& frame);

    // ---- Controls and selection ----------------------------------------------------------------
    // The placed controls (back to front, except right after bringToFront) and the selection in
    // the order it was given (its first control is the reference of the align commands).
    const QList<FDControl*>& controls() const { return controls_; }
    // Whether a control of the canvas other than `asking` has the script name. While a stored
    // form is read in, the names given so far are looked up at once (asked of every control
    // before it, thousands of controls took seconds).
    bool scriptNameTaken(const QString& name, const FDControl* asking) const;
    bool isReadingForm() const { return namesRead_.has_value(); }
    const QList<FDControl*>& selection() const { return selected_; }
    void selectControls(const QList<FDControl*>& controls);
    // Takes the control off the canvas and out of the control list; the selection stays.
    void removeControl(FDControl* control);
    // Adds a control as the front-most child and appends it to the control list.
    void addControl(FDControl* control);
    // The placed controls in stacking order; with replace the control list becomes that list.
    QList<FDControl*> resetControls(bool replace);
    FDOverlayView* overlay() const { return overlay_; }
    // Shown while Escape is held.
    FDMeasuringOverlay* measuringOverlay() const { return measuring_; }
    // The Actions and Outlets panels of control connections, made on first use.
    FDControlConnections* connections();

    // ---- Commands (sent by the designer's toolbar and the Edit and Arrange menus) ---------------
    Q_INVOKABLE void align_left(QObject* sender = nullptr);
    Q_INVOKABLE void align_right(QObject* sender = nullptr);
    Q_INVOKABLE void align_top(QObject* sender = nullptr);
    Q_INVOKABLE void align_bottom(QObject* sender = nullptr);
    Q_INVOKABLE void bringToFront(QObject* sender = nullptr);
    Q_INVOKABLE void bringForwards(QObject* sender = nullptr);
    Q_INVOKABLE void sendBackwards(QObject* sender = nullptr);
    Q_INVOKABLE void sendToBack(QObject* sender = nullptr);
    void lockUnlock(QObject* sender = nullptr);
    // The Edit menu sends these to the widget with the keyboard focus; its Undo and Redo reach
    // the canvas's stack through the designer's tab (undo and redo here take the same steps).
    Q_INVOKABLE void selectAll(QObject* sender = nullptr);
    void delete_(QObject* sender = nullptr);
    Q_INVOKABLE void cut(QObject* sender = nullptr);
    Q_INVOKABLE void copy(QObject* sender = nullptr);
    Q_INVOKABLE void paste(QObject* sender = nullptr);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // The clipboard's form of the selection, and the controls made from it (not yet placed).
    QMimeData* mimeDataForSelection() const;
    bool pasteFromMimeData(const QMimeData* mime);

    // ---- Notices to the panes -------------------------------------------------------------------
    void alertSizePane();
    void alertOverlayDimensions();
    void alertCanvasPane();
    void alertActionPane();
    // The panes (not owned); each hears only what its interface answers.
    void setAttributesPane(QObject* pane) { attributesPane_ = pane; }
    void setSizePane(QObject* pane) { sizePane_ = pane; }
    void setCanvasPane(QObject* pane) { canvasPane_ = pane; }
    void setDataPane(QObject* pane) { dataPane_ = pane; }
    void setActionPane(QObject* pane) { actionPane_ = pane; }
    QObject* attributesPane() const { return attributesPane_; }
    QObject* sizePane() const { return sizePane_; }
    QObject* canvasPane() const { return canvasPane_; }
    QObject* dataPane() const { return dataPane_; }
    QObject* actionPane() const { return actionPane_; }

    // ---- Input state -------------------------------------------------------------------------------
    bool ignore() const { return ignore_; }
    void setIgnore(bool on) { ignore_ = on; }
    bool secondDrag() const { return secondDrag_; }
    void setSecondDrag(bool on) { secondDrag_ = on; }
    bool isDraggingControl() const { return secondDrag_; }
    QPoint startPoint() const { return startPoint_; }

    // ---- Undo -------------------------------------------------------------------------------------
    // Every change made on the canvas (placing, removing, moving and resizing controls, the
    // commands, the caption, a control used in its double-click mode, the inspector's edits) is
    // one step of the undo stack, and tells canvasDidChange.
    //
    // The stack the designer's steps go to: the canvas's own unless the designer gives another.
    QUndoStack* undoStack() const;
    void setUndoStack(QUndoStack* stack);
    // The step that gives the controls these frames (excluding captions) back; the controls
    // keep their frames until it is undone.
    void registerSetFrames(const QList<QRect>& frames, const QList<FDControl*>& controls);

    // How some placed controls and the canvas itself stand. Taken before a change, it lets
    // registerChange() make the change a step that can be undone and redone.
    struct ControlState {
        QPointer<FDControl> control;
        QRect frame;  // excluding the caption
        int springsStruts = 0;
        bool locked = false;
        KTDict info;             // a copy of the control's info
        QByteArray controlData;  // the wrapped control's archive, when it was asked for
        bool operator==(const ControlState& other) const;
    };
    struct State {
        QList<ControlState> controls;
        QList<QPointer<FDControl>> stacking;  // back to front
        QList<QPointer<FDControl>> order;     // the control list
        bool showGrid = true, snapToGrid = true, usesBackgroundColor = false;
        int minorLineSpacing = 0, majorLineInterval = 0;
        QColor backgroundColor, minorLineColor, majorLineColor;
        QSize size;
        bool operator==(const State& other) const;
    };
    // The canvas (settings, size, stacking) and the given controls as they stand; with
    // controlData also the archives of their wrapped controls (the attributes they show).
    State state(const QList<FDControl*>& controls = {}, bool controlData = false) const;
    // The change made since the state was taken becomes one step; nothing when nothing changed.
    // Steps of the same merge key that follow each other on the same controls make one (the
    // keystrokes in one field, the presses of the arrow keys).
    void registerChange(const State& before, const void* mergeKey = nullptr);
    // The canvas and the state's controls take the state; the panes are told.
    void restoreState(const State& state);
    // Whether an undo step is being done or undone (changes then register no step).
    bool isRestoring() const { return restoring_ > 0; }

    // A placed control in its double-click mode is used as the form will use it: what it was
    // before, and the step for what the use changed once the mode ends.
    void controlWillBeUsed(FDControl* control);
    void controlWasUsed(FDControl* control);
    // The undo operations: put controls back (where they stood when they were removed, or in
    // front of all others), take them off, and give them frames.
    void undoManager_addControls(const QList<FDControl*>& controls);
    void undoManager_removeControls(const QList<FDControl*>& controls);
    void undoManager_setFrames(const QList<QRect>& frames, const QList<FDControl*>& controls);

    // Key handling of the canvas (Delete, Forward Delete, arrows), open for the designer.
    void keyDown(QKeyEvent* event);

signals:
    // After every selection change (the designer validates its toolbar).
    void selectionDidChange();
    // After every change that became an undo step, and after every undo and redo of one (the
    // designer marks the document changed).
    void canvasDidChange();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class FDCanvasUndoCommand;
    struct Placement {
        QPointer<FDControl> control;
        int stackIndex;
        int listIndex;
    };
    QList<Placement> placementsOf(const QList<FDControl*>& controls) const;
    void restorePlacements(const QList<Placement>& placements);
    void noteChange() { emit canvasDidChange(); }
    void tellPanesOfSelection();
    void adopt(FDControl* control);
    void forget(QObject* control);
    void fitBackdrop();
    void raiseOverlay();
    void placeAbove(FDControl* control, FDControl* reference);
    FDControl* controlFromEntry(const FormControlEntry& entry, const QRect& frame);
    FormControlEntry entryFor(FDControl* control, bool withLock) const;
    template <typename Send>
    void tellPane(QObject* pane, Send send);

    KTDict dictionary_;
    // Stored entries whose control this program could not read, with their places.
    QList<std::pair<int, FormControlEntry>> unreadable_;
    std::optional<QSet<QString>> namesRead_;  // while a stored form is read in: its script names
    QString name_, contentTable_;
    bool showGrid_ = true, snapToGrid_ = true, usesBackgroundColor_ = false;
    int minorLineSpacing_ = 10, majorLineInterval_ = 7;
    QColor backgroundColor_, minorLineColor_, majorLineColor_;

    QList<FDControl*> controls_;
    QList<FDControl*> selected_;
    FDOverlayView* overlay_ = nullptr;
    FDMeasuringOverlay* measuring_ = nullptr;
    FDControlConnections* connections_ = nullptr;
    QPointer<QObject> attributesPane_, sizePane_, canvasPane_, dataPane_, actionPane_;

    QPoint startPoint_;
    QPoint lastGlobal_;
    QSizeF band_;
    bool ignore_ = false;
    bool secondDrag_ = false;

    QUndoStack* ownUndo_ = nullptr;
    QPointer<QUndoStack> undo_;
    int restoring_ = 0;
    // The control in its double-click mode and how it stood when the mode began.
    std::optional<State> used_;
};
