// The Inspector serves every window and follows the one in front: with two documents open,
// what it shows for one is gone as soon as the other's window comes to the front, and a rename
// typed into it then changes nothing in either document. Back in the first window, it shows
// that window's choice again.

#include "app/tests/KTJourney.h"

#include "panels/DVInspector.h"

#include <QLineEdit>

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
