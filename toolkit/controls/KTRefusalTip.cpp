#include "toolkit/controls/KTRefusalTip.h"

#include "platform/KTEditsUnderWay.h"
#include "platform/KTEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

constexpr int kShownMs = 8000;

// Waits for the mouse buttons to be let go, then shows the line after the events of that release.
class AfterGesture : public QObject {
public:
    AfterGesture(QWidget* widget, const QPoint& at, const QString& line)
        : QObject(qApp), widget_(widget), at_(at), line_(line)
    {
        qApp->installEventFilter(this);
        // A release that never reaches the program (let go over another program's window)
        // leaves the line unshown, and nothing waiting.
        QTimer::singleShot(kShownMs, this, [this] {
            if (!released_) {
                qApp->removeEventFilter(this);
                deleteLater();
            }
        });
    }

    void showSoon()
    {
        released_ = true;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (widget_ && widget_->isVisible())
                QToolTip::showText(at_, line_, widget_, QRect(), kShownMs);
            deleteLater();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton
            && !released_) {
            showSoon();
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
    QPoint at_;
    QString line_;
    bool released_ = false;
};

}  // namespace

void KTRefusalTip::show(QWidget* widget, const QPoint& globalAt, const QString& line)
{
    if (!widget || line.isEmpty())
        return;
    auto* wait = new AfterGesture(widget, globalAt, line);
    // The focus still moving (it arrives after this turn) would hide it too: the line comes at
    // the next turn at the earliest.
    if (QApplication::mouseButtons() == Qt::NoButton)
        wait->showSoon();
}

bool KTRefusalTip::bringInEditsWithin(QWidget* scope)
{
    const QStringList refused = scope ? KTEditsUnderWay::commitWithin(scope) : QStringList();
    if (refused.isEmpty())
        return true;
    KTEnvironment::beep();
    QWidget* focus = QApplication::focusWidget();
    QWidget* near = focus && scope->isAncestorOf(focus) ? focus : scope;
    show(near, near->mapToGlobal(near == scope ? QPoint(8, 8) : QPoint(0, near->height())), refused.first());
    return false;
}
