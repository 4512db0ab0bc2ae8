#include "platform/KTTabViewItem.h"
#include "platform/KTWorkHold.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A tab's view that takes down what it owns when told to retire (or asked to go later), while it
// is still whole: its own event() sees that only while the whole view stands.
class RetiringView : public QWidget {
public:
    explicit RetiringView(bool* told)
        : told_(told)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == KTTabViewItem::retireEventType() || event->type() == QEvent::DeferredDelete)
            *told_ = true;
        return QWidget::event(event);
    }

private:
    bool* told_;
};

}  // namespace

// A view replaced while an event loop runs inside a turn of the main loop goes once the loop has
// ended, and is told to retire first, as one replaced at any other time is by its deferred
// deletion.
TEST(KTTabViewItem, AViewReplacedWhileALoopRunsIsToldToRetireBeforeItGoes)
{
    KTWorkHold::installForApplication();
    for (const bool insideALoop : {false, true}) {
        SCOPED_TRACE(insideALoop ? "inside a loop" : "at a turn of the main loop");
        KTTabViewItem item;
        bool told = false;
        QPointer<QWidget> old = new RetiringView(&told);
        item.setView(old);
        const auto replace = [&] { item.setView(new QWidget); };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!old)
                QCoreApplication::exit(0);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        QTimer::singleShot(0, qApp, [&] {
            if (insideALoop) {
                QEventLoop loop;
                QTimer::singleShot(0, &loop, [&] {
                    replace();
                    EXPECT_TRUE(old) << "the view went while the loop ran";
                    loop.quit();
                });
                loop.exec();
            } else {
                replace();
            }
            poll.start(1);
            guard.start(KTTestWait::guardMs());
        });
        EXPECT_EQ(KTWorkHold::execMainLoop(), 0) << "the view replaced never went";
        EXPECT_TRUE(told) << "the view went without being told to retire while whole";
    }
}
