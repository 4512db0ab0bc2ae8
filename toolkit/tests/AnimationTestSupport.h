#pragma once
// Fixture for the animation tests: manual animation time, an injected modifier state, the
// "Animations" setting on, and a clean block state.

#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNGeometry.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RNAnimationClock::setManual(true);
        RNAnimationClock::clearStarted();
        RNBlockAnimator::reset();
        KTEnvironment::setModifiersOverride([this] { return modifiers; });
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
    }
    void TearDown() override
    {
        RNBlockAnimator::reset();
        RNAnimationClock::advance(5);
        RNAnimationClock::setManual(false);
        KTEnvironment::setModifiersOverride({});
        RNGeometry::setPrimaryScreenOverride({});
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
        windows.clear();
        QApplication::processEvents();
    }

    void setAnimations(bool on) { KTSettings::standard().setValue(QStringLiteral("Animations"), on); }

    // A shown top-level window at the given Qt geometry, deleted after the test.
    QWidget* window(const QRect& geometry = QRect(100, 100, 400, 300))
    {
        windows.push_back(std::make_unique<QWidget>());
        QWidget* w = windows.back().get();
        w->setGeometry(geometry);
        w->show();
        return w;
    }

    // A shown child view of a new window.
    QWidget* view(const QRect& geometry, const QRect& windowGeometry = QRect(100, 100, 400, 300))
    {
        QWidget* w = window(windowGeometry);
        auto* v = new QWidget(w);
        v->setGeometry(geometry);
        v->show();
        return v;
    }

    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::vector<std::unique_ptr<QWidget>> windows;
};
