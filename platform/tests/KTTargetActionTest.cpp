/*
 * Checks that a slot can be called by its name with arguments filled in by position, and that
 * images are looked up by name. The receiver's slots store what they were given, so each send is
 * judged by its return value and by the fields it left behind. The image test paints a missing
 * name onto a white canvas and reads a pixel back.
 */
#include "platform/KTNamedImage.h"
#include "platform/KTTargetAction.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Q_OBJECT in a source file needs the .moc include at the end, or the class does not link.
class Receiver : public QObject {
    Q_OBJECT
public:
    int bare = 0;
    QObject* sender = nullptr;
    QWidget* widgetSender = nullptr;
    // Starts at -1 so that the 7 sent later can only have come from the call.
    int number = -1;

public slots:
    void refresh() { ++bare; }
    void choose(QObject* from, int index)
    {
        sender = from;
        number = index;
    }
    void forceAction(QWidget* control) { widgetSender = control; }
};

}  // namespace

TEST(KTTargetAction, ActionsAreFoundByNameAndFilledByPosition)
{
    Receiver receiver;
    QWidget control;
    QObject plain;

    EXPECT_TRUE(KTTargetAction::send(&receiver, "refresh"));
    EXPECT_TRUE(KTTargetAction::send(&receiver, "refresh:", &control, 3));  // fewer parameters: leading ones
    // Both sends count, so the colon ending "refresh:" does not keep the slot from being found.
    EXPECT_EQ(receiver.bare, 2);

    EXPECT_TRUE(KTTargetAction::send(&receiver, "choose", &control, 7));
    EXPECT_EQ(receiver.sender, &control);
    EXPECT_EQ(receiver.number, 7);

    EXPECT_TRUE(KTTargetAction::send(&receiver, "forceAction", &control));
    EXPECT_EQ(receiver.widgetSender, &control);
    // A sender of the wrong class is not passed off as a widget.
    EXPECT_FALSE(KTTargetAction::send(&receiver, "forceAction", &plain));

    EXPECT_FALSE(KTTargetAction::respondsTo(&receiver, "missing"));
    EXPECT_FALSE(KTTargetAction::send(&receiver, "missing", &control));
    EXPECT_FALSE(KTTargetAction::send(nullptr, "refresh"));
    EXPECT_FALSE(KTTargetAction::answers(&receiver, "choose", 1));  // needs two arguments
}

TEST(KTNamedImage, ImagesAreFoundByNameAndAMissingOneDrawsNothing)
{
    EXPECT_TRUE(KTNamedImage::exists("Kelto"));
    EXPECT_TRUE(KTNamedImage::exists("Kelto.tif"));  // the extension of a name is not part of it
    EXPECT_EQ(KTNamedImage::size("Kelto"), QSizeF(128, 128));  // in points, whatever the rendering density

    EXPECT_FALSE(KTNamedImage::exists("NoSuchImageAnywhere"));
    EXPECT_EQ(KTNamedImage::size("NoSuchImageAnywhere"), QSizeF(0, 0));
    QImage canvas(10, 10, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    KTNamedImage::draw(painter, "NoSuchImageAnywhere", QRectF(0, 0, 10, 10));
    KTNamedImage::composite(painter, "NoSuchImageAnywhere", QPointF(2, 2), true);
    painter.end();
    // Pixel (5, 5) lies inside the rectangle given to draw, so a placeholder filling it would
    // show.
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));
}

#include "KTTargetActionTest.moc"
