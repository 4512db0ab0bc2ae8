/*
 * Shows a search panel as a top-level window of its own, tied to the document window by an event
 * filter, and hands the actual searching to the list view inside it. Showing it requests
 * activation; once changeEvent has seen the panel active, the next loss of activation runs
 * resignKeyWindow, which Escape also calls. Moves, width changes and closing of the watched window
 * arrive through eventFilter. The blurred backdrop is a stored picture, so the steps that change
 * what lies under the panel take it again before repainting.
 */
#include "queries/DVSearchMenuWindow.h"
#include "platform/KTCompositor.h"

#include "core/data/KTDocumentServices.h"
#include "core/util/RNMachineInformation.h"
#include "queries/DVSearchMenuView.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/Effects.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace {

constexpr Qt::WindowFlags kPopUpFlags = Qt::Tool | Qt::FramelessWindowHint;

// Gives null for no window or for one that isn't a DVDocumentWindow, so the list view can be given
// no document.
KTDocumentServices* documentOfWindow(QWidget* window)
{
    if (auto* documentWindow = qobject_cast<DVDocumentWindow*>(window))
        return KTDocumentServices::of(documentWindow->document());
    return nullptr;
}

}  // namespace

DVSearchMenuWindow::DVSearchMenuWindow(QLineEdit* searchField)
    : QWidget(searchField ? searchField->window() : nullptr, kPopUpFlags)
{
    setAttribute(Qt::WA_TranslucentBackground);
    KTCompositor::adaptWindow(this, Qt::white);
    setGeometry(searchField ? placedFrame(searchField, madeHeight) : QRect(0, 0, popUpWidth, madeHeight));
    QWidget* window = searchField ? searchField->window() : nullptr;
    attachTo(window);
    // With this as the context object, the timer's call is dropped if the pop-up is destroyed
    // within the delay.
    QTimer::singleShot(blurDelay, this, [this] { enableBlurForWindow(this); });

    searchMenuView_ = new DVSearchMenuView(QRect(0, 0, popUpWidth, madeHeight), this);
    // Document and field text are set before setSearchString at the end, which starts the search
    // at once.
    searchMenuView_->setDocument(documentOfWindow(window));
    const QString text = searchField ? searchField->text() : QString();
    searchMenuView_->searchField()->setText(text);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            hide();
    });
    setMouseTracking(true);
    searchMenuView_->setFocus(Qt::OtherFocusReason);
    searchMenuView_->setSearchString(text);
}

DVSearchMenuWindow::~DVSearchMenuWindow() = default;

// For a 200 by 22 field at screen (600, 100), x is 600 + 200 - 339 + 5 = 466 and y is 100 + 22 -
// 27 = 95. The right edge is then at 805, five past the field's, and the top is five above the
// field.
QRect DVSearchMenuWindow::placedFrame(const QWidget* field, int height)
{
    const QPoint origin = field->mapToGlobal(QPoint(0, 0));
    return QRect(origin.x() + field->width() - popUpWidth + 5, origin.y() + field->height() - 27, popUpWidth, height);
}

void DVSearchMenuWindow::attachTo(QWidget* window)
{
    if (watchedWindow_ == window)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    if (window && parentWidget() != window) {
        // QWidget::setParent hides the widget and resets its position, so the frame is kept and
        // put back; the caller has to show the pop-up again. The flags are passed again because
        // without them it would become an embedded child.
        const QRect frame = geometry();
        setParent(window, kPopUpFlags);
        setGeometry(frame);
    }
    watchedWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

void DVSearchMenuWindow::setSearchField(QLineEdit* searchField)
{
    if (!searchField)
        return;
    setGeometry(placedFrame(searchField, reattachedHeight));
    searchField_ = searchField;
    mainWindow_ = searchField->window();
    attachTo(mainWindow_);
    searchMenuView_->setGeometry(0, 0, popUpWidth, reattachedHeight);
    searchMenuView_->setDocument(documentOfWindow(mainWindow_));
    searchMenuView_->searchField()->setText(searchField->text());
    searchMenuView_->setSearchString(searchField->text());
}

void DVSearchMenuWindow::setHeight(int height)
{
    QRect frame = geometry();
    frame.setHeight(height);
    setGeometry(frame);
    searchMenuView_->resize(width(), height);
    refreshBackdrop();
    update();
}

void DVSearchMenuWindow::makeKeyAndOrderFront()
{
    refreshBackdrop();
    show();
    raise();
    activateWindow();
}

void DVSearchMenuWindow::doClose()
{
    hide();
}

void DVSearchMenuWindow::resignKeyWindow()
{
    // Cleared before hiding: hiding can bring another activation change, and changeEvent would
    // otherwise enter here a second time.
    isKey_ = false;
    doClose();
    if (searchField_)
        searchField_->clear();
    if (mainWindow_) {
        if (auto* documentWindow = qobject_cast<DVDocumentWindow*>(mainWindow_.data()))
            documentWindow->makeFirstResponder(nullptr);
        else if (QWidget* focus = mainWindow_->focusWidget())
            focus->clearFocus();
    }
}

void DVSearchMenuWindow::enableBlurForWindow(QWidget*)
{
    searchMenuView_->searchField()->setFocus(Qt::OtherFocusReason);
    blurEnabled_ = RNMachineInformation::supportsCoreImage();
    refreshBackdrop();
    update();
}

// Leaves a null backdrop, which paintEvent skips, until the blur is enabled and while the watched
// window is hidden.
void DVSearchMenuWindow::refreshBackdrop()
{
    backdrop_ = QImage();
    QWidget* behind = watchedWindow_;
    if (!blurEnabled_ || !behind || !behind->isVisible())
        return;
    // What the document window shows under the pop-up, blurred.
    const QRect area(behind->mapFromGlobal(geometry().topLeft()), size());
    QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // Only the part over the window is grabbed; the rest stays transparent. If the pop-up
        // starts at x 366 in a 700 wide window, 334 of its 339 columns are filled.
        const QRect inside = area.intersected(behind->rect());
        QPainter p(&picture);
        if (!inside.isEmpty())
            p.drawPixmap(inside.topLeft() - area.topLeft(), behind->grab(inside));
    }
    // The painter's block has ended by now, as painting on the picture must finish before it is
    // read.
    backdrop_ = Effects::blurAmount(picture, 2.0f, false);
}

void DVSearchMenuWindow::paintEvent(QPaintEvent*)
{
    if (backdrop_.isNull())
        return;
    // Under the list's see-through parts: the blurred picture of what lies behind.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(DVSearchMenuView::bezierPathWithRoundedTopRectInRect(QRectF(rect()), 4));
    p.drawImage(QRectF(rect()), backdrop_);
}

void DVSearchMenuWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // A deactivation counts only after the pop-up has been active, so activation changes
        // during creation or showing don't close it.
        if (isActiveWindow())
            isKey_ = true;
        else if (isKey_)
            resignKeyWindow();
    }
    QWidget::changeEvent(event);
}

void DVSearchMenuWindow::windowWillClose()
{
    doClose();
}

QSize DVSearchMenuWindow::windowWillResize(QWidget* window, const QSize& proposed)
{
    // Must be called while the window still has its old width, since the shift is the difference.
    if (window)
        followWidthChange(proposed.width() - window->width());
    return proposed;
}

void DVSearchMenuWindow::followWidthChange(int delta)
{
    move(x() + delta, y());
    refreshBackdrop();
}

void DVSearchMenuWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape, from the pop-up's field or its list, closes it as a click elsewhere would.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        resignKeyWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DVSearchMenuWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_) {
        switch (event->type()) {
        case QEvent::Move: {
            // A child window moves with its parent.
            auto* move = static_cast<QMoveEvent*>(event);
            // Shifts by the distance moved. The pop-up still covers the same part of the window,
            // so the backdrop is not taken again.
            this->move(pos() + move->pos() - move->oldPos());
            break;
        }
        case QEvent::Resize: {
            // A first resize has an old size of -1 by -1, which would shift the pop-up by the
            // whole width plus one. Dragging the left edge out by 50 gives a move of -50 and a
            // width change of +50, so the pop-up stays put beside the right edge.
            auto* resize = static_cast<QResizeEvent*>(event);
            // Seen after the change: the same move as when asked beforehand.
            if (resize->oldSize().isValid())
                followWidthChange(resize->size().width() - resize->oldSize().width());
            break;
        }
        case QEvent::Close:
            windowWillClose();
            break;
        default:
            break;
        }
    }
    // The base class answers false, so the watched window still handles its own events.
    return QWidget::eventFilter(watched, event);
}
