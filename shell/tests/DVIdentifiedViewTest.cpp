/*
 * Checks that an identifier set through the static helpers sticks only to identified views, and
 * that such a view refers to its controller without owning it.
 */
#include "shell/tabs/DVIdentifiedView.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

TEST(DVIdentifiedView, OnlyIdentifiedViewsCarryATabTypeAndController)
{
    QWidget plain;
    // On a plain widget the call has no effect, and reading from it or from a null pointer gives a
    // null string.
    DVNSIdentifiedView::setIdentifier(&plain, "Table Edit");
    EXPECT_TRUE(DVNSIdentifiedView::identifier(&plain).isNull());
    EXPECT_TRUE(DVNSIdentifiedView::identifier(nullptr).isNull());

    auto* controller = new QObject;
    QPointer<QObject> alive(controller);
    {
        // The inner scope destroys the view before the controller is checked.
        DVIdentifiedView view;
        EXPECT_TRUE(view.identifier().isNull());
        EXPECT_EQ(view.controller(), nullptr);
        DVNSIdentifiedView::setIdentifier(&view, "Report");
        view.setIdentifier(view.identifier());  // the same text again stays readable
        EXPECT_EQ(DVNSIdentifiedView::identifier(&view), "Report");
        view.setController(controller);
        EXPECT_EQ(view.controller(), controller);
    }
    EXPECT_FALSE(alive.isNull());  // the view never owns its controller
    delete controller;
}

}  // namespace
