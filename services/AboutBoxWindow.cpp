/*
 * Builds a frameless window around one picture, takes its size from that picture and paints a
 * blurred copy of the application's other windows beneath it. A picture set through setImageNamed
 * fixes the window's size, and the resize places the two buttons again. enableBlurForWindow fills
 * or drops backdrop_, and paintEvent draws whatever is there. The backdrop is a still taken at the
 * time of that call, so moving the window does not renew it.
 */
#include "services/AboutBoxWindow.h"
#include "platform/KTCompositor.h"

#include "shell/window/DVMenuCommands.h"
#include "core/util/RNMachineInformation.h"
#include "platform/KTImage.h"
#include "services/AboutBoxImageView.h"
#include "services/DVAboutBoxThinButton.h"
#include "toolkit/animation/Effects.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

AboutBoxWindow::AboutBoxWindow(QWidget* parent, Qt::WindowFlags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(QStringLiteral("About Kelto"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(1.0);
    KTCompositor::adaptWindow(this, Qt::black);

    auto* layout = new QVBoxLayout(this);
    // Without margins the view covers the whole window, so the window coordinates worked out in
    // resizeEvent also fit the buttons, which are children of the view.
    layout->setContentsMargins(0, 0, 0, 0);
    imgView_ = new AboutBoxImageView;
    imgView_->setObjectName(QStringLiteral("imgView"));
    imgView_->setWindowContainer(this);
    layout->addWidget(imgView_);

    licenceButton_ = new DVAboutBoxThinButton(imgView_);
    licenceButton_->setObjectName(QStringLiteral("licenceButton"));
    licenceButton_->setTitle(QStringLiteral("Licence"));
    licenceButton_->setTarget(this);
    licenceButton_->setAction("showLicenceAgreements");
    webButton_ = new DVAboutBoxThinButton(imgView_);
    webButton_->setObjectName(QStringLiteral("webButton"));
    webButton_->setTitle(QStringLiteral("Web Site"));
    webButton_->setTarget(this);
    webButton_->setAction("openWebSite");

    // Comes last because the resize it can cause reads both buttons.
    setImageNamed(QStringLiteral("About Box Leopard"));
}

void AboutBoxWindow::setImageNamed(const QString& name)
{
    imgView_->setImageNamed(name);
    const QSize size = KTImage::pointSize(imgView_->pixmap());
    // A picture without a size leaves the window as large as it was.
    if (!size.isEmpty())
        setFixedSize(size);
}

QString AboutBoxWindow::imageName() const { return imgView_->imageName(); }

void AboutBoxWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The thin buttons sit in the lower right corner of the picture.
    const int margin = 16;
    // Runs from right to left: in a 440 x 260 window a web button of 80 x 20 lands at (344, 224),
    // and the licence button then ends at x = 336.
    int right = width() - margin;
    for (DVAboutBoxThinButton* b : {webButton_, licenceButton_}) {
        const QSize s = b->sizeHint();
        b->setGeometry(right - s.width(), height() - margin - s.height(), s.width(), s.height());
        right -= s.width() + 8;
    }
}

void AboutBoxWindow::enableBlurForWindow(QWidget* window)
{
    update();  // the shadow follows what is drawn
    if (!RNMachineInformation::supportsCoreImage()) {
        imgView_->setImageNamed(QStringLiteral("About Box Beta"));
        backdrop_ = QImage();
        return;
    }
    // Only this window, and only while visible, gets a backdrop; otherwise the old one is dropped
    // and paintEvent draws nothing.
    if (window != this || !isVisible()) {
        backdrop_ = QImage();
        return;
    }
    backdrop_ = Effects::blurAmount(pictureBehind(), blurRadius, false);
    update();
}

void AboutBoxWindow::a1()
{
    // Every system this program runs on offers what the Leopard picture needs.
    setImageNamed(QStringLiteral("About Box Leopard"));
    // Called before the window is shown, this only clears the backdrop; the blur needs another
    // call once it is visible.
    enableBlurForWindow(this);
}

QImage AboutBoxWindow::pictureBehind() const
{
    QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const QRect area = geometry();
    for (QWidget* other : QApplication::topLevelWidgets()) {
        // Leaving out this window keeps its own picture from being blurred into its backdrop.
        if (other == this || !other->isVisible() || other->windowOpacity() <= 0.0)
            continue;
        const QRect inside = other->geometry().intersected(area);
        if (inside.isEmpty())
            continue;
        // With this window at (100, 100) and another of 300 x 200 at (0, 0), the overlap is 200 x
        // 100: it is grabbed from (100, 100) of the other window and drawn at (0, 0) here.
        p.drawPixmap(inside.topLeft() - area.topLeft(), other->grab(inside.translated(-other->geometry().topLeft())));
    }
    return picture;
}

void AboutBoxWindow::paintEvent(QPaintEvent*)
{
    if (backdrop_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    p.setClipPath(shape);
    p.drawImage(0, 0, backdrop_);
}

void AboutBoxWindow::mousePressEvent(QMouseEvent* event)
{
    // The distance from the frame's corner to the pointer stays fixed during a drag: pressed at
    // (150, 130) with the frame at (100, 100) it is (50, 30), so a pointer at (170, 130) moves the
    // frame to (120, 100).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    dragged_ = false;
}

void AboutBoxWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    move(event->globalPosition().toPoint() - dragOffset_);
    dragged_ = true;
}

void AboutBoxWindow::mouseReleaseEvent(QMouseEvent*)
{
    close();
}

void AboutBoxWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AboutBoxWindow::showLicenceAgreements()
{
    DVMenuCommands::perform(QStringLiteral("showLicenceAgreements:"), this);
}

void AboutBoxWindow::openWebSite()
{
    DVMenuCommands::perform(QStringLiteral("Go_to_Dorvanes_Web_Site:"), this);
}
