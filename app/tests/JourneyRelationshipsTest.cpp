// The relationship diagram as a person uses it: Objects ▸ Relationships shows a box per table;
// the options pane says what to do while nothing is selected; a line dragged from a field of
// one table to a field of another is drawn; a click on it draws it in the selection colour and
// fills the options pane; a click on a box's title or on the empty grid selects no line again.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "core/data/DBRow.h"
#include "core/data/RelationshipDefinition.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsLine.h"
#include "design/DVRelationshipsOptionsPane.h"
#include "design/DVRelationshipsView.h"
#include "design/FieldDesign.h"
#include "exchange/DVHTMLImporterExporter.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "shell/bars/DVPathSelector.h"

#include <QLabel>
#include <QScopeGuard>

namespace {

KTDict tableWithRelationshipField(const QString& name, const QString& field)
{
    KTList fields = KTList::make();
    fields.append(FieldDesign::idField());
    KTDict f = FieldDesign::newField();
    f.set(QStringLiteral("Name"), field);
    f.set(QStringLiteral("Type"), QStringLiteral("Relationship"));
    fields.append(f);
    return KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), fields}};
}

QString stored(KTDatabase* db, const QString& sql)
{
    DBCursorRef cursor = db->executeQuery(sql);
    return cursor && cursor->rowCount() > 0 ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
}

void drag(QWidget* view, QPoint from, QPoint to)
{
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
}

// Whether a pixel within one unit of the point has the colour.
bool drawnNear(QWidget* view, QPointF at, const QColor& colour)
{
    const QImage image = view->grab().toImage();
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (const QRgb p = image.pixel(at.toPoint() + QPoint(dx, dy));
                std::abs(qRed(p) - colour.red()) <= 1 && std::abs(qGreen(p) - colour.green()) <= 1
                && std::abs(qBlue(p) - colour.blue()) <= 1)
                return true;
    return false;
}

}  // namespace

TEST_F(Journey, ARelationshipLineIsDrawnClickedSelectedAndShownInTheOptionsPane)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    for (const auto& [table, field] : {std::pair{"Shelves", "Books"}, std::pair{"Books", "Shelf"}}) {
        const KTDict design = tableWithRelationshipField(QString::fromLatin1(table), QString::fromLatin1(field));
        ASSERT_TRUE(doc->database()->createTableFromDesign(design));
        doc->database()->createTableDesign(design);
    }
    choose(QStringLiteral("Relationships"));
    auto* diagram = qobject_cast<DVRelationshipsView*>(selectedController(doc));
    ASSERT_NE(diagram, nullptr);
    ASSERT_TRUE(diagram->isVisible());
    DVRelationshipsOptionsPane* pane = diagram->options();
    DVRelationshipsBox* shelves = diagram->firstBoxOfTable(QStringLiteral("Shelves"));
    DVRelationshipsBox* books = diagram->firstBoxOfTable(QStringLiteral("Books"));
    ASSERT_TRUE(shelves && books);

    // Nothing selected: the pane says what it is for.
    EXPECT_FALSE(pane->content()->isVisible());
    EXPECT_TRUE(pane->hint()->isVisible());

    // Books's title dragged to the right of Shelves, then a line from Shelves.Books to
    // Books.Shelf.
    drag(diagram, QPoint(int(books->rect().x()) + 10, int(books->rect().y()) + 6),
         QPoint(int(shelves->rect().right()) + 160, int(shelves->rect().y()) + 6));
    books = diagram->firstBoxOfTable(QStringLiteral("Books"));
    drag(diagram, shelves->fieldRect(0).center().toPoint(), books->fieldRect(0).center().toPoint());
    settle();
    ASSERT_EQ(diagram->linesRef().size(), 1);
    EXPECT_TRUE(doc->isDocumentEdited());

    // A click on the line's middle segment draws it in the selection colour and shows it.
    const DVRelationshipsView::LinePath path = diagram->pathForLine(*diagram->linesRef().first());
    ASSERT_TRUE(path.drawable);
    const QPointF onLine = (path.points[1] + path.points[2]) / 2;
    const QColor selected = QColor::fromRgbF(0, 0.5, 1);
    EXPECT_TRUE(drawnNear(diagram, onLine, Qt::black));
    EXPECT_FALSE(drawnNear(diagram, onLine, selected));
    QTest::mouseClick(diagram, Qt::LeftButton, Qt::NoModifier, onLine.toPoint());
    settle();
    EXPECT_EQ(diagram->selectedLineIndex(), 0);
    EXPECT_TRUE(drawnNear(diagram, onLine, selected)) << "the selected line is drawn in the selection colour";
    EXPECT_TRUE(pane->content()->isVisible());
    EXPECT_FALSE(pane->hint()->isVisible());
    auto* start = pane->findChild<DVPathSelector*>(QStringLiteral("startField"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->selectedTitleAtIndex(0), QStringLiteral("Shelves"));
    EXPECT_EQ(start->selectedTitleAtIndex(1), QStringLiteral("Books"));

    // A click on a box's title selects no line: the line is black again, the pane says so.
    QTest::mouseClick(diagram, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(shelves->rect().x()) + 10, int(shelves->rect().y()) + 6));
    settle();
    EXPECT_EQ(diagram->selectedLineIndex(), 0) << "a press on a title starts a drag and keeps the selection";
    QTest::mouseClick(diagram, Qt::LeftButton, Qt::NoModifier, QPoint(int(diagram->paneLeft()) - 5, diagram->height() - 5));
    settle();
    EXPECT_EQ(diagram->selectedLineIndex(), -1);
    EXPECT_FALSE(drawnNear(diagram, onLine, selected));
    EXPECT_FALSE(pane->content()->isVisible());
    EXPECT_TRUE(pane->hint()->isVisible());
}

// A diagram left open in its tab shows the tables made while another tab was in front when its tab
// is clicked again, and the document keeps their boxes through Save and a new opening.
TEST_F(Journey, ADiagramLeftOpenShowsTheTablesMadeMeanwhile)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    choose(QStringLiteral("Relationships"));
    auto* diagram = qobject_cast<DVRelationshipsView*>(selectedController(doc));
    ASSERT_NE(diagram, nullptr);
    const qsizetype before = diagram->boxesRef().size();
    EXPECT_EQ(diagram->firstBoxOfTable(QStringLiteral("Shelves")), nullptr);

    openFromSourceList(doc, QStringLiteral("Contacts"));
    ASSERT_NE(selectedTabType(doc), QStringLiteral("Relationship"));
    const KTDict design = tableWithRelationshipField(QStringLiteral("Shelves"), QStringLiteral("Books"));
    ASSERT_TRUE(doc->database()->createTableFromDesign(design));
    doc->database()->createTableDesign(design);

    clickTab(doc, QStringLiteral("Relationships"));
    ASSERT_EQ(selectedController(doc), diagram);
    ASSERT_NE(diagram->firstBoxOfTable(QStringLiteral("Shelves")), nullptr);
    EXPECT_EQ(diagram->boxesRef().size(), before + 1);
    const QRectF shelves = diagram->firstBoxOfTable(QStringLiteral("Shelves"))->rect();
    EXPECT_TRUE(QRectF(diagram->rect()).contains(shelves));

    clickTabClose(doc, QStringLiteral("Relationships"));
    doc = saveCloseAndReopen(doc);
    ASSERT_NE(doc, nullptr);
    const KTList boxes = doc->relationships().list(QStringLiteral("Boxes"));
    QStringList names;
    for (int i = 0; i < boxes.count(); ++i)
        names << boxes.dictAt(i).string(QStringLiteral("Name"));
    EXPECT_TRUE(names.contains(QStringLiteral("Shelves"))) << names.join(", ").toStdString();
}

// Loans linked both to patrons and to books. A loan deleted from the database through a patron's
// list of loans (its Edit, Delete Record, "Delete from Database") leaves the book's list too, and
// so does one deleted with Delete Record in the grid of loans; the book's HTML export names
// neither, nor one another program deleted.
TEST_F(Journey, ADeletedRecordStaysListedOnNoSideOfItsRelationships)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    KTSettings::standard().setValue(QStringLiteral("DVPromptWhenDelete"), false);
    const auto restore = qScopeGuard([] { KTSettings::standard().remove(QStringLiteral("DVPromptWhenDelete")); });
    const auto table = [&](const QString& name, const QStringList& relationshipFields) {
        KTList fields = KTList::make();
        fields.append(FieldDesign::idField());
        for (const QString& field : relationshipFields) {
            KTDict f = FieldDesign::newField();
            f.set(QStringLiteral("Name"), field);
            f.set(QStringLiteral("Type"), QStringLiteral("Relationship"));
            fields.append(f);
        }
        const KTDict design{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), fields}};
        ASSERT_TRUE(db->createTableFromDesign(design));
        db->createTableDesign(design);
    };
    table(QStringLiteral("Patrons"), {QStringLiteral("Loans")});
    table(QStringLiteral("Books"), {QStringLiteral("Loans")});
    table(QStringLiteral("Loans"), {QStringLiteral("Patron"), QStringLiteral("Book")});
    KTDict relationships = doc->relationships();
    KTList lines = KTList::make();
    lines.append(RelationshipDefinition::makeLine("Patrons", "Loans", "Loans", "Patron", RelationshipDefinition::ManyToMany));
    lines.append(RelationshipDefinition::makeLine("Books", "Loans", "Loans", "Book", RelationshipDefinition::ManyToMany));
    relationships.set(RelationshipDefinition::kLines, lines);
    doc->setRelationships(relationships);
    // Patron 1 borrowed loans 1 to 3, all of book 1.
    db->executeQuery("INSERT INTO Patrons (id, Loans) VALUES (1, '1,2,3')");
    db->executeQuery("INSERT INTO Books (id, Loans) VALUES (1, '1,2,3')");
    db->executeQuery("INSERT INTO Loans (id, Patron, Book) VALUES (1, '1', '1'), (2, '1', '1'), (3, '1', '1')");
    doc->sourceList()->reloadData();
    const auto lists = [&] {
        return stored(db, "SELECT (SELECT Loans FROM Patrons WHERE id = 1) || ' / ' || (SELECT Loans FROM Books WHERE id = 1)");
    };
    const auto exported = [&] {
        return QString::fromUtf8(DVHTMLImporterExporter::exportTable(QStringLiteral("Books"), db,
                                                                     KTDict{{"KT_HTML_Doctype", "XHTML 1.0 Strict"}}));
    };

    // The patron's Loans: Edit, the first loan, Delete Record, "Delete from Database".
    openFromSourceList(doc, QStringLiteral("Patrons"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableDataTableView* patrons = container->activeEditor()->tableView();
    const int loansColumn = int(container->activeEditor()->columnNames().indexOf(QStringLiteral("Loans")));
    const QRect edit = patrons->visualRect(patrons->model()->index(0, loansColumn));
    QApplication::setActiveWindow(patrons->window());
    QTest::mouseClick(patrons->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edit.x() + 12, edit.center().y()));
    ASSERT_TRUE(settleUntil([&] { return container->activeEditor()->pureName() == QLatin1String("Loans"); }));
    DVTableEditView* nested = container->activeEditor();
    ASSERT_TRUE(settleUntil([&] { return nested->rowCount() == 3; }));
    const QRect first = nested->tableView()->visualRect(nested->tableView()->model()->index(0, 0));
    QTest::mouseClick(nested->tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    settle();
    KTToolbarItem* remove = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Delete Record"));
    ASSERT_NE(remove, nullptr);
    remove->sendAction();
    ASSERT_TRUE(answer(QStringLiteral("Delete from Database")));
    EXPECT_EQ(stored(db, "SELECT count(*) FROM Loans WHERE id = 1"), QStringLiteral("0"));
    EXPECT_EQ(lists(), QStringLiteral("2,3 / 2,3"));

    // The grid of loans: the second loan, Delete Record.
    openFromSourceList(doc, QStringLiteral("Loans"));
    container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableDataTableView* loans = container->activeEditor()->tableView();
    ASSERT_TRUE(settleUntil([&] { return loans->model()->rowCount() == 2; }));
    QApplication::setActiveWindow(loans->window());
    QTest::mouseClick(loans->viewport(), Qt::LeftButton, Qt::NoModifier, loans->visualRect(loans->model()->index(0, 0)).center());
    settle();
    remove = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Delete Record"));
    ASSERT_NE(remove, nullptr);
    remove->sendAction();
    settle();
    EXPECT_EQ(stored(db, "SELECT count(*) FROM Loans"), QStringLiteral("1"));
    EXPECT_EQ(lists(), QStringLiteral("3 / 3"));
    EXPECT_TRUE(exported().contains(QStringLiteral("<td>3</td>"))) << exported().toStdString();

    // Another program deletes the last loan: the export names none.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->path().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    EXPECT_EQ(sqlite3_exec(other, "DELETE FROM Loans WHERE id = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(exported().contains(QStringLiteral("<td>3</td>"))) << exported().toStdString();
}

// Shelves name volumes along a line that ends in Volumes (the volumes keep no list back): a volume
// deleted with Delete Record leaves every shelf's list, also a list another program wrote after
// the first delete; deleting the table Volumes empties the shelves' lists with it.
TEST_F(Journey, ARecordNamedAlongALineEndingInItsTableLeavesEveryList)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    KTSettings::standard().setValue(QStringLiteral("DVPromptWhenDelete"), false);
    const auto restore = qScopeGuard([] { KTSettings::standard().remove(QStringLiteral("DVPromptWhenDelete")); });
    for (const QString& name : {QStringLiteral("Shelves"), QStringLiteral("Volumes")}) {
        KTList fields = KTList::make();
        fields.append(FieldDesign::idField());
        KTDict f = FieldDesign::newField();
        f.set(QStringLiteral("Name"), name == QLatin1String("Shelves") ? QStringLiteral("Holds") : QStringLiteral("Title"));
        f.set(QStringLiteral("Type"), name == QLatin1String("Shelves") ? QStringLiteral("Relationship") : QStringLiteral("Text"));
        fields.append(f);
        const KTDict design{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), fields}};
        ASSERT_TRUE(db->createTableFromDesign(design));
        db->createTableDesign(design);
    }
    KTDict relationships = doc->relationships();
    KTList lines = KTList::make();
    lines.append(RelationshipDefinition::makeLine("Shelves", "Holds", "Volumes", QString(), RelationshipDefinition::OneToMany));
    relationships.set(RelationshipDefinition::kLines, lines);
    doc->setRelationships(relationships);
    db->executeQuery("INSERT INTO Volumes (id, Title) VALUES (1, 'Emma'), (2, 'Persuasion'), (3, 'Sanditon')");
    db->executeQuery("INSERT INTO Shelves (id, Holds) VALUES (1, '1,2'), (2, '2')");
    doc->sourceList()->reloadData();
    const auto lists = [&] { return stored(db, "SELECT group_concat(id || ':' || Holds, ' ') FROM (SELECT * FROM Shelves ORDER BY id)"); };

    openFromSourceList(doc, QStringLiteral("Volumes"));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableEditView* volumes = container->activeEditor();
    ASSERT_TRUE(settleUntil([&] { return volumes->rowCount() == 3; }));
    const auto deleteVolume = [&](qint64 id) {
        const int row = volumes->rowOfRecord(id);
        ASSERT_GE(row, 0);
        DVTableDataTableView* grid = volumes->tableView();
        QApplication::setActiveWindow(grid->window());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(row, 0)).center());
        settle();
        KTToolbarItem* remove = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Delete Record"));
        ASSERT_NE(remove, nullptr);
        remove->sendAction();
        settle();
    };
    deleteVolume(1);
    EXPECT_EQ(stored(db, "SELECT count(*) FROM Volumes"), QStringLiteral("2"));
    EXPECT_EQ(lists(), QStringLiteral("1:2 2:2"));

    // Another program lists volume 3 on two shelves; the grid deletes it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->path().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    EXPECT_EQ(sqlite3_exec(other, "UPDATE Shelves SET Holds = '3,2' WHERE id = 1; INSERT INTO Shelves (id, Holds) VALUES (3, '2,3')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    deleteVolume(3);
    EXPECT_EQ(stored(db, "SELECT count(*) FROM Volumes"), QStringLiteral("1"));
    EXPECT_EQ(lists(), QStringLiteral("1:2 2:2 3:2"));

    // The table goes, and with it every id the shelves named.
    KTModalAlert::setResponder([](const QString&, const QString&, const QStringList&) { return QStringLiteral("Delete"); });
    const auto answered = qScopeGuard([] { KTModalAlert::setResponder({}); });
    ASSERT_TRUE(static_cast<KTDocumentServices*>(doc)->removeTableNamed(QStringLiteral("Volumes")));
    settle();
    EXPECT_EQ(lists(), QStringLiteral("1: 2: 3:"));
    EXPECT_EQ(stored(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'DV%'"), QStringLiteral("0"));
}
