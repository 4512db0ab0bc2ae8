// The About window: borderless whatever it is asked for, the Beta picture and no blur without
// image filters, a blurred backdrop with them, a press on the picture closes it; the thin
// buttons track the mouse and send their action only on a release inside.

#include "core/util/RNMachineInformation.h"
#include "services/AboutBoxImageView.h"
#include "services/AboutBoxWindow.h"
#include "services/DVAboutBoxThinButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Delivers one event straight to the widget and returns once it has been handled, so the result
// can be checked on the next line. The point is in the widget's own coordinates; buttons is the
// state after the event, so a release of the only button held passes NoButton.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A target for the thin button, which finds the slot by the name given to setAction(). The slot
// must therefore be known to the meta-object system, hence Q_OBJECT and the moc file included
// further down.
class Recorder : public QObject {
    Q_OBJECT
public:
    int pressed = 0;
    QObject* sender = nullptr;
public slots:
    void hit(QObject* from)
    {
        ++pressed;
        sender = from;
    }
};

}  // namespace

TEST(AboutBox, BorderlessPictureWithBlurOnlyWhereFiltersRun)
{
    // Asks for a title bar on purpose and does not ask for a frameless window: the constructor has
    // to add that flag itself.
    AboutBoxWindow about(nullptr, Qt::Dialog | Qt::WindowTitleHint);
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(about.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(about.size(), QSize(440, 260)) << "the window takes the picture's size";

    // A window behind the box, so that there is something to blur.
    QWidget behind;
    behind.setStyleSheet("background: #c03030");
    behind.setGeometry(100, 100, 800, 600);
    behind.show();
    about.move(300, 300);
    about.show();

    // The probe must answer before the picture is set, since the answer decides which one is
    // taken: Leopard is asked for, Beta is expected, and the request for blur stays without
    // effect.
    RNMachineInformation::setProbe([] { return false; });
    about.setImageNamed("About Box Leopard");
    about.enableBlurForWindow(&about);
    EXPECT_EQ(about.imageName(), "About Box Beta");
    EXPECT_FALSE(about.blurEnabled());

    // The answer changes under a window already set up. The name is not given again, so the box
    // has to remember that Leopard was asked for, and the blur too.
    RNMachineInformation::setProbe([] { return true; });
    about.a1();
    EXPECT_EQ(about.imageName(), "About Box Leopard");
    EXPECT_TRUE(about.blurEnabled());
    about.grab().save("/tmp/kelto-about-box.png");
    about.setImageNamed("About Box Easter");
    about.grab().save("/tmp/kelto-about-easter.png");
    // The probe is static and would answer true in later tests as well; an empty function takes it
    // away.
    RNMachineInformation::setProbe({});

    // Only a press is sent and no release, so the box must close on the press itself.
    mouse(about.imgView(), QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible()) << "a press on the picture closes the box";
}

TEST(AboutBox, ThinButtonSendsOnlyOnReleaseInside)
{
    // One event and whether the button must be lit directly after it, before the next event is
    // sent.
    struct Step {
        QEvent::Type type;
        QPoint at;
        bool onAfter;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        int sent;
    };
    // Both points share the same height, so only the horizontal position decides. The outer one is
    // meant to lie beyond the width that sizeHint() gives for the title. Qt also sends a widget
    // the moves and releases outside it while a button pressed on it is held.
    const QPoint in(10, 8), out(200, 8);
    const QList<Case> cases = {
        {"click", {{QEvent::MouseButtonPress, in, true}, {QEvent::MouseButtonRelease, in, false}}, 1},
        {"release outside",
         {{QEvent::MouseButtonPress, in, true}, {QEvent::MouseMove, out, false}, {QEvent::MouseButtonRelease, out, false}},
         0},
        {"out and back in",
         {{QEvent::MouseButtonPress, in, true},
          {QEvent::MouseMove, out, false},
          {QEvent::MouseMove, in, true},
          {QEvent::MouseButtonRelease, in, false}},
         1},
    };
    // Each case gets a new button and a new target, so the count starts at 0 and no lit state is
    // carried over.
    for (const Case& c : cases) {
        DVAboutBoxThinButton button;
        button.setTitle("Licence");
        button.resize(button.sizeHint());
        Recorder target;
        button.setTarget(&target);
        button.setAction("hit");
        for (const Step& s : c.steps) {
            mouse(&button, s.type, s.at, s.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
            EXPECT_EQ(button.isOn(), s.onAfter) << c.name;
        }
        EXPECT_EQ(target.pressed, c.sent) << c.name;
        // Without a call the recorded sender stays null, so it is compared only where a call is
        // expected.
        if (c.sent)
            EXPECT_EQ(target.sender, &button) << c.name;
    }

    // A target that does not answer the action is left alone.
    DVAboutBoxThinButton button;
    // The point (5, 5) lies inside 60 by 20, so this is a complete click; only the missing slot
    // keeps the count at 0.
    button.resize(60, 20);
    Recorder target;
    button.setTarget(&target);
    button.setAction("noSuchAction");
    mouse(&button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(&button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(target.pressed, 0);
    EXPECT_EQ(DVAboutBoxThinButton::cellClass(), "DVAboutBoxThinButtonCell");
}

#include "AboutBoxTest.moc"

TEST(AboutBox, EscapeClosesTheBox)
{
    AboutBoxWindow about;
    about.show();
    // An ordinary letter goes first, to show that the box closes on Escape and not on whatever key
    // comes.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&about, &other);
    EXPECT_TRUE(about.isVisible()) << "another key leaves it";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&about, &escape);
    EXPECT_FALSE(about.isVisible());
}
