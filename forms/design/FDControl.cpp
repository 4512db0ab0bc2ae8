/*
 * Wraps a real widget in a frame that can be selected, moved, resized and locked on a form canvas,
 * with an optional caption to its left and a selection view laid over it. The frame holds the
 * caption, a gap of 4 pixels, then the widget with a margin of 4 on each side; layoutParts()
 * derives the parts from the frame and labelWidth_. A press settles the selection and what a drag
 * would carry, moves apply the pointer's travel step by step, and the release registers one undo
 * step. A drag-copyable sample skips all that and starts a system drag with its serialised data.
 */
#include "forms/design/FDControl.h"
#include "platform/KTWholeNumber.h"
#include "platform/KTWorkHold.h"

#include "forms/ControlInfo.h"
#include "forms/FormControlEntry.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControlBlankSelectionView.h"
#include "forms/design/FDControlKit.h"
#include "forms/design/FDKeyState.h"

#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <cmath>

namespace {

const QString& kUUID = ControlInfo::UUID;
const QString& kLabelText = ControlInfo::LabelText;
const QString& kScriptBridgeName = ControlInfo::ScriptBridgeName;
const QString& kControlActionType = ControlInfo::ControlActionType;

// The control that owns the current drag, shared by all placed controls. The QPointer turns null
// if that control is deleted meanwhile.
QPointer<FDControl>& dragControl()
{
    static QPointer<FDControl> c;
    return c;
}

int roundHalfAway(double v) { return KTWholeNumber::clampedInt(v); }

QList<FDControl*> unwrap(const QList<QPointer<FDControl>>& list)
{
    QList<FDControl*> out;
    for (const QPointer<FDControl>& c : list)
        if (c)
            out << c.data();
    return out;
}

}  // namespace

// ---- Making placed controls ----------------------------------------------------------------------

FDControl* FDControl::fdcontrolFromControl(QWidget* control, QWidget* canvas, bool label)
{
    if (!control)
        return nullptr;
    auto* placed = new FDControl();
    placed->canvas_ = canvas;
    placed->nsc_ = control;
    if (label) {
        auto* caption = new QLineEdit(ControlInfo::DefaultLabel, placed);
        caption->setFrame(false);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setAutoFillBackground(false);
        caption->setAttribute(Qt::WA_TranslucentBackground, true);
        // No background (by its palette: a style sheet of its own for every caption of a form
        // of thousands of controls held the window seconds).
        QPalette clear = caption->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        caption->setPalette(clear);
        caption->setTextMargins(0, 0, 0, 0);
        QFont font = caption->font();
        switch (FDControlKit::controlSize(control)) {
        case FDControlKit::Small: font.setPixelSize(11); break;
        case FDControlKit::Mini: font.setPixelSize(9); break;
        default: font.setPixelSize(13); break;
        }
        caption->setFont(font);
        placed->labelView_ = caption;
        // Set before labelOffset() is first asked below, because the offset is this width plus 4.
        placed->labelWidth_ = placed->fitLabel();
        connect(caption, &QLineEdit::editingFinished, placed, [placed] {
            // The caption edited in place: one step, when it changed anything.
            FDCanvas* canvas = placed->canvas();
            // Taken before labelTextChanged() writes the caption into info_ and moves the frame; a
            // later state would already contain the change.
            const std::optional<FDCanvas::State> before =
                canvas ? std::optional<FDCanvas::State>(canvas->state({placed})) : std::nullopt;
            placed->labelTextChanged();
            if (canvas && before)
                canvas->registerChange(*before);
        });
        // Written directly, since labelTextChanged() would also offer the default caption as a
        // script name.
        placed->info_.set(kLabelText, caption->text());
    }
    placed->info_.set(kControlActionType, ControlInfo::ActionTypeCall);

    // Read before setParent(), while the position still refers to the old parent. A control at
    // (100, 50) of 80 x 22 with a caption 46 wide has offset 50 and gets the frame (46, 46) of 138
    // x 30; layoutParts() then puts it at (54, 4) inside, which is the place it had.
    const QRect c = control->geometry();
    const int offset = placed->labelOffset();
    // The constructor set the maximum without a caption. It has to grow first, or setGeometry()
    // would clip a very wide control.
    placed->boundSize();
    placed->setGeometry(c.x() - 4 - offset, c.y() - 4, c.width() + 8 + offset, c.height() + 8);
    control->setParent(placed);
    placed->blank_ = new FDControlBlankSelectionView(QRect(), placed);
    placed->layoutParts();
    control->show();
    placed->blank_->show();
    placed->blank_->raise();
    placed->isDragCopyable_ = false;
    placed->giveUntitledName();
    return placed;
}

FDControl* FDControl::fdcontrolFromData(const QByteArray& data, QWidget* canvas)
{
    QWidget* control = FDControlKit::controlFromData(data);
    if (!control)
        return nullptr;
    FDControl* placed = fdcontrolFromControl(control, canvas, true);
    // Kept so that getData() returns these same bytes instead of serialising the control again.
    placed->data_ = data;
    placed->move(0, 0);
    return placed;
}

bool FDControl::setControlData(const QByteArray& data)
{
    // The new control is made first: data that yields none leaves the old control, its data and
    // the layout as they were.
    QWidget* fresh = FDControlKit::controlFromData(data);
    if (!fresh)
        return false;
    QWidget* old = nsc_;
    fresh->setParent(this);
    nsc_ = fresh;
    data_ = data;
    layoutParts();
    // Qt hides a widget when its parent is set, so it has to be shown again.
    fresh->show();
    // The selection frame stays over the control, unless the double-click mode took it away.
    if (blank_ && blank_->parentWidget() == this && !blank_->isHidden())
        blank_->raise();
    // Deleted last, when nsc_ and the layout already refer to the new control.
    delete old;
    return true;
}

QString FDControl::generateUUID() { return ControlInfo::makeUUID(); }

QString FDControl::fileContentsMimeType() { return QStringLiteral("application/x-kelto-form-control"); }

FDControl::FDControl(QWidget* parent)
    : QWidget(parent)
    , info_(KTDict::make())
{
    info_.set(kUUID, generateUUID());
    boundSize();
}

void FDControl::boundSize()
{
    // The 8 is the margin of 4 on both sides. This depends on the caption's width, so it must be
    // called again whenever labelWidth_ changes.
    setMaximumSize(FormControlEntry::kLargestSize + 8 + labelOffset(), FormControlEntry::kLargestSize + 8);
}

FDControl::~FDControl()
{
    // Keeps curDragControl() from handing out a control whose destruction has begun; the QPointer
    // is cleared only later, by the base class.
    if (dragControl() == this)
        dragControl() = nullptr;
}

// Null when the canvas is gone or the widget given is no FDCanvas, which is why callers check the
// result.
FDCanvas* FDControl::canvas() const { return qobject_cast<FDCanvas*>(canvas_.data()); }

FDControl* FDControl::curDragControl() { return dragControl(); }

// ---- Info and caption ----------------------------------------------------------------------------

void FDControl::setInfo(const KTDict& info)
{
    // The dictionary is replaced whole, UUID and script name included, with no merging. A null one
    // becomes an empty one, so that later reads and writes have a dictionary to work on.
    info_ = info.isNull() ? KTDict::make() : info;
    refreshLabel();
}

void FDControl::refreshLabel()
{
    // Info without a caption text leaves the shown caption alone.
    if (!labelView_ || !info_.contains(kLabelText))
        return;
    labelView_->setText(info_.string(kLabelText));
    labelTextChanged();
}

QString FDControl::labelText() const { return labelView_ ? labelView_->text() : QString(); }

void FDControl::setLabelText(const QString& text)
{
    if (!labelView_)
        return;
    // QLineEdit sends editingFinished only for the user's editing, so the follow-up is called by
    // hand and no undo step is registered here.
    labelView_->setText(text);
    labelTextChanged();
}

int FDControl::fitLabel()
{
    if (!labelView_)
        return 0;
    const QFontMetrics fm(labelView_->font());
    const QString text = labelView_->text();
    // An empty caption still gets 6 pixels. The result is returned rather than stored, because
    // labelTextChanged() needs the old labelWidth_ to work out the shift.
    const int width = (text.isEmpty() ? 0 : fm.horizontalAdvance(text)) + 6;
    labelView_->resize(width, fm.height() + 4);
    return width;
}

void FDControl::labelTextChanged()
{
    if (!labelView_)
        return;
    const int oldWidth = labelWidth_;
    const int newWidth = fitLabel();
    // A caption growing from 46 to 66 gives d = -20: the frame starts 20 further left and is 20
    // wider, and the offset rises from 50 to 70, so the wrapped control does not move.
    const int d = oldWidth - newWidth;
    // The caption grows or shrinks to the left; the wrapped control and its frame stay put.
    labelWidth_ = newWidth;
    // A longer caption needs the larger maximum before setGeometry(), which would otherwise clip
    // the frame.
    boundSize();
    setGeometry(x() + d, y(), width() - d, height());
    layoutParts();  // a hidden widget hears of its new size only when shown

    const QString text = labelView_->text();
    info_.set(kLabelText, text);
    // The caption without one trailing colon is offered as the script name, so "City:" gives
    // "City". It is taken only while the control has no name.
    QString name = text;
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    tryToGiveName(name);
}

// ---- Script names ----------------------------------------------------------------------------------

QStringList FDControl::sbNames() const
{
    QStringList names;
    FDCanvas* c = canvas();
    if (!c)
        return names;
    for (FDControl* other : c->controls()) {
        // Leaves itself out, so that a control's own name never counts as taken.
        if (other == this)
            continue;
        const QString name = other->info().string(kScriptBridgeName);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void FDControl::giveUntitledName()
{
    FDCanvas* c = canvas();
    // A control of a stored form being read in takes its stored record next, name and all.
    if (!c || c->isReadingForm() || !info_.string(kScriptBridgeName).isEmpty())
        return;
    const QStringList taken = sbNames();
    const QSet<QString> used(taken.begin(), taken.end());
    // The lowest free number wins: with untitled1 and untitled3 in use, the control becomes
    // untitled2.
    for (int i = 1; i < 999999; ++i) {
        const QString name = QStringLiteral("untitled%1").arg(i);
        if (!used.contains(name)) {
            info_.set(kScriptBridgeName, name);
            c->alertActionPane();
            return;
        }
    }
}

void FDControl::tryToGiveName(const QString& name)
{
    // The first name stays: a later caption does not rename a control that scripts may already
    // refer to.
    if (name.isEmpty() || !info_.string(kScriptBridgeName).isEmpty())
        return;
    FDCanvas* c = canvas();
    // Without a canvas sbNames() is empty, so there any name is accepted.
    if (!(c ? c->scriptNameTaken(name, this) : sbNames().contains(name)))
        info_.set(kScriptBridgeName, name);
    if (c)
        c->alertActionPane();
}

// ---- Geometry ----------------------------------------------------------------------------------------

int FDControl::labelOffset() const { return labelView_ ? labelWidth_ + 4 : 0; }

QRect FDControl::frameExcludingLabel() const
{
    // The part the selection view covers, margins included. Drags store their undo frames in this
    // form, which does not depend on the caption's width.
    const int offset = labelOffset();
    return QRect(x() + offset, y(), width() - offset, height());
}

void FDControl::setFrameExcludingLabel(const QRect& r)
{
    // The reverse of frameExcludingLabel(): the caption's offset is added on the left, so the
    // right edge stays where r has it.
    const int offset = labelOffset();
    setGeometry(r.x() - offset, r.y(), r.width() + offset, r.height());
    layoutParts();
}

void FDControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void FDControl::layoutParts()
{
    const int offset = labelOffset();
    if (labelView_)
        labelView_->move(0, 6);
    if (blank_ && (blank_->parentWidget() == this || !needsReblanking_))
        blank_->setGeometry(offset, 0, std::max(0, width() - offset), height());
    // A frame narrower than the caption and margins gives a width of zero, not a negative one.
    if (nsc_)
        nsc_->setGeometry(offset + 4, 4, std::max(0, width() - offset - 8), std::max(0, height() - 8));
}

void FDControl::setLocked(bool locked)
{
    isLocked_ = locked;
    if (blank_) {
        blank_->setDisabled(locked);
        blank_->update();
    }
    update();
}

void FDControl::reblank()
{
    if (!blank_)
        return;
    blank_->setGeometry(labelOffset(), 0, std::max(0, width() - labelOffset()), height());
    blank_->show();
    blank_->raise();
    // Remembered before the flag is cleared, because the canvas is told only about controls that
    // really were in use. With the flag already down, a nested call would not report the same use
    // twice.
    const bool wasUsed = needsReblanking_;
    needsReblanking_ = false;
    update();
    if (FDCanvas* c = canvas(); c && wasUsed)
        c->controlWasUsed(this);
}

int FDControl::handleAt(const QPoint& point) const
{
    if (!blank_)
        return -1;
    // The rectangles are relative to the selection view, so they are shifted by the caption's
    // offset to compare with a point in this widget.
    const QList<QRect> rects = FDControlBlankSelectionView::handleRectsForSize(
        QSize(std::max(0, width() - labelOffset()), height()));
    int found = -1;
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].translated(labelOffset(), 0).contains(point))
            found = i;
    return found;
}

// Works out the frame after one drag step without touching the control. Handles 0 to 3 are the
// corners bottom left, top left, bottom right and top right; 4 to 7 are the top, bottom, left and
// right edges. The frame includes the caption. No result means the step is refused and the caller
// keeps the old frame.
std::optional<QRect> FDControl::resizedFrame(const QRect& frame, int handle, int dx, int dy, bool leftShift,
                                             bool leftAlt, int labelOffset)
{
    int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    if (leftShift && handle >= 0 && handle <= 3) {
        // In proportion, driven by the vertical movement; the opposite corner stays.
        if (h == 0)
            return std::nullopt;
        // For 80 x 40 and dy = 20, r is 1.5 and a bottom handle gives 120 x 60. At a top handle
        // upward travel is negative and must enlarge, so the factor is inverted: dy = -20 gives r
        // = 0.5 and f = 2.
        const double r = double(h + dy) / h;
        if (r <= 0)
            return std::nullopt;
        const bool bottom = handle == 0 || handle == 2;
        const double f = bottom ? r : 1.0 / r;
        const int w1 = roundHalfAway(w * f), h1 = roundHalfAway(h * f);
        if (leftAlt) {
            // The factor is applied a second time for the opposite side, and half the growth goes
            // to each side: 80 x 40 with f = 1.5 becomes 180 x 90, moved by -50 and -25.
            const int w2 = roundHalfAway(w1 * f), h2 = roundHalfAway(h1 * f);
            x = x + roundHalfAway((w - w2) / 2.0);
            y = y + roundHalfAway((h - h2) / 2.0);
            w = w2;
            h = h2;
        } else {
            // A left handle keeps the right edge and a top handle keeps the bottom edge. Both
            // shifts need the old w and h, so these are replaced only afterwards.
            if (handle == 0 || handle == 1)
                x += w - w1;
            if (handle == 1 || handle == 3)
                y += h - h1;
            w = w1;
            h = h1;
        }
    } else {
        switch (handle) {
        case 0: x += dx; w -= dx; h += dy; break;
        case 1: x += dx; w -= dx; y += dy; h -= dy; break;
        case 2: w += dx; h += dy; break;
        case 3: w += dx; y += dy; h -= dy; break;
        case 4: y += dy; h -= dy; break;
        case 5: h += dy; break;
        case 6: x += dx; w -= dx; break;
        case 7: w += dx; break;
        default: break;
        }
        if (leftAlt) {
            // The opposite side moves the other way: the control grows about its centre.
            switch (handle) {
            // This comes on top of the first switch, so the size changes by twice the travel.
            // Handle 7 with dx = 5 turns x = 100, w = 80 into x = 95, w = 90, and the centre stays
            // at 140.
            case 0: w -= dx; h += dy; y -= dy; break;
            case 1: w -= dx; h -= dy; break;
            case 2: w += dx; h += dy; x -= dx; y -= dy; break;
            case 3: w += dx; h -= dy; x -= dx; break;
            case 4: h -= dy; break;
            case 5: h += dy; y -= dy; break;
            case 6: w -= dx; break;
            case 7: w += dx; x -= dx; break;
            default: break;
            }
        }
    }
    // At least 7 pixels must remain without the caption: with an offset of 50, a width of 56
    // leaves 6 and is refused.
    if (w - labelOffset < 7 || h < 7)
        return std::nullopt;
    return QRect(x, y, w, h);
}

// ---- Mouse -------------------------------------------------------------------------------------------

bool FDControl::selected() const
{
    FDCanvas* c = canvas();
    return c && c->selection().contains(const_cast<FDControl*>(this));
}

void FDControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    lastGlobal_ = event->globalPosition().toPoint();
    if (isDragCopyable_)
        return;
    FDCanvas* c = canvas();
    if (!c)
        return;
    c->setFocus(Qt::MouseFocusReason);
    // A press on a placed control ends the double-click mode wherever it is on, and lets the
    // canvas register what that use changed.
    for (FDControl* other : c->controls())
        if (other->needsReblanking())
            other->reblank();

    resHand_ = handleAt(event->position().toPoint());
    possiblyDeselectMe_ = possiblyJustSelectMe_ = dragHappened_ = false;
    oldSelection_.clear();
    // The selection before this press; the release builds the reduced selection from it.
    for (FDControl* s : c->selection())
        oldSelection_ << QPointer<FDControl>(s);
    ifDraggingCaseArray_.clear();

    const bool shift = FDKeyState::shiftHeld(event);
    const bool isSelected = selected();
    // A press on a selected control may begin a drag or be a plain click, so those two cases only
    // set a flag and the release decides. An unselected control is selected at once: with shift it
    // joins the selection and drags along with it, without shift it stands alone.
    if (shift && isSelected) {
        for (const QPointer<FDControl>& s : oldSelection_)
            if (s && s != this)
                ifDraggingCaseArray_ << s;
        possiblyDeselectMe_ = true;
    } else if (shift) {
        QList<FDControl*> selection = c->selection();
        selection << this;
        c->selectControls(selection);
        for (FDControl* s : c->selection())
            ifDraggingCaseArray_ << QPointer<FDControl>(s);
    } else if (!isSelected) {
        c->selectControls({this});
    } else {
        for (FDControl* s : c->selection())
            ifDraggingCaseArray_ << QPointer<FDControl>(s);
        possiblyJustSelectMe_ = true;
    }
    c->alertSizePane();
    update();
}

void FDControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (isDragCopyable_ || !canvas())
        return;
    // The double-click mode: the wrapped control itself takes the following clicks and keys
    // until the next mouse-down on the canvas or on a placed control.
    for (FDControl* other : canvas()->controls())
        if (other != this && other->needsReblanking())
            other->reblank();
    // With the selection view hidden, the mouse reaches the wrapped control.
    if (blank_)
        blank_->hide();
    needsReblanking_ = true;
    // What the use changes becomes a step when the mode ends.
    canvas()->controlWillBeUsed(this);
    if (nsc_)
        nsc_->setFocus(Qt::MouseFocusReason);
}

void FDControl::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (isDragCopyable_) {
        startDragCopy();
        return;
    }
    FDCanvas* c = canvas();
    if (!c)
        return;
    const QPoint global = event->globalPosition().toPoint();
    // Measured on the screen, because this widget moves under the pointer and local positions
    // would move with it.
    const int dx = global.x() - lastGlobal_.x();
    const int dy = global.y() - lastGlobal_.y();
    lastGlobal_ = global;

    if (!c->secondDrag()) {
        // The first drag event of the gesture keeps the frames of the selection for undo; the
        // step is registered at the release, when the drag moved anything.
        c->setSecondDrag(true);
        draggedControls_.clear();
        draggedFrames_.clear();
        for (FDControl* s : c->selection()) {
            draggedControls_ << QPointer<FDControl>(s);
            draggedFrames_ << s->frameExcludingLabel();
        }
    }
    // Another control already owns this drag, so only that one acts on it.
    if (c->ignore() && dragControl() && dragControl() != this)
        return;
    c->setIgnore(true);
    dragControl() = this;
    dragHappened_ = true;
    // Checked after dragHappened_ is set: dragging a locked control moves nothing, yet the release
    // does not treat it as a click.
    if (isLocked_)
        return;

    if (resHand_ < 0) {
        const QList<FDControl*> along = unwrap(ifDraggingCaseArray_);
        if (along.size() > 1) {
            // Gathers the old and new place of each moved control, so one repaint clears the
            // traces and draws the result.
            QRect dirty;
            for (FDControl* s : along) {
                if (s->isLocked())
                    continue;
                dirty |= s->geometry();
                s->move(s->x() + dx, s->y() + dy);
                dirty |= s->geometry();
            }
            c->update(dirty);
            c->alertSizePane();
            return;
        }
        const QRect old = geometry();
        move(x() + dx, y() + dy);
        c->update(old | geometry());
        c->alertSizePane();
        c->alertOverlayDimensions();
        return;
    }

    const std::optional<QRect> next = resizedFrame(geometry(), resHand_, dx, dy, FDKeyState::leftShiftDown(event),
                                                   FDKeyState::leftAltDown(event), labelOffset());
    if (!next)
        return;
    const QRect old = geometry();
    setGeometry(*next);
    layoutParts();
    c->update(old | *next);
    c->alertSizePane();
    c->alertOverlayDimensions();
}

void FDControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (isDragCopyable_)
        return;
    FDCanvas* c = canvas();
    if (!c)
        return;
    // Reset even after a plain click, so that the next drag records its starting frames afresh and
    // no control is ignored.
    c->setSecondDrag(false);
    c->setIgnore(false);
    dragControl() = nullptr;
    // The step of the drag: the frames before it, for the controls whose frames it changed
    // (a locked control, or a drag back to where it began, changes nothing).
    QList<QRect> frames;
    QList<FDControl*> moved;
    for (int i = 0; i < draggedControls_.size(); ++i) {
        // The two lists run in parallel. Controls deleted during the drag are null here and are
        // skipped.
        FDControl* s = draggedControls_[i];
        if (s && s->frameExcludingLabel() != draggedFrames_[i]) {
            moved << s;
            frames << draggedFrames_[i];
        }
    }
    draggedControls_.clear();
    draggedFrames_.clear();
    if (!moved.isEmpty())
        c->registerSetFrames(frames, moved);
    // The press was a click after all, so the selection change put off until now is made.
    if (!dragHappened_) {
        if (possiblyDeselectMe_) {
            QList<FDControl*> rest;
            for (FDControl* s : unwrap(oldSelection_))
                if (s != this)
                    rest << s;
            c->selectControls(rest);
        } else if (possiblyJustSelectMe_) {
            c->selectControls({this});
        }
    }
    // A double-click ends in a second release with no press event before it; with the flags down,
    // that release leaves the selection alone.
    possiblyDeselectMe_ = possiblyJustSelectMe_ = false;
    c->alertSizePane();
    c->update();
}

// ---- Keys --------------------------------------------------------------------------------------------

void FDControl::keyDown(QKeyEvent* event)
{
    FDCanvas* c = canvas();
    if (!c)
        return;
    // With shift the control goes by the canvas's minor line spacing, but by at least 1, so a
    // spacing of zero still moves it.
    const int step = FDKeyState::shiftHeld(event) ? std::max(1, c->minorLineSpacing()) : 1;
    QPoint by;
    switch (event->key()) {
    case Qt::Key_Left: by = QPoint(-step, 0); break;
    case Qt::Key_Right: by = QPoint(step, 0); break;
    case Qt::Key_Down: by = QPoint(0, step); break;
    case Qt::Key_Up: by = QPoint(0, -step); break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        c->removeControl(this);
        // Returns at once, since the control has been taken off the canvas and the move below no
        // longer applies.
        return;
    default: return;
    }
    const QRect old = geometry();
    move(pos() + by);
    c->update(old | geometry());
    c->alertSizePane();
}

// ---- Drag copies of palette samples ---------------------------------------------------------------

QByteArray FDControl::getData()
{
    // Serialised on first need and then kept, so repeated drags of a sample deliver the same
    // bytes.
    if (data_.isEmpty())
        data_ = FDControlKit::dataFromControl(nsc_);
    return data_;
}

void FDControl::copyToPasteboard(QMimeData* mime)
{
    if (mime)
        mime->setData(fileContentsMimeType(), getData());
}

void FDControl::startDragCopy()
{
    if (!nsc_)
        return;
    if (blank_) {
        blank_->setDraw(false);
        blank_->update();
    }
    const QPixmap snapshot = nsc_->grab();
    QPixmap image(snapshot.size());
    // A new pixmap has undefined contents; it must be cleared before the snapshot is blended in at
    // 75 percent.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setOpacity(0.75);
        p.drawPixmap(0, 0, snapshot);
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    copyToPasteboard(mime);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(0, 0));
    const KTWorkHold hold(this);  // the control, its canvas and tab stay while the drag runs
    // Runs its own event loop until the drop. Only copying is offered, so the sample stays where
    // it is.
    drag->exec(Qt::CopyAction);
}
