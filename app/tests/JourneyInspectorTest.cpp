// The Inspector serves every window and follows the one in front: with two documents open,
// what it shows for one is gone as soon as the other's window comes to the front, and a rename
// typed into it then changes nothing in either document. Back in the first window, it shows
// that window's choice again. A rename typed into it shows in the document's Overview at once.

#include "app/tests/KTJourney.h"

#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/inspector/FDOptionsForm.h"
#include "panels/DVInspector.h"
#include "panels/DVOverview.h"
#include "panels/KTOverviewObjectView.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

QStringList queryNames(MyDocument* doc)
{
    QStringList names;
    for (const KTDict& q : doc->queries().dicts())
        names << q.string(QStringLiteral("Name"));
    return names;
}

bool bringToFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
    return KTTestWait::until([window] {
        QApplication::processEvents();
        return QApplication::activeWindow() == window;
    });
}

}  // namespace

TEST_F(Journey, TheInspectorFollowsTheWindowInFrontAndNeverEditsAnotherDocument)
{
    MyDocument* first = openSample(QStringLiteral("First.kelto"));
    MyDocument* second = openSample(QStringLiteral("Second.kelto"));
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(first->queries().isEmpty());
    const QStringList firstQueries = queryNames(first);
    const QStringList secondQueries = queryNames(second);

    // The first window in front, a query chosen in its lists: the Inspector shows it.
    ASSERT_TRUE(bringToFront(first->window()));
    DVInspector* inspector = DVInspector::sharedInspector();
    choose(QStringLiteral("Show Inspector"));
    inspector->setObject(first->queries().dicts().first(), 1, first);
    ASSERT_FALSE(inspector->object().isNull());
    ASSERT_TRUE(bringToFront(first->window()));
    EXPECT_FALSE(inspector->object().isNull()) << "its own window keeps what it shows";

    // The second window comes to the front: the Inspector shows nothing.
    ASSERT_TRUE(bringToFront(second->window()));
    EXPECT_TRUE(inspector->object().isNull());
    EXPECT_EQ(inspector->nameFieldView()->text(), QStringLiteral("No Selection"));

    // A rename typed into it reaches no document.
    QLineEdit* name = inspector->nameFieldView();
    inspector->editButton();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Renamed Elsewhere"));
    QTest::keyClick(name, Qt::Key_Return);
    inspector->nameField();
    settle();
    EXPECT_EQ(queryNames(first), firstQueries);
    EXPECT_EQ(queryNames(second), secondQueries);
    EXPECT_FALSE(first->isDocumentEdited());
    EXPECT_FALSE(second->isDocumentEdited());

    // The first window in front again: its choice is shown again, and a list that chooses
    // nothing empties the panel for good.
    ASSERT_TRUE(bringToFront(first->window()));
    EXPECT_TRUE(inspector->object().isSame(first->queries().dicts().first()));
    EXPECT_EQ(inspector->nameFieldView()->text(), firstQueries.first());
    inspector->selectNothing();
    ASSERT_TRUE(bringToFront(second->window()));
    ASSERT_TRUE(bringToFront(first->window()));
    EXPECT_TRUE(inspector->object().isNull());
    inspector->hide();
}

// A query renamed in the Inspector is shown by its new name at once wherever the document
// lists it: the Overview in front, from whose list it was chosen, and the source list.
TEST_F(Journey, AQueryRenamedInTheInspectorTakesItsNewNameInTheOverview)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(bringToFront(doc->window()));
    auto* overview = qobject_cast<DVOverview*>(selectedController(doc));
    ASSERT_NE(overview, nullptr) << "the Overview is in front";
    const QString oldName = queryNames(doc).value(0);
    ASSERT_FALSE(oldName.isEmpty());
    KTOverviewObjectView* queries = overview->list(DVOverview::Queries);
    ASSERT_EQ(queries->objectAt(0).toString(), oldName);

    choose(QStringLiteral("Show Inspector"));
    DVInspector* inspector = DVInspector::sharedInspector();
    QTest::mouseClick(queries, Qt::LeftButton, Qt::NoModifier, queries->rectOfRow(0).center().toPoint());
    settle();
    ASSERT_TRUE(inspector->object().isSame(doc->queries().dicts().first())) << "the click chose the query";

    QTest::mouseClick(inspector->nameEditButton(), Qt::LeftButton);
    QLineEdit* name = inspector->nameFieldView();
    ASSERT_FALSE(name->isReadOnly());
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Club Members"));
    QTest::keyClick(name, Qt::Key_Return);
    settle();

    EXPECT_EQ(queryNames(doc).value(0), QStringLiteral("Club Members"));
    EXPECT_TRUE(sourceListRows(doc).contains(QStringLiteral("Club Members")));
    EXPECT_EQ(queries->objectAt(0).toString(), QStringLiteral("Club Members")) << "the Overview keeps the old name";
    inspector->hide();
}

// A query deleted from the source list while a form's designer is in front: the designer keeps
// its work and its choice (its form did not change), and its panes show the control still chosen,
// never attributes of a control that is gone. (A designer that reads its form again drops its
// choice and its panes say "No Selection": FormDesign's tests.)
TEST_F(Journey, AQueryDeletedBehindAFormDesignerLeavesItsPanesOnWhatIsChosen)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    auto* designer = openFormDesigner(doc, QStringLiteral("Contact Card"));
    ASSERT_NE(designer, nullptr);
    FDCanvas* canvas = designer->canvas();
    ASSERT_FALSE(canvas->controls().isEmpty());
    FDControl* control = canvas->controls().first();
    QApplication::setActiveWindow(doc->window());
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(control->labelOffset() + 5, control->height() / 2));
    settle();
    ASSERT_EQ(canvas->selection().size(), 1);
    auto* attributes = qobject_cast<FDOptionsForm*>(canvas->attributesPane());
    ASSERT_NE(attributes, nullptr);
    ASSERT_EQ(attributes->selectedControl(), control);
    ASSERT_TRUE(attributes->message().isEmpty());

    clickInSourceList(doc, QStringLiteral("Members"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormDesign);
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QStringLiteral("Delete"); });
    doc->removeButton(nullptr);
    settle();
    KTModalAlert::setResponder({});
    ASSERT_FALSE(queryNames(doc).contains(QStringLiteral("Members")));
    ASSERT_EQ(canvas->selection().size(), 1);
    EXPECT_TRUE(canvas->controls().contains(canvas->selection().first()));
    EXPECT_EQ(attributes->selectedControl(), canvas->selection().first());
    EXPECT_TRUE(attributes->message().isEmpty());
}
