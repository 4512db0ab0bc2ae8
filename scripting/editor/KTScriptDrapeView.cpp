#include "scripting/editor/KTScriptDrapeView.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

KTScriptDrapeView::KTScriptDrapeView(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("drapeView"));
}

void KTScriptDrapeView::viewDidMoveToWindow()
{
    QPointer<KTScriptDrapeView> self(this);
    QTimer::singleShot(delayMs, this, [self] {
        if (self)
            self->a1();
    });
}

void KTScriptDrapeView::a1()
{
    if (isHidden() || !controller_)
        return;
    QMetaObject::invokeMethod(controller_, "beginAskForName", Qt::DirectConnection, Q_ARG(bool, true));
}

bool KTScriptDrapeView::event(QEvent* event)
{
    // Entering or leaving a window: a new parent, or the window itself shown or hidden.
    if (event->type() == QEvent::ParentChange)
        viewDidMoveToWindow();
    return QLabel::event(event);
}

void KTScriptDrapeView::paintEvent(QPaintEvent* event)
{
    if (pixmap().isNull()) {
        // Without an image of its own the drape is a veil fading downwards.
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0.0, QColor::fromRgbF(0.96f, 0.96f, 0.96f, 0.97f));
        g.setColorAt(1.0, QColor::fromRgbF(0.88f, 0.88f, 0.88f, 0.92f));
        p.fillRect(rect(), g);
        return;
    }
    QLabel::paintEvent(event);
}
