#pragma once
// A design canvas with placed text fields at known frames, and the mouse and key events a
// person would send it.

#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"
#include "forms/design/FDKeyState.h"
#include "platform/KTEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <memory>

class FormDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas = std::make_unique<FDCanvas>();
        canvas->resize(600, 400);
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        FDKeyState::setSideKeysOverride([this] { return sideKeys; });
    }
    void TearDown() override
    {
        canvas.reset();
        KTEnvironment::setBeepOverride({});
        FDKeyState::setSideKeysOverride({});
        FDKeyState::setModifiersOverride({});
    }

    // A placed text field whose frame excluding the caption is the given rectangle.
    FDControl* place(const QRect& frame, bool caption = false, const QString& name = QString())
    {
        FDControl* c = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 40, 20)),
                                                       canvas.get(), caption);
        c->setFrameExcludingLabel(frame);
        canvas->addControl(c);
        if (!name.isEmpty()) {
            c->info().set(QStringLiteral("Script Bridge Name"), name);
            c->setObjectName(name);
        }
        return c;
    }

    // The names of the placed controls in stacking order, back to front.
    QString stacking() const
    {
        QStringList names;
        for (FDControl* c : canvas->resetControls(false))
            names << c->objectName();
        return names.join(QLatin1Char(','));
    }

    // One mouse event at a point of the widget; the pointer's screen position is given apart,
    // since the drags measure their steps by it.
    static void mouse(QWidget* w, QEvent::Type type, const QPoint& local, const QPoint& global,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(w, &event);
    }
    static void click(QWidget* w, const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(w, QEvent::MouseButtonPress, at, at, mods);
        mouse(w, QEvent::MouseButtonRelease, at, at, mods);
    }
    // A press, one move per step and the release, all sent to the widget that took the press
    // (as the mouse grab does), with points in its coordinates at the press.
    static void drag(QWidget* w, const QPoint& from, const QList<QPoint>& steps, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(w, QEvent::MouseButtonPress, from, from, mods);
        QPoint at = from;
        for (const QPoint& step : steps) {
            at += step;
            mouse(w, QEvent::MouseMove, at, at, mods);
        }
        mouse(w, QEvent::MouseButtonRelease, at, at, mods);
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(canvas.get(), &event);
    }

    std::unique_ptr<FDCanvas> canvas;
    int beeps = 0;
    int sideKeys = 0;
};
