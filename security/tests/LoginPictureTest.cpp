// The login window in front of the place of its document's window, with its tiles and after a
// tile was chosen, written as pictures for a person to look at (see KTGallery.h).

#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "platform/testing/KTGallery.h"
#include "security/DVLoginController.h"
#include "security/DVLoginUserView.h"
#include "toolkit/controls/TransparentWindow.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNGeometry.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <gtest/gtest.h>

namespace {

// A user's picture as the users window stores it: TIFF data.
QByteArray picture(QColor skin, QColor shirt)
{
    // A new QImage holds undefined pixels. The sky is filled over the whole rectangle first, so
    // none of them reach the saved picture.
    QImage image(96, 96, QImage::Format_ARGB32);
    QPainter p(&image);
    QRadialGradient sky(48, 30, 80);
    sky.setColorAt(0, QColor(0xd7, 0xe6, 0xf5));
    sky.setColorAt(1, QColor(0x8d, 0xa9, 0xc9));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    // The ellipse reaches from y 62 to y 122 in an image 96 high, so the lower part is cut off and
    // the rest looks like shoulders.
    p.drawEllipse(QRectF(14, 62, 68, 60));
    p.setBrush(skin);
    p.drawEllipse(QRectF(30, 20, 36, 40));
    p.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return data;
}

// The document window's place with the login window painted where it stands, with a soft shadow.
QImage composite(QWidget* documentWindow, QWidget* login)
{
    // The margin of 30 on each side leaves room for the shadow, which reaches at most 3 pixels
    // sideways and 8 down.
    const QRect area = documentWindow->geometry().united(login->geometry()).adjusted(-30, -30, 30, 30);
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x6b, 0x7a, 0x8f));
    QPainter p(&image);
    p.setOpacity(0.35);  // the document's window is hidden behind the login; a trace of its place
    // Both windows are placed by their screen position minus the corner of the area, which keeps
    // their true offset from each other in the picture.
    p.drawPixmap(documentWindow->geometry().topLeft() - area.topLeft(), documentWindow->grab());
    p.setOpacity(1);
    const QPoint at = login->geometry().topLeft() - area.topLeft();
    const QImage face = login->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shadow = face;
    // The shadow takes its shape from the alpha of the login window, so transparent parts cast
    // none. An opaque pixel gives 255 / 12 = 21, and the 7 times 4 shifted copies below add up to
    // a dark core with a fading edge.
    for (int y = 0; y < shadow.height(); ++y)
        for (int x = 0; x < shadow.width(); ++x)
            shadow.setPixelColor(x, y, QColor(0, 0, 0, qAlpha(face.pixel(x, y)) / 12));
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = 0; dy <= 6; dy += 2)
            p.drawImage(at + QPoint(dx, dy + 2), shadow);
    p.drawImage(at, face);
    return image;
}

TEST(LoginPicture, TilesAndPasswordPrompt)
{
    KTSettings::standard().setValue("Animations", false);
    // A fixed screen size keeps the layout, and with it the choice between tiles and the compact
    // form, independent of the machine's real screen.
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1280, 800); });
    RNAnimationClock::setManual(true);
    DVLoginController::install();
    {
        // Both documents live in this inner block, so they are gone before the login factory, the
        // clock and the screen size are put back at the end.
        MyDocument doc;
        doc.setFilePath("/tmp/Shop Orders.kelto");
        // The third user has no image on purpose, so the picture also shows a tile without one.
        KTList users{KTDict{{"Name", "Anna Berger"}, {"Password", DVLoginController::passwordDigest("a")},
                            {"Image", picture(QColor(0xf1, 0xc2, 0x9a), QColor(0xc0, 0x39, 0x2b))}},
                     KTDict{{"Name", "Ben Okafor"}, {"Password", DVLoginController::passwordDigest("b")},
                            {"Image", picture(QColor(0x8d, 0x5a, 0x3b), QColor(0x2e, 0x86, 0x4b))}},
                     KTDict{{"Name", "Front Desk"}, {"Password", DVLoginController::passwordDigest("c")}}};
        doc.setUsers(users);
        DVDocumentWindow* window = doc.loadDocumentWindow();
        window->setGeometry(300, 120, 760, 520);
        window->show();
        doc.windowControllerDidLoadNib(window);
        QApplication::processEvents();
        // The login controller is a child of the document, not of its window, and exists only
        // after windowControllerDidLoadNib has run.
        auto* controller = doc.findChild<DVLoginController*>();
        ASSERT_TRUE(controller);
        KTGallery gallery;
        gallery.save("login-tiles", composite(window, controller->window()));

        DVLoginUserView* ben = controller->userViews()[1];
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), ben->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the press before it returns, so the selection can be checked at once.
        // The press alone chooses the tile; no release is sent.
        QApplication::sendEvent(ben, &press);
        EXPECT_EQ(controller->selectedUserName(), "Ben Okafor");
        controller->passwordField()->setText("secret");
        QApplication::processEvents();
        gallery.save("login-password", composite(window, controller->window()));
        delete window;

        // More users than the screen holds tiles for: the compact form.
        MyDocument crowded;
        KTList many = KTList::make();
        // Twelve users are too many for tiles on the 1280 by 800 screen set above. Nobody logs in
        // here, so the passwords can stay empty.
        for (int i = 1; i <= 12; ++i)
            many.append(KTDict{{"Name", QString("Clerk %1").arg(i)}, {"Password", ""}});
        crowded.setUsers(many);
        window = crowded.loadDocumentWindow();
        window->setGeometry(300, 120, 760, 520);
        window->show();
        crowded.windowControllerDidLoadNib(window);
        QApplication::processEvents();
        controller = crowded.findChild<DVLoginController*>();
        ASSERT_TRUE(controller && controller->isCompact());
        controller->userNameField()->setText("Clerk 7");
        gallery.save("login-compact", composite(window, controller->window()));
        EXPECT_EQ(gallery.saved.size(), 3);
        delete window;
    }
    // The factory, the clock mode and the screen size are static settings. Left in place, they
    // would change how documents and animations behave in later tests of the same process.
    MyDocument::setLoginWindowFactory(nullptr);
    RNAnimationClock::setManual(false);
    RNGeometry::setPrimaryScreenOverride({});
}

}  // namespace
