// The form data tab as the document window opens it: the record bar in place, the first record
// shown, and a document that was only looked at left unchanged.

#include "FormDataTestSupport.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FESourceList.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// A saved document in its window, with animations on as a person has them.
struct OpenWindow : FormDataDocument {
    OpenWindow()
    {
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
        RNAnimationClock::setManual(true);
        DVFormDataContainer::registerWithTabs();
        addTable("Contacts", {"Name:Text", "City:Text"});
        addRows("Contacts", "Name", {"Ada", "Grace", "Edsger"});
        window_ = doc.loadDocumentWindow();
        doc.windowControllerDidLoadNib(window_);
        window_->resize(1000, 640);
        window_->show();
        QApplication::processEvents();
        settle();
        markClean();
    }
    ~OpenWindow()
    {
        settle();
        delete window_.data();
        RNAnimationClock::setManual(false);
    }
    // Lets every running animation and delayed step finish.
    static void settle()
    {
        QApplication::processEvents();
        RNAnimationClock::advance(1.0);
        QApplication::processEvents();
    }
    DVFormDataController* openForm(const QString& name)
    {
        doc.switchToFormDataView(name);
        settle();
        auto* item = doc.tabView()->selectedTabViewItem();
        auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
        auto* container = view ? qobject_cast<DVFormDataContainer*>(view->controller()) : nullptr;
        return container ? container->activeEditor() : nullptr;
    }
    QPointer<DVDocumentWindow> window_;
};

}  // namespace

TEST(FormDataTab, OpensWithTheRecordBarBesideTheForm)
{
    OpenWindow w;
    // Another part of the window is still sliding when the tab gets its size.
    QWidget slider(w.window_);
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(&slider)->setGeometry(QRect(0, 0, 50, 50));
    RNBlockAnimator::endBlock();
    ASSERT_TRUE(RNBlockAnimator::isAnimating());
    DVFormDataController* form = w.openForm("Contacts");
    ASSERT_TRUE(form);
    FESourceList* bar = form->recordBar();
    QWidget* body = bar->parentWidget();
    EXPECT_TRUE(form->isRecordBarOpen());
    EXPECT_EQ(bar->geometry(), QRect(0, 0, DVFormDataController::RecordBarWidth, body->height()));
    EXPECT_GT(body->height(), 300);
    EXPECT_EQ(form->viewScroll()->geometry(),
              QRect(DVFormDataController::RecordBarWidth, 0, body->width() - DVFormDataController::RecordBarWidth,
                    body->height()));
    // It shows the first record, with its row number.
    EXPECT_EQ(bar->selectedRow(), 0);
    EXPECT_EQ(form->shownRecord(), "1");
    EXPECT_FALSE(form->formIsDisabled());
    EXPECT_EQ(form->rowTextField()->text(), "1");
}

TEST(FormDataTab, LookingLeavesTheDocumentUnchangedAConditionChangesIt)
{
    OpenWindow w;
    DVFormDataController* form = w.openForm("Contacts");
    ASSERT_TRUE(form);
    form->gotoNextRow();
    w.doc.previousTab();  // away and back: the tab is cleaned up and refreshed
    w.settle();
    w.doc.switchToFormDataView("Contacts");
    w.settle();
    EXPECT_EQ(form->shownRecord(), "2");
    form->queryButton();  // the filter bar opens and closes
    w.settle();
    form->queryButton();
    w.settle();
    EXPECT_FALSE(w.changed());

    form->queryView()->addParameterComponent();
    EXPECT_TRUE(w.changed());
}
