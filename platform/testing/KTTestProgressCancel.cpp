/*
 * A 5 ms timer on the fixture's thread looks for the dialog while the job's thread sleeps in
 * hook(). Both sides meet in the atomic clicked_, so the fixture's thread must run its event loop
 * for the job to go on before the guard.
 */
#include "platform/testing/KTTestProgressCancel.h"

#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

KTTestProgressCancel::KTTestProgressCancel(const QString& windowName)
    : clicked_(std::make_shared<std::atomic_bool>(false)), windowName_(windowName)
{
    QObject::connect(&clicker_, &QTimer::timeout, [this] {
        if (*clicked_)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible() || progress->objectName() != windowName_)
                continue;
            shown_ = progress->labelText();
            for (QPushButton* button : progress->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel"))
                    button->click();
            *clicked_ = true;
        }
    });
    clicker_.start(5);
}

KTTestProgressCancel::~KTTestProgressCancel() { *clicked_ = true; }

std::function<void()> KTTestProgressCancel::hook() const
{
    // The lambda shares ownership of the flag and does not capture this, so a report that outlasts
    // the fixture still reads a live flag.
    return [clicked = clicked_] {
        QElapsedTimer waited;
        waited.start();
        while (!*clicked && waited.elapsed() < KTTestWait::guardMs())
            QThread::msleep(1);
    };
}
