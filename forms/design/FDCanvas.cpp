/*
 * Holds a form's controls as child widgets, edits them by mouse, keys, clipboard and drops, and
 * converts them from and to the stored record with setDictionary() and dictionary(). Property and
 * arrangement edits take a state() first and hand it to registerChange(), which pushes an undo
 * step if something differs; adding and removing push steps that name the controls. No step is
 * pushed while isRestoring() holds. The stacking is the order of the child widgets, controls_ is a
 * separate list that resetControls(true) brings into that order, and selected_ keeps the order of
 * selection. Panes and overlays are told after changes.
 */
#include "forms/design/FDCanvas.h"

#include "core/data/FDControlArchiver.h"
#include "forms/ControlInfo.h"
#include "forms/FormCanvasSettings.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/design/FDCanvasPane.h"
#include "forms/design/FDCanvasUndoCommand.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlConnections.h"
#include "forms/design/FDMeasuringOverlay.h"
#include "forms/design/FDControlBlankSelectionView.h"
#include "forms/design/FDControlKit.h"
#include "forms/design/FDKeyState.h"
#include "forms/design/FDOverlayView.h"
#include "platform/KTEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString& kUUID = ControlInfo::UUID;
const QString& kScriptBridgeName = ControlInfo::ScriptBridgeName;
const QString& kTarget = ControlInfo::Target;
const QString& kOutletValue = ControlInfo::OutletValue;

// Bounds on what the clipboard may bring in: a paste never makes more controls than a form
// could sensibly hold.
constexpr int kMaxPastedControls = 10000;

}  // namespace

FDCanvas::FDCanvas(QWidget* parent)
    : QWidget(parent)
    , dictionary_(KTDict::make())
    , backgroundColor_(Qt::white)
    , minorLineColor_(QColor::fromRgbF(0.9575, 0.9575, 0.9575, 1.0))
    , majorLineColor_(QColor::fromRgbF(0.91, 0.91, 0.91, 1.0))
{
    // paintEvent() fills the whole area it is asked for, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    FDKeyState::installTracker();

    ownUndo_ = new QUndoStack(this);
    // setUndoStack() may point undo_ at another stack later; the canvas's own one stays as the
    // fallback.
    undo_ = ownUndo_;

    overlay_ = new FDOverlayView(rect());
    overlay_->setCanvas(this);
    measuring_ = new FDMeasuringOverlay(rect());
    measuring_->setCanvas(this);
    // Comes last because selectControls() uses the overlay without checking that it exists.
    selectControls({});
}

FDCanvas::~FDCanvas()
{
    // The canvas's own undo steps go first, while the canvas is whole: they delete the controls
    // that were taken off the canvas (an undone drop or paste), and those tell the canvas.
    delete ownUndo_;
    ownUndo_ = nullptr;
    // The controls on the canvas go with it; they need not tell it as they go.
    for (QObject* child : children())
        disconnect(child, &QObject::destroyed, this, nullptr);
    // The overlays are made without a parent and need not be children of the canvas at this
    // moment, so Qt's deletion of children would not be sure to reach them.
    delete overlay_;
    delete measuring_;
}

// ---- Settings -----------------------------------------------------------------------------------

void FDCanvas::setContentTable(const QString& table)
{
    contentTable_ = table;
    tellPane(dataPane_, [](FDCanvasPane* p) { p->contentTableDidChange(); });
}

void FDCanvas::showHideGrid(QObject*)
{
    // Taken before the flip, since registerChange() compares it with what it finds on the canvas
    // afterwards.
    const State before = state();
    showGrid_ = !showGrid_;
    update();
    registerChange(before);
}

void FDCanvas::snapToGrid(QObject*)
{
    const State before = state();
    snapToGrid_ = !snapToGrid_;
    update();
    registerChange(before);
}

// Lists the grid lines one pixel thick, leaving out the edge at 0. A size of 35 by 20 with s = 10
// and k = 2 gives vertical lines at 10, 20, 30 and 40 and horizontal ones at 10 and 20, with those
// at 20 and 40 major. The last line can lie past the edge, where painting clips it.
QList<FDCanvas::GridLine> FDCanvas::gridLines(const QSize& size, int s, int k)
{
    QList<GridLine> lines;
    if (s < 1)
        return lines;  // a stored spacing below 1 draws no grid
    const int w = size.width(), h = size.height();
    const int nx = int(std::ceil(double(w) / s)), ny = int(std::ceil(double(h) / s));
    // With an interval below 1 no line is major; the test before the remainder also keeps a zero
    // interval from dividing by zero.
    auto major = [k](int i) { return k >= 1 && i % k == 0; };
    // A line where no rectangle of a pixel fits (a spacing typed as wide as a number goes) is not
    // drawn: it lies far past the canvas.
    const auto fits = [s](int i) { return qint64(s) * i < std::numeric_limits<int>::max(); };
    // Minor lines go into the list first, so that major lines are painted over them where they
    // cross.
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantMajor = pass == 1;
        for (int i = 1; i <= nx && fits(i); ++i)
            if (major(i) == wantMajor)
                lines.append({QRect(s * i, 0, 1, h), wantMajor});
        for (int i = 1; i <= ny && fits(i); ++i)
            if (major(i) == wantMajor)
                lines.append({QRect(0, s * i, w, 1), wantMajor});
    }
    return lines;
}

void FDCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    // White lies beneath the background colour, which may be invalid or partly transparent; the
    // widget promised Qt to paint every pixel.
    p.fillRect(dirty, Qt::white);
    if (backgroundColor_.isValid())
        p.fillRect(dirty, backgroundColor_);
    if (!showGrid_)
        return;
    for (const GridLine& line : gridLines(size(), minorLineSpacing_, majorLineInterval_)) {
        const QColor& color = line.major ? majorLineColor_ : minorLineColor_;
        if (color.isValid() && line.rect.intersects(dirty))
            p.fillRect(line.rect, color);
    }
}

// The backdrop is fitted here as well as in resizeEvent(), because a frame that only moves the
// canvas brings no resize event, yet changes the margins that fitBackdrop() works from.
void FDCanvas::setFrame(const QRect& frame)
{
    setGeometry(frame);
    fitBackdrop();
}

void FDCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The overlay is a child only while it is in use, so it follows the size only then.
    if (overlay_ && overlay_->parentWidget() == this)
        overlay_->setGeometry(rect());
    fitBackdrop();
}

void FDCanvas::undo()
{
    if (QUndoStack* stack = undoStack())
        stack->undo();
}

void FDCanvas::redo()
{
    if (QUndoStack* stack = undoStack())
        stack->redo();
}

// Makes the backdrop large enough for the canvas with its margins, and at least 15 points short of
// the viewport. A canvas 500 wide at x = 20 needs 540: in a viewport 800 wide the backdrop becomes
// 785, in one 400 wide it stays 540 and can be scrolled.
void FDCanvas::fitBackdrop()
{
    QWidget* backdrop = parentWidget();
    if (!backdrop)
        return;
    // Without a scroll area further up this stays zero, and the size of the canvas alone decides.
    QSize content(0, 0);
    for (QWidget* w = backdrop->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w)) {
            content = scroll->viewport()->size();
            break;
        }
    // The canvas keeps the margin it has on the left and top on the right and bottom too, so that
    // its far edges (and the resize handle there) stay on the backdrop.
    backdrop->resize(std::max(width() + 2 * std::max(0, x()), content.width() - 15),
                     std::max(height() + 2 * std::max(0, y()), content.height() - 15));
}

void FDCanvas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Gives the canvas the keyboard as soon as it appears, so that arrow keys and Delete work
    // without a click first.
    setFocus(Qt::OtherFocusReason);
}

// ---- Controls and selection ---------------------------------------------------------------------

template <typename Send>
void FDCanvas::tellPane(QObject* pane, Send send)
{
    // Panes are kept as plain QObjects, so the interface is looked up here. A pane that is null or
    // does not implement it is passed over silently.
    if (auto* p = dynamic_cast<FDCanvasPane*>(pane))
        send(p);
}

void FDCanvas::adopt(FDControl* control)
{
    // A control can be added again after an undo. The unique connection keeps forget() from being
    // called several times for one destruction.
    connect(control, &QObject::destroyed, this, &FDCanvas::forget, Qt::UniqueConnection);
}

void FDCanvas::forget(QObject* object)
{
    // Only the address is compared: the control is being destroyed and is no longer one, so it
    // may not be cast (its QObject part sits at the start of a control).
    auto* control = reinterpret_cast<FDControl*>(object);
    controls_.removeAll(control);
    selected_.removeAll(control);
}

// Replaces the selection and tells the panes, overlays and listeners. Null entries and duplicates
// are dropped and the given order is kept, which matters because alignment takes the first
// selected control as its reference. Do not pass selected_ itself: it is cleared before the list
// is read.
void FDCanvas::selectControls(const QList<FDControl*>& list)
{
    // Told while the old selection still stands, so that pending edits in the pane can go to the
    // controls they were made for.
    tellPane(actionPane_, [](FDCanvasPane* p) { p->selectionWillChange(); });
    for (FDControl* c : std::as_const(selected_)) {
        c->blank()->setDraw(false);
        c->blank()->update();
    }
    selected_.clear();
    for (FDControl* c : list) {
        if (!c || selected_.contains(c))
            continue;
        c->blank()->setDraw(true);
        c->blank()->update();
        selected_ << c;
    }
    for (QObject* pane : {sizePane_.data(), attributesPane_.data(), dataPane_.data(), actionPane_.data()})
        tellPane(pane, [this](FDCanvasPane* p) { p->selectionDidChange(selected_); });
    // With nothing selected there are no dimensions left to show, so the overlay leaves the canvas
    // altogether.
    if (selected_.isEmpty()) {
        overlay_->setDimensioningViews({});
        overlay_->setDimensioningRect(QRectF());
        overlay_->remove();
    }
    if (measuring_)
        measuring_->selectionDidChange(selected_);
    emit selectionDidChange();
}

// Puts a control on top of the others and into the list, once even if it is added again. Ownership
// passes to the canvas as its parent. No undo step is pushed; that is left to the caller.
void FDCanvas::addControl(FDControl* control)
{
    if (!control)
        return;
    control->setCanvas(this);
    control->setParent(this);
    // setParent() hides a widget, so it has to be shown again after the change of parent.
    control->show();
    control->raise();
    if (!controls_.contains(control))
        controls_ << control;
    adopt(control);
    // The new control was raised above everything, so the overlays have to be brought back over
    // it.
    raiseOverlay();
}

// Takes a control off the canvas without deleting it, since an undo step may put it back. It does
// not touch the selection, so callers have to drop the control from there themselves.
void FDCanvas::removeControl(FDControl* control)
{
    if (!control)
        return;
    // Remembered before the control leaves, to repaint the place it covered.
    const QRect old = control->geometry();
    controls_.removeAll(control);
    if (control->parentWidget() == this) {
        control->hide();
        control->setParent(nullptr);
    }
    update(old);
}

FDControlConnections* FDCanvas::connections()
{
    if (!connections_)
        connections_ = new FDControlConnections(this);
    return connections_;
}

// Qt keeps child widgets in stacking order, lowest first, so reading the children gives the
// stacking of the controls; overlays and other children are skipped. With replace set, controls_
// takes on that order too, otherwise nothing is changed.
QList<FDControl*> FDCanvas::resetControls(bool replace)
{
    QList<FDControl*> order;
    for (QObject* child : children())
        if (auto* c = qobject_cast<FDControl*>(child))
            order << c;
    if (replace)
        controls_ = order;
    return order;
}

void FDCanvas::raiseOverlay()
{
    if (overlay_ && overlay_->parentWidget() == this)
        overlay_->raise();
    // Raised second, so the measuring overlay lies above the other one.
    if (measuring_ && measuring_->isShown())
        measuring_->raise();
}

// QWidget can only be placed under a sibling, so the control goes under the one that follows the
// reference. With A, B, C from the bottom up, placing A above B puts it under C and gives B, A, C.
// When nothing else lies above the reference, the control is raised to the top.
void FDCanvas::placeAbove(FDControl* control, FDControl* reference)
{
    const QList<FDControl*> order = resetControls(false);
    const int at = order.indexOf(reference);
    FDControl* next = nullptr;
    for (int i = at + 1; i < order.size(); ++i)
        if (order[i] != control) {
            next = order[i];
            break;
        }
    if (next)
        control->stackUnder(next);
    else
        control->raise();
}

// ---- Align and arrange ----------------------------------------------------------------------------

namespace {
// Runs one alignment over the selection as a single undo step. The first selected control is the
// reference and keeps its place; an empty selection beeps, and a single control has nothing to
// align to. Frames are taken without labels, so the controls themselves line up.
template <typename Change>
void alignSelection(FDCanvas* canvas, Change change)
{
    const QList<FDControl*> selection = canvas->selection();
    if (selection.isEmpty()) {
        KTEnvironment::beep();
        return;
    }
    if (selection.size() < 2)
        return;
    const FDCanvas::State before = canvas->state(selection);
    const QRect ref = selection.first()->frameExcludingLabel();
    for (FDControl* c : selection) {
        QRect f = c->frameExcludingLabel();
        change(f, ref);
        c->setFrameExcludingLabel(f);
    }
    canvas->update();
    canvas->registerChange(before);
}
}  // namespace

void FDCanvas::align_left(QObject*)
{
    alignSelection(this, [](QRect& f, const QRect& ref) { f.moveLeft(ref.x()); });
}

void FDCanvas::align_right(QObject*)
{
    // With a reference at x = 100 and 80 wide, the right edge is 180, and a control 50 wide moves
    // to x = 130. Widths are used because QRect::right() is one less than x plus width.
    alignSelection(this, [](QRect& f, const QRect& ref) { f.moveLeft(ref.x() + ref.width() - f.width()); });
}

void FDCanvas::align_top(QObject*)
{
    alignSelection(this, [](QRect& f, const QRect& ref) { f.moveTop(ref.y()); });
}

void FDCanvas::align_bottom(QObject*)
{
    // A reference at y = 40 and 30 high ends at 70, so a control 20 high moves to y = 50.
    alignSelection(this, [](QRect& f, const QRect& ref) { f.moveTop(ref.y() + ref.height() - f.height()); });
}

void FDCanvas::bringToFront(QObject*)
{
    const State before = state();
    // Each raise puts a control above the ones raised before it, so the selected controls keep the
    // order they have in controls_.
    for (FDControl* c : std::as_const(controls_))
        if (selected_.contains(c))
            c->raise();
    raiseOverlay();
    registerChange(before);
}

void FDCanvas::bringForwards(QObject*)
{
    const State state = this->state();
    resetControls(true);
    // The walk follows this copy of the order, because each move changes the live stacking. With
    // A, B, C, D and only B selected, B is placed above C, which gives A, C, B, D.
    const QList<FDControl*> before = controls_;
    for (int i = 0; i < before.size(); ++i) {
        FDControl* c = before[i];
        if (!selected_.contains(c))
            continue;
        if (i + 1 < before.size())
            placeAbove(c, before[i + 1]);
        else
            c->raise();
    }
    raiseOverlay();
    resetControls(true);
    registerChange(state);
}

void FDCanvas::sendBackwards(QObject*)
{
    const State state = this->state();
    resetControls(true);
    // A copy again, walked from the top down. With A, B, C, D and only C selected, C goes under B,
    // giving A, C, B, D. Lowering cannot cover the overlays, so they need no raising here.
    const QList<FDControl*> before = controls_;
    for (int i = before.size() - 1; i >= 0; --i) {
        FDControl* c = before[i];
        if (!selected_.contains(c))
            continue;
        if (i > 0)
            c->stackUnder(before[i - 1]);
        else
            c->lower();
    }
    resetControls(true);
    registerChange(state);
}

void FDCanvas::sendToBack(QObject*)
{
    const State state = this->state();
    resetControls(true);
    const QList<FDControl*> before = controls_;
    // From the top down, so that the lowest selected control is lowered last and the selected ones
    // keep their order: with B and D selected, A, B, C, D becomes B, D, A, C.
    for (int i = before.size() - 1; i >= 0; --i)
        if (selected_.contains(before[i]))
            before[i]->lower();
    resetControls(true);
    registerChange(state);
}

void FDCanvas::lockUnlock(QObject*)
{
    if (selected_.isEmpty())
        return;
    const State before = state(selected_);
    // A mixed selection is locked as a whole; it is unlocked only when every control in it is
    // locked already.
    const bool anyUnlocked = std::any_of(selected_.begin(), selected_.end(), [](FDControl* c) { return !c->isLocked(); });
    for (FDControl* c : std::as_const(selected_))
        c->setLocked(anyUnlocked);
    registerChange(before);
}

void FDCanvas::selectAll(QObject*) { selectControls(controls_); }

// ---- Delete and the clipboard ------------------------------------------------------------------------

void FDCanvas::delete_(QObject*)
{
    // Deleting nothing is no step the user could want to undo.
    if (!selected_.isEmpty() && !isRestoring())
        undoStack()->push(new FDCanvasUndoCommand(this, FDCanvasUndoCommand::RemoveControls, selected_));
    // QUndoStack::push() carries the step out at once, so the controls are dealt with before the
    // selection is cleared here.
    selectControls({});
}

void FDCanvas::cut(QObject* sender)
{
    // Copying comes first, because deleting clears the selection that the copy is made from.
    copy(sender);
    delete_(sender);
}

// Archives the selected controls in selection order, leaving the lock flag out. The caller owns
// the returned object; copy() hands it on to the clipboard, which takes it over.
QMimeData* FDCanvas::mimeDataForSelection() const
{
    KTList entries = KTList::make();
    for (FDControl* c : selected_)
        entries.append(entryFor(c, false).record());
    auto* mime = new QMimeData;
    mime->setData(FDControl::fileContentsMimeType(), FDControlArchiver::archiveControl(QVariant(entries)));
    return mime;
}

void FDCanvas::copy(QObject*) { QApplication::clipboard()->setMimeData(mimeDataForSelection()); }

void FDCanvas::paste(QObject*) { pasteFromMimeData(QApplication::clipboard()->mimeData()); }

// Answers false, with the canvas unchanged, when the data is not in the format of archived
// controls. Entries that cannot be turned into controls are skipped, so a paste may bring fewer
// controls than the data lists, and a list without usable entries still answers true and clears
// the selection.
bool FDCanvas::pasteFromMimeData(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(FDControl::fileContentsMimeType()))
        return false;
    const QVariant list = FDControlArchiver::unarchiveControl(mime->data(FDControl::fileContentsMimeType()));
    if (list.typeId() != qMetaTypeId<KTList>())
        return false;
    QList<FormControlEntry> entries;
    for (const KTDict& entry : list.value<KTList>().dicts())
        entries << FormControlEntry(entry);

    QList<FDControl*> pasted;
    QHash<QString, QString> newIdentity;
    for (const FormControlEntry& entry : entries) {
        if (pasted.size() >= kMaxPastedControls)
            break;
        // Shifted 10 points right and down, so that a copy does not hide the control it came from.
        const QRect frame = FormControlEntry::placedFrameFromStored(entry.frame()).toRect().translated(10, 10);
        FDControl* c = controlFromEntry(entry, frame);
        if (!c)
            continue;
        // A copy is a new control: it gets an identity and a script name of its own, so that
        // neither connections nor scripts mistake it for the control it was copied from.
        KTDict info = entry.info().record();
        info = info.isNull() ? KTDict::make() : info;
        const QString oldIdentity = info.string(kUUID);
        const QString identity = FDControl::generateUUID();
        // Maps old identities to new ones, so that connections can be redirected once all the
        // copies exist.
        if (!oldIdentity.isEmpty())
            newIdentity.insert(oldIdentity, identity);
        info.set(kUUID, identity);
        c->setInfo(info);
        addControl(c);
        const QString name = info.string(kScriptBridgeName);
        if (!name.isEmpty() && c->sbNames().contains(name))
            info.remove(kScriptBridgeName);
        c->giveUntitledName();
        pasted << c;
    }
    // Connections among the copied controls now join the copies.
    for (FDControl* c : pasted) {
        KTDict info = c->info();
        for (const QString& key : {kTarget, kOutletValue}) {
            const QString target = info.string(key);
            // A target outside the pasted set is not in the map and keeps its identity. A button
            // pasted together with its target refers to the new target; pasted alone, it still
            // refers to the old one.
            if (newIdentity.contains(target))
                info.set(key, newIdentity.value(target));
        }
    }
    selectControls(pasted);
    // The pasted controls stand on the canvas already: the step takes them off when undone.
    if (!pasted.isEmpty() && !isRestoring())
        undoStack()->push(new FDCanvasUndoCommand(this, FDCanvasUndoCommand::AddControls, pasted));
    return true;
}

// ---- Notices ------------------------------------------------------------------------------------------

void FDCanvas::alertSizePane()
{
    tellPane(sizePane_, [this](FDCanvasPane* p) { p->selectionDidChange(selected_); });
    // The distances shown depend on the controls' frames, which may just have changed.
    if (measuring_ && measuring_->isShown())
        measuring_->update();
}

void FDCanvas::alertOverlayDimensions()
{
    // Refreshes the dimensions only where they are on show already; it never brings the overlay
    // up.
    if (!overlay_->hasDimensioningViews())
        return;
    // Starts empty, and joining an empty rectangle with another gives the other. Controls at (10,
    // 10) sized 20 by 20 and at (50, 40) sized 10 by 10 give (10, 10) sized 50 by 40.
    QRect united;
    for (FDControl* c : std::as_const(selected_))
        united |= c->geometry();
    overlay_->setDimensioningViews(selected_);
    overlay_->setDimensioningRect(united);
    overlay_->update();
}

void FDCanvas::alertCanvasPane()
{
    tellPane(canvasPane_, [](FDCanvasPane* p) { p->refresh(); });
}

void FDCanvas::alertActionPane()
{
    tellPane(actionPane_, [this](FDCanvasPane* p) { p->selectionDidChange(selected_); });
}

// ---- Mouse and keys on the canvas --------------------------------------------------------------------

void FDCanvas::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    setFocus(Qt::MouseFocusReason);
    secondDrag_ = false;
    startPoint_ = event->position().toPoint();
    lastGlobal_ = event->globalPosition().toPoint();
    band_ = QSizeF(0, 0);
    for (FDControl* c : std::as_const(controls_))
        if (c->needsReblanking())
            c->reblank();
    // A press on the bare canvas starts from an empty selection, which a drag then fills.
    selectControls({});
    update();
}

void FDCanvas::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (ignore_ || !(event->buttons() & Qt::LeftButton))
        return;
    // The overlay is brought in by the first move and not by the press, so a plain click shows no
    // band.
    if (overlay_->parentWidget() != this) {
        overlay_->add();
        overlay_->setRubberBanding(true);
    }
    const QPoint global = event->globalPosition().toPoint();
    // The size adds up signed steps and turns negative when the pointer goes left or up: from x =
    // 100 to 70 the width is -30, with the start point unchanged.
    band_ += QSizeF(global.x() - lastGlobal_.x(), global.y() - lastGlobal_.y());
    lastGlobal_ = global;
    overlay_->setRubberBandRect(QRectF(QPointF(startPoint_), band_));

    const QRectF band = overlay_->actualRBR();
    // A control is hit as soon as the band touches it. The selection is replaced only when the
    // hits differ, so the panes are not told again on every mouse move.
    QList<FDControl*> hits;
    for (FDControl* c : std::as_const(controls_))
        if (band.intersects(QRectF(c->geometry())))
            hits << c;
    // (Compared element by element: Qt compares two empty lists with memcmp, given no storage.)
    if (hits.size() != selected_.size() || !std::equal(hits.cbegin(), hits.cend(), selected_.cbegin()))
        selectControls(hits);

    QRect united;
    for (FDControl* c : std::as_const(selected_))
        united |= c->geometry();
    overlay_->setDimensioningViews(selected_);
    overlay_->setDimensioningRect(united);
    overlay_->update();
}

void FDCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    secondDrag_ = false;
    if (overlay_->parentWidget() != this)
        return;
    // A drag that caught no control takes the overlay away. Otherwise only the band goes, and the
    // overlay stays to show the dimensions of the selection.
    if (!overlay_->hasDimensioningViews()) {
        overlay_->remove();
        return;
    }
    overlay_->setRubberBanding(false);
    overlay_->setRubberBandRect(QRectF());
    overlay_->update();
}

void FDCanvas::keyDown(QKeyEvent* event)
{
    const int key = event->key();
    const bool deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (deleting) {
        // The step removes the selection itself, and only when there is one to remove.
        if (!selected_.isEmpty() && !isRestoring())
            undoStack()->push(new FDCanvasUndoCommand(this, FDCanvasUndoCommand::RemoveControls, selected_));
        selectControls({});
    } else {
        // Presses of the arrow keys in a row, on the same controls, make one step.
        static const char nudging = 0;
        // The address of the static variable, not its value, is the merge key, so it cannot be
        // mistaken for another caller's. A key that changes nothing makes no step, since
        // registerChange() finds equal states.
        const State before = state(selected_);
        // The loop runs over a copy, so a change of the selection while a control handles the key
        // cannot upset it.
        for (FDControl* c : QList<FDControl*>(selected_))
            c->keyDown(event);
        registerChange(before, &nudging);
    }
    alertOverlayDimensions();
    if (measuring_->isShown())
        measuring_->update();
}

bool FDCanvas::event(QEvent* event)
{
    // The canvas's own keys come to it before any shortcut of the window takes them.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary press instead of running
        // a shortcut. keyPressEvent() handles these same keys, and the two lists have to be kept
        // in step.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

void FDCanvas::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Holding Escape shows the distances of the selection; repeats change nothing.
        if (!event->isAutoRepeat()) {
            measuring_->setDestFdc(measuring_);
            measuring_->setSourceFdcs(selected_);
            measuring_->add();
        }
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        keyDown(event);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void FDCanvas::keyReleaseEvent(QKeyEvent* event)
{
    // A held key can send repeated releases too; skipping those keeps the distances visible until
    // Escape is really let go.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        measuring_->remove();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
    update();
}

// ---- Drops ----------------------------------------------------------------------------------------------

void FDCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only archived controls make anything; other data is refused rather than taken for nothing.
    if (!event->mimeData()->hasFormat(FDControl::fileContentsMimeType())) {
        event->ignore();
        return;
    }
    // Copying is chosen wherever the source permits it, so the source does not remove its
    // original. A plain accept() keeps this choice, whereas acceptProposedAction() would replace
    // it.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FDCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves are answered separately from the entry, so the same test and the same choice of action
    // are made again.
    if (!event->mimeData()->hasFormat(FDControl::fileContentsMimeType())) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FDCanvas::dropEvent(QDropEvent* event)
{
    FDControl* c = nullptr;
    if (event->mimeData()->hasFormat(FDControl::fileContentsMimeType()))
        c = FDControl::fdcontrolFromData(event->mimeData()->data(FDControl::fileContentsMimeType()), this);
    if (!c) {
        event->ignore();
        return;
    }
    // The drop point is the lower-left corner of the wrapped control, 4 points inside.
    const QPoint at = event->position().toPoint();
    // For a control 30 high dropped at (100, 100) this gives (96, 74): its lower-left corner lies
    // at (96, 104), 4 points left of and below the pointer.
    c->move(at.x() - 4, at.y() - (c->height() - 4));
    addControl(c);
    c->setIsDragCopyable(false);
    // Pushed once the control stands in its final place, so the step only has to take it off and
    // bring it back.
    if (!isRestoring())
        undoStack()->push(new FDCanvasUndoCommand(this, FDCanvasUndoCommand::AddControls, {c}));
    update();
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

// ---- Undo ------------------------------------------------------------------------------------------------

QUndoStack* FDCanvas::undoStack() const { return undo_ ? undo_.data() : ownUndo_; }

// Null brings back the canvas's own stack. undoStack() also falls back to it when the stack set
// here has been destroyed, because undo_ is then null.
void FDCanvas::setUndoStack(QUndoStack* stack) { undo_ = stack ? stack : ownUndo_; }

// Frames and controls are matched by index, so both lists have to be in the same order.
void FDCanvas::registerSetFrames(const QList<QRect>& frames, const QList<FDControl*>& controls)
{
    if (!isRestoring())
        undoStack()->push(new FDCanvasUndoCommand(this, FDCanvasUndoCommand::SetFrames, controls, frames));
}

bool FDCanvas::ControlState::operator==(const ControlState& other) const
{
    return control == other.control && frame == other.frame && springsStruts == other.springsStruts
        && locked == other.locked && info == other.info && controlData == other.controlData;
}

// Decides whether a change is worth an undo step. A field added to State has to be compared here,
// filled in state() and put back in restoreState(); if the comparison is left out, a change of
// that field alone makes no step.
bool FDCanvas::State::operator==(const State& other) const
{
    return controls == other.controls && stacking == other.stacking && order == other.order
        && showGrid == other.showGrid && snapToGrid == other.snapToGrid
        && usesBackgroundColor == other.usesBackgroundColor && minorLineSpacing == other.minorLineSpacing
        && majorLineInterval == other.majorLineInterval && backgroundColor == other.backgroundColor
        && minorLineColor == other.minorLineColor && majorLineColor == other.majorLineColor && size == other.size;
}

// Takes a snapshot of the listed controls together with the stacking, the list order and the
// settings of the whole canvas. Null entries are skipped. Controls are held by guarded pointers,
// so a snapshot may outlive them.
FDCanvas::State FDCanvas::state(const QList<FDControl*>& list, bool controlData) const
{
    State s;
    for (FDControl* c : list) {
        if (!c)
            continue;
        ControlState cs;
        cs.control = c;
        cs.frame = c->frameExcludingLabel();
        cs.springsStruts = c->autoresizingMask();
        cs.locked = c->isLocked();
        // A deep copy, so that later edits of the control's info cannot alter the snapshot.
        cs.info = c->info().deepCopy();
        // The archive is taken only on request. A null array therefore means that it was not
        // recorded, which registerChange() relies on.
        if (controlData)
            cs.controlData = FDControlKit::dataFromControl(c->NSControl());
        s.controls << cs;
    }
    // The cast is harmless to a const canvas, since resetControls(false) only reads the children.
    for (FDControl* c : const_cast<FDCanvas*>(this)->resetControls(false))
        s.stacking << QPointer<FDControl>(c);
    for (FDControl* c : controls_)
        s.order << QPointer<FDControl>(c);
    s.showGrid = showGrid_;
    s.snapToGrid = snapToGrid_;
    s.usesBackgroundColor = usesBackgroundColor_;
    s.minorLineSpacing = minorLineSpacing_;
    s.majorLineInterval = majorLineInterval_;
    s.backgroundColor = backgroundColor_;
    s.minorLineColor = minorLineColor_;
    s.majorLineColor = majorLineColor_;
    s.size = size();
    return s;
}

// Compares the given state with the present one and pushes a step holding both if they differ. The
// merge key lets successive steps of one kind be joined, as keyDown() does for the arrow keys.
void FDCanvas::registerChange(const State& before, const void* mergeKey)
{
    if (isRestoring())
        return;
    QList<FDControl*> list;
    // The new state must hold archives if the old one did, or the comparison would report a
    // difference that is none.
    bool controlData = false;
    for (const ControlState& cs : before.controls) {
        list << cs.control.data();
        controlData = controlData || !cs.controlData.isNull();
    }
    // A control gone since the state was taken is left out.
    list.removeAll(nullptr);
    State from = before;
    from.controls.removeIf([](const ControlState& cs) { return !cs.control; });
    // Taken for the same controls in the same order, so that index i means the same control in
    // both states below.
    State to = state(list, controlData);
    if (to == from)
        return;
    // Archives that did not change need not travel with the step.
    for (int i = 0; i < from.controls.size(); ++i)
        if (from.controls[i].controlData == to.controls[i].controlData)
            from.controls[i].controlData = to.controls[i].controlData = QByteArray();
    undoStack()->push(new FDCanvasUndoCommand(this, from, to, mergeKey));
}

void FDCanvas::restoreState(const State& s)
{
    // The canvas's own settings and size.
    showGrid_ = s.showGrid;
    snapToGrid_ = s.snapToGrid;
    usesBackgroundColor_ = s.usesBackgroundColor;
    minorLineSpacing_ = s.minorLineSpacing;
    majorLineInterval_ = s.majorLineInterval;
    backgroundColor_ = s.backgroundColor;
    minorLineColor_ = s.minorLineColor;
    majorLineColor_ = s.majorLineColor;
    // The position stays as it is; a state restores only the size.
    if (s.size.isValid() && s.size != size())
        setFrame(QRect(pos(), s.size));

    // The stacking and the control list, as far as the state's controls are still here.
    QList<FDControl*> stacking;
    // Controls that have been deleted or taken off the canvas since the snapshot are left out.
    for (const QPointer<FDControl>& c : s.stacking)
        if (c && c->parentWidget() == this)
            stacking << c.data();
    // Raising all of them from the lowest to the highest rebuilds the stacking. It is skipped when
    // the order is right already.
    if (stacking != resetControls(false)) {
        for (FDControl* c : std::as_const(stacking))
            c->raise();
        raiseOverlay();
    }
    QList<FDControl*> order;
    for (const QPointer<FDControl>& c : s.order)
        if (c && controls_.contains(c.data()))
            order << c.data();
    // The list is replaced only when the state accounts for every control on the canvas; otherwise
    // the missing ones would drop out of controls_.
    if (order.size() == controls_.size())
        controls_ = order;

    // The controls.
    for (const ControlState& cs : s.controls) {
        FDControl* c = cs.control;
        if (!c)
            continue;
        // An empty archive means that it was not recorded or did not change. When there is one it
        // goes in first, so that the info, frame and lock set afterwards have the last word.
        if (!cs.controlData.isEmpty())
            c->setControlData(cs.controlData);
        // The step keeps its own copy, as it may be undone and redone many times.
        if (c->info() != cs.info)
            c->setInfo(cs.info.deepCopy());
        c->setFrameExcludingLabel(cs.frame);
        c->setAutoresizingMask(cs.springsStruts);
        if (c->isLocked() != cs.locked)
            c->setLocked(cs.locked);
        c->update();
    }
    update();
    // The backdrop paints the shadow around the canvas, which has to follow a changed size.
    if (QWidget* backdrop = parentWidget())
        backdrop->update();
    tellPanesOfSelection();
    alertCanvasPane();
    alertOverlayDimensions();
}

void FDCanvas::tellPanesOfSelection()
{
    // Only what the panes show: not selectionWillChange, which would write the panes' own
    // pending edits over what was just restored.
    for (QObject* pane : {sizePane_.data(), attributesPane_.data(), dataPane_.data(), actionPane_.data()})
        tellPane(pane, [this](FDCanvasPane* p) { p->selectionDidChange(selected_); });
    if (measuring_)
        measuring_->update();
}

// Remembers a control before the user operates it directly on the canvas, with its archive, so
// that a change of its own content is noticed too. controlWasUsed() completes the pair.
void FDCanvas::controlWillBeUsed(FDControl* control)
{
    used_ = state({control}, true);
}

void FDCanvas::controlWasUsed(FDControl* control)
{
    // A call without its counterpart, or for another control, is ignored and leaves the remembered
    // state alone.
    if (!used_ || used_->controls.isEmpty() || used_->controls.first().control != control)
        return;
    const State before = *used_;
    used_.reset();
    registerChange(before);
}

QList<FDCanvas::Placement> FDCanvas::placementsOf(const QList<FDControl*>& list) const
{
    const QList<FDControl*> order = const_cast<FDCanvas*>(this)->resetControls(false);
    QList<Placement> placements;
    for (FDControl* c : list) {
        const int stackIndex = order.indexOf(c);
        // Only controls on the canvas have a place to remember; the others are left out.
        if (stackIndex >= 0)
            placements.append({QPointer<FDControl>(c), stackIndex, int(controls_.indexOf(c))});
    }
    return placements;
}

void FDCanvas::restorePlacements(const QList<Placement>& placements)
{
    // Back where each stood: in stacking order first, then in the control list, each pass in
    // ascending places so that every control lands on its old index.
    QList<Placement> sorted;
    // Controls that are on the canvas already keep their present place.
    for (const Placement& p : placements)
        if (p.control && p.control->parentWidget() != this)
            sorted << p;
    std::sort(sorted.begin(), sorted.end(), [](const Placement& a, const Placement& b) { return a.stackIndex < b.stackIndex; });
    // With B and D gone from A, B, C, D, the canvas holds A, C. B comes in on top as A, C, B and
    // goes under index 1, giving A, B, C; D then belongs at index 3, where adding it has put it.
    // In any other order the indexes would not yet match the stacking.
    for (const Placement& p : sorted) {
        FDControl* c = p.control;
        addControl(c);
        const QList<FDControl*> order = resetControls(false);
        if (p.stackIndex < order.size() - 1)
            c->stackUnder(order[p.stackIndex]);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Placement& a, const Placement& b) { return a.listIndex < b.listIndex; });
    for (const Placement& p : sorted) {
        // addControl() appended the control to the list, so it is taken out before going in at its
        // old index. The clamp keeps the index valid if the list is shorter now.
        controls_.removeAll(p.control.data());
        controls_.insert(std::clamp(p.listIndex, 0, int(controls_.size())), p.control.data());
    }
    raiseOverlay();
    update();
}

// Controls that stand on the canvas already are skipped, so applying this to a paste or drop just
// made does not raise them again.
void FDCanvas::undoManager_addControls(const QList<FDControl*>& list)
{
    for (FDControl* c : list)
        if (c->parentWidget() != this)
            addControl(c);
    update();
}

void FDCanvas::undoManager_removeControls(const QList<FDControl*>& list)
{
    // The selection is cut down before the controls leave, so that no pane goes on showing one
    // that is off the canvas. It is left alone when none of the removed controls was selected.
    QList<FDControl*> keep;
    for (FDControl* c : std::as_const(selected_))
        if (!list.contains(c))
            keep << c;
    if (keep.size() != selected_.size())
        selectControls(keep);
    for (FDControl* c : list)
        removeControl(c);
}

void FDCanvas::undoManager_setFrames(const QList<QRect>& frames, const QList<FDControl*>& list)
{
    for (int i = 0; i < list.size() && i < frames.size(); ++i)
        list[i]->setFrameExcludingLabel(frames[i]);
    update();
    alertSizePane();
}

// ---- The record ----------------------------------------------------------------------------------------

FormControlEntry FDCanvas::entryFor(FDControl* control, bool withLock) const
{
    FormControlEntry entry = FormControlEntry::make();
    entry.setClassName(FDControlKit::className(control->NSControl()));
    // The record uses another form of frame than the canvas. Reading goes back through
    // placedFrameFromStored(), so the two conversions have to stay a pair.
    entry.setFrame(FormControlEntry::storedFrameFromPlaced(control->frameExcludingLabel()));
    entry.setSpringsStruts(control->autoresizingMask());
    entry.setInfo(ControlInfo(control->info()));
    entry.setControlData(FDControlKit::dataFromControl(control->NSControl()));
    if (withLock)
        entry.setLocked(control->isLocked());
    return entry;
}

// Makes a control from its archive with the given frame, or answers null when the archive gives
// none. The control is not yet on the canvas: callers set its info and call addControl()
// themselves.
FDControl* FDCanvas::controlFromEntry(const FormControlEntry& entry, const QRect& frame)
{
    FDControl* c = FDControl::fdcontrolFromData(entry.controlData(), this);
    if (!c)
        return nullptr;
    c->setFrameExcludingLabel(frame);
    c->setAutoresizingMask(entry.springsStruts());
    return c;
}

void FDCanvas::setDictionary(const KTDict& record)
{
    // Asked before the selection is cleared, to know at the end whether the panes still show
    // controls that are gone.
    const bool hadSelection = !selected_.isEmpty();
    dictionary_ = record.isNull() ? KTDict::make() : record;
    // The steps belong to the controls about to go: they go first, with the controls only they
    // still hold.
    used_.reset();
    if (QUndoStack* stack = undoStack())
        stack->clear();
    // Runs over a copy, because removeControl() takes entries out of controls_.
    for (FDControl* c : QList<FDControl*>(controls_)) {
        removeControl(c);
        // A control that an undo step still holds is left to that step. The others are deleted
        // later, so that an event handler of theirs that is still running can finish.
        if (!FDCanvasUndoCommand::holds(c))
            c->deleteLater();
    }
    controls_.clear();
    selected_.clear();
    unreadable_.clear();

    const FormDefinition form(dictionary_);
    name_ = form.name();
    setContentTable(form.contentTable());
    // A form stored without canvas settings (by an older program, or written by hand) gets
    // those of a new canvas, grown below to hold its controls.
    const bool noSettings = form.canvas().isNull();
    const FormCanvasSettings settings =
        noSettings ? FormCanvasSettings::makeNew(QRectF(0, 0, 500, 400)) : form.canvas();
    showGrid_ = settings.showGrid();
    snapToGrid_ = settings.snapToGrid();
    backgroundColor_ = settings.backgroundColor();
    minorLineColor_ = settings.minorLineColor();
    majorLineColor_ = settings.majorLineColor();
    minorLineSpacing_ = settings.minorLineSpacing();
    majorLineInterval_ = settings.majorLineInterval();
    usesBackgroundColor_ = settings.usesBackgroundColor();
    // The record decides only the size; the canvas stays where it lies on the backdrop.
    setFrame(QRect(pos(), settings.canvasSize().size().toSize()));

    const QList<FormControlEntry> entries = form.controls();
    // While this set exists, scriptNameTaken() answers from it instead of walking through all the
    // controls read so far, which would make loading a large form quadratic.
    namesRead_.emplace();
    for (int i = 0; i < entries.size(); ++i) {
        const FormControlEntry& entry = entries[i];
        FDControl* c = controlFromEntry(entry, FormControlEntry::placedFrameFromStored(entry.frame()).toRect());
        if (!c) {
            // A control this program cannot show stays in the form as it was stored.
            unreadable_.append({i, entry});
            continue;
        }
        c->setInfo(entry.info().record());
        c->setLocked(entry.isLocked());
        addControl(c);
        const QString name = c->info().string(ControlInfo::ScriptBridgeName);
        if (!name.isEmpty())
            namesRead_->insert(name);
    }
    // Names can change from here on, so the set would go stale; later questions are answered from
    // the controls themselves.
    namesRead_.reset();
    if (noSettings) {
        // Each control asks for 20 points of room to its right and below. One at (600, 100) sized
        // 80 by 20 widens the canvas to 700 and leaves the height at 400; neither side grows past
        // 10000.
        QRect used(0, 0, 500, 400);
        for (FDControl* c : std::as_const(controls_))
            used = used.united(c->geometry().adjusted(0, 0, 20, 20));
        setFrame(QRect(pos(), used.size().boundedTo(QSize(10000, 10000))));
    }
    update();
    alertCanvasPane();
    // The selection went with the controls it held: the panes show none of their attributes.
    if (hadSelection) {
        overlay_->setDimensioningViews({});
        overlay_->setDimensioningRect(QRectF());
        overlay_->remove();
        // The panes are told directly, because selectControls() would first send
        // selectionWillChange for controls that are gone.
        tellPanesOfSelection();
        emit selectionDidChange();
    }
}

// The asking control is left out, so that its own name does not count as taken. During loading the
// answer comes from the names collected so far.
bool FDCanvas::scriptNameTaken(const QString& name, const FDControl* asking) const
{
    if (namesRead_)
        return namesRead_->contains(name);
    for (FDControl* other : controls_)
        if (other != asking && other->info().string(ControlInfo::ScriptBridgeName) == name)
            return true;
    return false;
}

// Writes the present canvas into the record it was loaded from and answers that same record, not a
// copy.
KTDict FDCanvas::dictionary()
{
    FormDefinition form(dictionary_);
    form.setName(name_);
    form.setContentTable(contentTable_);
    FormCanvasSettings settings = FormCanvasSettings::makeNew(geometry());
    settings.setShowGrid(showGrid_);
    settings.setSnapToGrid(snapToGrid_);
    settings.setBackgroundColor(backgroundColor_);
    settings.setMinorLineColor(minorLineColor_);
    settings.setMajorLineColor(majorLineColor_);
    settings.setMinorLineSpacing(minorLineSpacing_);
    settings.setMajorLineInterval(majorLineInterval_);
    settings.setUsesBackgroundColor(usesBackgroundColor_);
    form.setCanvas(settings);

    QList<FormControlEntry> entries;
    // The controls are written from the lowest to the highest. Loading adds them in this order,
    // each on top of the last, which restores the stacking.
    for (FDControl* c : resetControls(true))
        entries << entryFor(c, true);
    // Entries that could not be shown return to their old index, in ascending order so that each
    // insertion finds the ones before it in place: A and B with an entry kept for index 1 give A,
    // the entry, B. If controls were deleted meanwhile, the clamp puts the entry at the end.
    for (const auto& [index, entry] : std::as_const(unreadable_))
        entries.insert(std::clamp(index, 0, int(entries.size())), entry);
    form.setControls(entries);
    return dictionary_;
}
