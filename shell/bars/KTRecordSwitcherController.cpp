/*
 * Builds the record switcher pop-up once, then shows and hides it next to a button of the main
 * window. Showing works out the position and orientation, turns the face accordingly, places the
 * row field and finally asks the delegate to refresh the field. isShown_ drives toggle, while
 * isShown asks the window itself; windowDidHide brings the flag back in step when the window goes
 * away by another route.
 */
#include "shell/bars/KTRecordSwitcherController.h"

#include "platform/KTEnvironment.h"
#include "platform/KTTargetAction.h"
#include "shell/bars/KTRecordSwitcherBackgroundView.h"
#include "shell/bars/KTRecordSwitcherWindow.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QVBoxLayout>

KTRecordSwitcherController::KTRecordSwitcherController(QWidget* mainView, QWidget* parentButton, QObject* delegate,
                                                       QObject* parent)
    : QObject(parent), mainView_(mainView), parentButton_(parentButton)
{
    // Creates view_, so it must run before the delegate is set.
    awakeFromNib();
    view_->setDelegate(delegate);
}

KTRecordSwitcherController::~KTRecordSwitcherController()
{
    // The main window becomes the pop-up's parent on showing and may have destroyed it already.
    // Detaching the controller first keeps the window from calling back during its deletion.
    if (window_) {
        window_->setController(nullptr);
        delete window_.data();
    }
}

KTRecordSwitcherWindow* KTRecordSwitcherController::window() const
{
    return window_;
}

void KTRecordSwitcherController::awakeFromNib()
{
    window_ = new KTRecordSwitcherWindow(nullptr);
    window_->setGeometry(50, 50, kWidth, kHeight);
    window_->setController(this);
    view_ = new KTRecordSwitcherBackgroundView(window_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    row_ = new QLineEdit(view_);
    row_->setObjectName(QStringLiteral("row"));
    row_->setAlignment(Qt::AlignCenter);
    row_->setValidator(new QIntValidator(1, 2147483647, row_));
    row_->setFrame(false);
    QFont font = row_->font();
    font.setPointSizeF(11);
    row_->setFont(font);
    placeRowField();
    row_->setEnabled(false);
    window_->hide();
    isShown_ = false;
}

// The row field fills the gap between the previous and next segments, in the body. It keeps
// its place from one showing to the next.
void KTRecordSwitcherController::placeRowField()
{
    // Spans x 62 to 101, two points clear of the segments on either side.
    const QRectF field = view_->toWidgetRect(QRectF(62, 3, 39, 16));
    row_->setGeometry(field.toRect());
}

KTRecordSwitcherController::Placement KTRecordSwitcherController::placement(const QRect& documentFrame, int buttonLeft,
                                                                            int buttonWidth, const QRect& screen)
{
    // Worked out with the origin at the bottom of the screen, y upwards.
    const int screenBottom = screen.y() + screen.height();
    const int windowBottom = screenBottom - (documentFrame.y() + documentFrame.height());
    Placement at;
    const int x = documentFrame.x() + buttonLeft + buttonWidth / 2 - kWidth / 2;
    // Here y is the pop-up's bottom edge, leaving 8 points below the document window. With a
    // screen bottom of 800 and a frame bottom of 700, the top comes out at 708. When less than
    // kHeight + 8 remains below, the pop-up sits near the screen's bottom, upside down.
    int y = windowBottom - kHeight - 8;
    if (y < 0) {
        y = kHeight + 28;
        at.upsideDown = true;
    }
    at.topLeft = QPoint(x, screenBottom - y - kHeight);
    return at;
}

void KTRecordSwitcherController::toggle(QObject*)
{
    setShown(!isShown_);
}

bool KTRecordSwitcherController::isShown() const
{
    return window_ && window_->isVisible();
}

void KTRecordSwitcherController::setShown(bool shown)
{
    // Already in the wanted state: only the flag is brought in line.
    if (!window_ || window_->isVisible() == shown) {
        isShown_ = shown && window_ && window_->isVisible();
        return;
    }
    isShown_ = shown;
    mainWindow_ = mainView_ ? mainView_->window() : nullptr;
    if (!shown) {
        row_->setEnabled(false);
        window_->hide();
        return;
    }
    // Enabled before setFocus below, since a disabled field cannot take the focus.
    row_->setEnabled(true);
    Placement at;
    if (mainWindow_ && parentButton_) {
        const int buttonLeft = parentButton_->mapTo(mainWindow_, QPoint(0, 0)).x();
        at = placement(mainWindow_->frameGeometry(), buttonLeft, parentButton_->width(), KTEnvironment::screenRect());
    }
    // Must come before placeRowField, whose result depends on the orientation.
    view_->setIsUpsideDown(at.upsideDown);
    placeRowField();
    // Passing the flags keeps the pop-up a window of its own; setParent without them would embed
    // it. Reparenting also hides a widget, so move and show follow.
    if (window_->parentWidget() != mainWindow_)
        window_->setParent(mainWindow_, window_->windowFlags());
    window_->move(at.topLeft);
    window_->show();
    window_->raise();
    window_->activateWindow();
    row_->setFocus();
    view_->update();
    KTTargetAction::send(view_->delegate(), "refreshValueOfTextField");
}

void KTRecordSwitcherController::windowDidHide()
{
    isShown_ = false;
    if (row_)
        row_->setEnabled(false);
}
