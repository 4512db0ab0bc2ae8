/*
 * Runs the main window of a document: its toolbar, the grey line beneath it, focus notifications
 * and the closing sequence. Changes to the window's size or to the toolbar lead to
 * placeTitleBarLine(), which works out the line's position and visibility afresh. Focus changes,
 * whether requested through makeFirstResponder() or made by the user, are posted as
 * DVResponderDidChange. The first close plays the optional effect, lets Qt close the window and
 * then may bring up the welcome window.
 */
#include "shell/window/DVDocumentWindow.h"

#include "platform/KTDocumentControllerBase.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbar.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>

const QString DVResponderDidChange = QStringLiteral("DVResponderDidChange");

namespace {

// Created on first use, so a provider can be set at any time, even while other statics are being
// initialised. The two functions below work the same way.
std::function<QWidget*()>& welcomeProvider()
{
    static std::function<QWidget*()> f;
    return f;
}

std::function<QWidget*()>& defaultWelcomeProvider()
{
    static std::function<QWidget*()> f;
    return f;
}

std::function<int()>& documentCounter()
{
    static std::function<int()> f;
    return f;
}

// A counter that has been set wins over the shared controller. With neither, the count is 0, which
// afterClose() takes as no document left.
int openDocumentCount()
{
    if (documentCounter())
        return documentCounter()();
    if (KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController())
        return controller->documents().size();
    return 0;
}

// The line under the top bar; it belongs to one window and draws only for it.
class TitleBarLine : public QWidget {
public:
    explicit TitleBarLine(DVDocumentWindow* window)
        : QWidget(window)
        , window_(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const double g = window_->titleBarLineGrey();
        p.fillRect(rect(), QColor::fromRgbF(g, g, g, 1));
    }

private:
    DVDocumentWindow* window_;
};

}  // namespace

DVDocumentWindow::DVDocumentWindow(QObject* document, QWidget* parent)
    : QMainWindow(parent)
    , document_(document)
{
    setUnifiedTitleAndToolBarOnMac(true);
    // The menu bar is the window's title row: it lets the strip laid under it show through, so
    // that menu bar and toolbar read as one top bar.
    menuBar()->setStyleSheet(QStringLiteral(
        "QMenuBar { background: transparent; }"
        "QMenuBar::item { background: transparent; padding: 2px 8px; }"
        "QMenuBar::item:selected { background: rgba(0, 0, 0, 38); border-radius: 3px; }"));
    titleLine_ = new TitleBarLine(this);
    connect(qApp, &QApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    placeTitleBarLine();
}

DVDocumentWindow::~DVDocumentWindow()
{
    // Focus moves while the window's widgets go: nothing may reach this half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
}

void DVDocumentWindow::setDefaultWelcomeWindowProvider(std::function<QWidget*()> provider)
{
    defaultWelcomeProvider() = std::move(provider);
}

void DVDocumentWindow::setWelcomeWindowProvider(std::function<QWidget*()> provider)
{
    welcomeProvider() = std::move(provider);
}

// A null result from the provider that was set is final; the default is not tried after it.
QWidget* DVDocumentWindow::welcomeWindow()
{
    // The provider set (tests set their own), else the application's welcome window.
    if (welcomeProvider())
        return welcomeProvider()();
    return defaultWelcomeProvider() ? defaultWelcomeProvider()() : nullptr;
}

void DVDocumentWindow::setOpenDocumentCounter(std::function<int()> counter)
{
    documentCounter() = std::move(counter);
}

QString DVDocumentWindow::myMode() const
{
    QString mode;
    // Looked up by name, so the document can be any QObject; one without this method gives an
    // empty mode. The direct call is needed because a queued one cannot return a value.
    if (document_ && document_->metaObject()->indexOfMethod("myMode()") >= 0)
        QMetaObject::invokeMethod(document_, "myMode", Qt::DirectConnection, Q_RETURN_ARG(QString, mode));
    return mode;
}

void DVDocumentWindow::setShowLine(bool showLine)
{
    showLine_ = showLine;
    placeTitleBarLine();
    repaint();
}

// A row out of range leaves the present selection as it is.
void DVDocumentWindow::selectModeRow(int row)
{
    if (!modeTable_ || !modeTable_->model() || row < 0 || row >= modeTable_->model()->rowCount())
        return;
    modeTable_->selectionModel()->select(modeTable_->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DVDocumentWindow::clearModeSelection()
{
    if (modeTable_ && modeTable_->selectionModel())
        modeTable_->selectionModel()->clearSelection();
}

int DVDocumentWindow::selectedModeRow() const
{
    if (!modeTable_ || !modeTable_->selectionModel())
        return -1;
    const QModelIndexList rows = modeTable_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// QRect::bottom() is the last row inside, hence the 1: a bar at y 20 with height 40 has bottom 59
// and gives 60. isVisibleTo() also holds before the window itself is shown, so the line can be
// placed early.
int DVDocumentWindow::topBarHeight() const
{
    if (toolbar_ && toolbar_->isVisible() && toolbar_->widget()->isVisibleTo(this))
        return toolbar_->widget()->geometry().bottom() + 1;
    return 0;
}

bool DVDocumentWindow::drawsTitleBarLine() const
{
    // Only windows of exactly this class get the line.
    if (metaObject() != &DVDocumentWindow::staticMetaObject)
        return false;
    // With showLine_ set, the line disappears while no toolbar shows; with it clear, the line
    // stays and moves to the top edge.
    return !(showLine_ && topBarHeight() == 0);
}

double DVDocumentWindow::titleBarLineGrey() const
{
    return isActiveWindow() ? 0.585 : 0.809;
}

void DVDocumentWindow::placeTitleBarLine()
{
    if (!titleLine_)
        return;
    titleLine_->setGeometry(0, topBarHeight(), width(), 1);
    titleLine_->setVisible(drawsTitleBarLine());
    titleLine_->raise();
    titleLine_->update();
}

void DVDocumentWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeTitleBarLine();
}

void DVDocumentWindow::changeEvent(QEvent* event)
{
    // The grey depends on whether the window is active, so the line needs a redraw though its
    // place is unchanged.
    if (event->type() == QEvent::ActivationChange && titleLine_)
        titleLine_->update();
    QMainWindow::changeEvent(event);
}

bool DVDocumentWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The bar can move or change size without a resize of the window. The event is only observed
    // and goes on to the base class.
    if (toolbar_ && watched == toolbar_->widget()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show
            || event->type() == QEvent::Hide))
        placeTitleBarLine();
    return QMainWindow::eventFilter(watched, event);
}

// The window becomes the parent of the new toolbar and disposes of the old one, whose deletion
// waits for the event loop. Setting the same toolbar again does nothing, and null leaves the
// window without one.
void DVDocumentWindow::setToolbar(KTToolbar* toolbar)
{
    if (toolbar_ == toolbar)
        return;
    if (toolbar_) {
        QToolBar* old = toolbar_->widget();
        removeToolBar(old);
        old->removeEventFilter(this);
        toolbar_->deleteLater();
    }
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->setParent(this);
        QToolBar* bar = toolbar->widget();
        addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(toolbar->isVisible());
        bar->installEventFilter(this);
        connect(toolbar, &KTToolbar::visibilityChanged, this, [this] { placeTitleBarLine(); });
    }
    placeTitleBarLine();
}

// postingFocus_ silences focusMoved() during the change, so one call posts one notification, even
// when the responder already had the focus. Null clears the focus and posts nothing.
bool DVDocumentWindow::makeFirstResponder(QWidget* responder)
{
    postingFocus_ = true;
    if (responder)
        responder->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focus = focusWidget())
        focus->clearFocus();
    // Cleared before posting, so that a focus change made by an observer is reported too.
    postingFocus_ = false;
    if (responder) {
        KTDict info = KTDict::make();
        info.set(QStringLiteral("Responder"), QVariant::fromValue<QObject*>(responder));
        KTNotificationCenter::defaultCenter().post(DVResponderDidChange, this, info);
    }
    return true;
}

void DVDocumentWindow::focusMoved(QWidget* now)
{
    // The signal covers the whole application: moves into other windows and the loss of all focus
    // are skipped.
    if (postingFocus_ || !now || now->window() != this)
        return;
    KTDict info = KTDict::make();
    info.set(QStringLiteral("Responder"), QVariant::fromValue<QObject*>(now));
    KTNotificationCenter::defaultCenter().post(DVResponderDidChange, this, info);
}

void DVDocumentWindow::performClose(QObject*)
{
    QMainWindow::close();
}

void DVDocumentWindow::playCloseEffect()
{
    if (effectPlayed_)
        return;
    // Set before the conditions are checked, so a close with animations off uses up the one chance
    // as well.
    effectPlayed_ = true;
    KTSettings& settings = KTSettings::standard();
    if (!isVisible() || !settings.boolValue(QStringLiteral("Animations"))
        || !settings.boolValue(QStringLiteral("ExtremeAnimations")))
        return;
    // The genie takes its picture of the window first and runs to its end, the window's events
    // running meanwhile; the window is hidden at its end.
    const QRectF frame = RNGeometry::frame(this);
    // A sixteenth of the height below the centre: a frame of 800 by 640 at the origin gives (400,
    // 360).
    const QPointF target(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2 + frame.height() / 16);
    const QPointer<DVDocumentWindow> self(this);
    inEffect_ = true;
    RNViewAnimation::singleAnimator(this)->genieToPoint(target, 0.001);
    if (!self)
        return;
    inEffect_ = false;
    if (isVisible())
        hide();
}

void DVDocumentWindow::closeEvent(QCloseEvent* event)
{
    // The effect's own close at its end only hides the window: the document closes it once it
    // has torn its views down (a window closed while no other shows would end the program
    // before the welcome window comes back).
    if (inEffect_) {
        event->ignore();
        hide();
        return;
    }
    if (allowClose_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Set before the effect, so any later close takes the plain branch above, without a second
    // effect or another call of afterClose().
    allowClose_ = true;
    playCloseEffect();
    QMainWindow::closeEvent(event);
    afterClose();
}

void DVDocumentWindow::afterClose()
{
    if (terminating_)
        return;
    if (auto* controller = KTDocumentControllerBase::sharedDocumentController(); controller && controller->isTerminating())
        return;
    // Any document still counted keeps the welcome window away, this window's own included.
    if (openDocumentCount() != 0)
        return;
    const QVariant show = KTSettings::standard().value(QStringLiteral("DVShowWelcomeScreen"));
    // A setting that was never stored counts as yes.
    const bool wanted = !show.isValid() || KTVariantIsTrue(show);
    if (!wanted)
        return;
    if (QWidget* welcome = welcomeWindow()) {
        welcome->show();
        welcome->raise();
        welcome->activateWindow();
    }
}
