/*
 * Builds Qt input events by hand and delivers them with sendEvent(), so the widget's handlers have
 * finished when a helper returns. The widget need not be visible, and positions are in its own
 * coordinates and may lie outside it. A press leaves the button held until a release is sent.
 */
#pragma once
// Mouse and key events sent straight to a widget, as the window system would deliver them.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ControlsTestSupport {

inline void mouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports the buttons still down after the event: none after a release, but the held button
    // during a move, which is what makes the move a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* w, QPointF pos) { mouse(w, QEvent::MouseButtonPress, pos); }
inline void drag(QWidget* w, QPointF pos) { mouse(w, QEvent::MouseMove, pos); }
inline void release(QWidget* w, QPointF pos) { mouse(w, QEvent::MouseButtonRelease, pos); }
inline void click(QWidget* w, QPointF pos)
{
    press(w, pos);
    release(w, pos);
}

// Returns whether the key was accepted. QApplication offers an ignored key to the parent widgets,
// so a parent may be the one that took it.
inline bool key(QWidget* widget, int key, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The widget as it draws itself now.
inline QImage render(QWidget* widget)
{
    // One fixed pixel format lets tests compare pictures and read pixels whatever the platform's
    // own format is.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace ControlsTestSupport
