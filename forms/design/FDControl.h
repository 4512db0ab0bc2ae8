#pragma once
// One control placed on the form design canvas: a container that holds the real control the
// form will show, an editable caption at its left, and over the control a selection frame view
// that draws the outline and handles and catches the mouse. It carries the control's info
// dictionary, gives each control its identity and default script name, and does the direct
// manipulation of the designer: clicks that select, moving, resizing by eight handles, nudging
// with the arrow keys, editing the caption in place, a double-click mode in which the real
// control can be used, and locking.
//
// The controls palette uses the same class without a caption for its samples: a sample is not
// selected, moved or resized; dragging it puts the archive of its control on the drag data.
//
// Layout inside a placed control (Lw: the caption's fitted width, 0 without a caption and then
// without the 4-point gap either):
//   caption               left 0, top 6, fitted size
//   selection frame view  left Lw + 4, top 0, the rest of the width, full height
//   wrapped control       4 points inside the selection frame view on every side
// The frame excluding the caption is the selection frame view's rectangle on the canvas; the
// canvas aligns, copies, stores and undoes frames in that form.

#include "platform/KTDict.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>

class FDCanvas;
class FDControlBlankSelectionView;
class QLineEdit;
class QMimeData;

class FDControl : public QWidget {
    Q_OBJECT
public:
    // A new placed control around the control (nothing without one). canvas is the design
    // canvas, or for a palette sample the palette; the placed control is not yet on it.
    static FDControl* fdcontrolFromControl(QWidget* control, QWidget* canvas, bool label = true);
    // A placed control (with a caption) around the control that the archive holds, at the
    // origin; nothing when the bytes hold no control.
    static FDControl* fdcontrolFromData(const QByteArray& data, QWidget* canvas);
    static QString generateUUID();
    // The drag and clipboard type of archived controls.
    static QString fileContentsMimeType();

    explicit FDControl(QWidget* parent = nullptr);
    ~FDControl() override;

    // The design canvas it lies on (nothing for a palette sample).
    FDCanvas* canvas() const;
    QWidget* canvasWidget() const { return canvas_; }
    void setCanvas(QWidget* canvas) { canvas_ = canvas; }

    KTDict info() const { return info_; }
    // Replaces the whole info (the very dictionary given) and shows its "Label Text".
    void setInfo(const KTDict& info);
    void refreshLabel();
    QString labelText() const;
    // Takes the caption's text after an edit (fits, stores, offers a name).
    void labelTextChanged();
    void setLabelText(const QString& text);

    // Script names.
    void giveUntitledName();
    void tryToGiveName(const QString& name);
    QStringList sbNames() const;

    QRect frameExcludingLabel() const;
    void setFrameExcludingLabel(const QRect& rect);
    // Width of the caption with its gap: what lies left of the frame excluding the caption.
    int labelOffset() const;
    // The control it places is at most as large as a form keeps (FormControlEntry::kLargestSize
    // wide and high, its caption aside), however it is sized: the inspector, a handle, a document.
    void boundSize();

    int autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(int mask) { autoresizingMask_ = mask; }

    bool isLocked() const { return isLocked_; }
    void setLocked(bool locked);
    bool needsReblanking() const { return needsReblanking_; }
    void setNeedsReblanking(bool on) { needsReblanking_ = on; }
    // Puts the selection frame view back after the double-click mode.
    void reblank();
    bool isDragCopyable() const { return isDragCopyable_; }
    void setIsDragCopyable(bool on) { isDragCopyable_ = on; }

    QWidget* NSControl() const { return nsc_; }
    FDControlBlankSelectionView* blank() const { return blank_; }
    QLineEdit* labelView() const { return labelView_; }
    int resHand() const { return resHand_; }

    // Puts a control made from the archive in place of the wrapped one (undo of an attribute
    // edit); NO, and nothing changes, when the bytes hold no control.
    bool setControlData(const QByteArray& data);
    // The archive of the wrapped control, made on first use and kept.
    QByteArray getData();
    QByteArray data() const { return data_; }
    void setData(const QByteArray& data) { data_ = data; }
    // Puts the archived control on the mime data under the file-contents type.
    void copyToPasteboard(QMimeData* mime);

    // The arrow keys nudge (Shift: by the canvas's minor spacing); Delete and Forward Delete
    // take the control off the canvas. Sent by the canvas to every selected control.
    void keyDown(QKeyEvent* event);

    // The handle under a point of the placed control: the highest-numbered handle containing
    // it, -1 for none.
    int handleAt(const QPoint& point) const;

    // One resize step of a frame (caption included, canvas coordinates) by a handle, as the
    // drag table says; nothing when the frame excluding the caption would become less than 7
    // points wide or the frame less than 7 points high.
    static std::optional<QRect> resizedFrame(const QRect& frame, int handle, int dx, int dy, bool leftShift,
                                             bool leftAlt, int labelOffset);

    // The placed control whose drag is in progress, if any.
    static FDControl* curDragControl();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    int fitLabel();
    void startDragCopy();
    bool selected() const;

    QPointer<QWidget> canvas_;
    QLineEdit* labelView_ = nullptr;
    FDControlBlankSelectionView* blank_ = nullptr;
    QPointer<QWidget> nsc_;
    KTDict info_;
    QByteArray data_;
    int labelWidth_ = 0;
    int autoresizingMask_ = 36;
    int resHand_ = -2;
    bool isDragCopyable_ = false;
    bool isLocked_ = false;
    bool needsReblanking_ = false;
    bool possiblyDeselectMe_ = false;
    bool possiblyJustSelectMe_ = false;
    bool dragHappened_ = false;
    QList<QPointer<FDControl>> oldSelection_;
    QList<QPointer<FDControl>> ifDraggingCaseArray_;
    // The selection at the first drag event and its frames then: the undo step of the drag.
    QList<QPointer<FDControl>> draggedControls_;
    QList<QRect> draggedFrames_;
    QPoint lastGlobal_;
};
