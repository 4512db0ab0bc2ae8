// A form's records as a person works them.
//
// A relationship field: two tables with relationship fields, the line between them drawn in the
// relationship diagram and made many-to-many, the form generated from the table's grid (View ▸
// Form Data), the Edit button beside the relationship field clicked with the mouse: the linked
// books open as an inner tab, where a book is added and named, another linked, one unlinked and
// one deleted, each written on both sides of the link; the path bar's first crumb closes the
// inner tab and Edit opens it again; the tab closed, the document saved and opened again keeps
// the links, and Edit opens them again.
//
// A segmented control over a Number field: a click on a segment stores the number the segment
// shows, and the segment of the stored number shows again on the record, also after reopening.
//
// Text typed into a form's field and not yet confirmed is written when the form moves on.
//
// Reads that fail (a failing disk): the form keeps the record it shows and says why, a name
// typed meanwhile is not shown as stored, and the next showing of the tab reads again; Edit
// beside a relationship field whose links cannot be read opens nothing and says why.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "core/tests/KTFullDisk.h"
#include "design/DVRelationshipsBox.h"
#include "design/DVRelationshipsLine.h"
#include "design/DVRelationshipsOptionsPane.h"
#include "design/DVRelationshipsView.h"
#include "design/FieldDesign.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDButton.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormSegmentedControl.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "platform/KTList.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "shell/bars/DVPathBar.h"

#include <QDialog>
#include <QLabel>
#include <sqlite3.h>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// A table design as the table designer makes one: the id field, then "Name:Type" fields.
KTDict tableDesign(const QString& name, const QStringList& fields)
{
    KTList list = KTList::make();
    list.append(FieldDesign::idField());
    for (const QString& f : fields) {
        KTDict field = FieldDesign::newField();
        field.set(QStringLiteral("Name"), f.section(QLatin1Char(':'), 0, 0));
        field.set(QStringLiteral("Type"), f.section(QLatin1Char(':'), 1));
        list.append(field);
    }
    return KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Fields"), list}};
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

QString stored(KTDatabase* db, const QString& sql)
{
    const DBCursorRef cursor = db->executeQuery(sql);
    return cursor && cursor->rowCount() > 0 ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
}

// The control of the form bound to the field (null without one).
QWidget* controlFor(DVFormDataController* view, const QString& field)
{
    for (FEControl* control : view->feview()->controls())
        if (control->info().valuePath() == field)
            return control->NSControl();
    return nullptr;
}

}  // namespace

class JourneyFormData : public Journey {
protected:
    // Clicks the window's toolbar item as a person does (its action when it shows no button).
    static void clickToolbarItem(MyDocument* doc, const QString& identifier)
    {
        KTToolbarItem* item = doc->window()->toolbar()->itemWithIdentifier(identifier);
        ASSERT_NE(item, nullptr) << identifier.toStdString();
        ASSERT_TRUE(item->isEnabled()) << identifier.toStdString() << " stands dimmed";
        if (item->view() && item->view()->isVisible())
            QTest::mouseClick(item->view(), Qt::LeftButton, Qt::NoModifier, item->view()->rect().center());
        else
            item->sendAction();
        settle();
    }

    static void click(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        QApplication::setActiveWindow(widget->window());
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.x() < 0 ? widget->rect().center() : at);
        settle();
    }

    // Clicks the row of the record bar that shows the text.
    static void clickRecord(DVFormDataController* view, const QString& text)
    {
        FESourceList* bar = view->recordBar();
        int row = -1;
        for (int r = 0; r < bar->count(); ++r)
            if (bar->displayTextAt(r) == text)
                row = r;
        ASSERT_GE(row, 0) << "no record " << text.toStdString();
        click(bar->viewport(), bar->visualRect(bar->model()->index(row, 0)).center());
    }

    // The link picker that shows, its record of the text chosen and OK clicked.
    void pickRecord(const QString& text)
    {
        QDialog* picker = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<FESourceList*>())
                    picker = d;
            return picker != nullptr;
        })) << "no picker of records to link";
        auto* list = picker->findChild<FESourceList*>(QStringLiteral("linkPickerList"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(settleUntil([&] { return list->count() > 0; }));
        int row = -1;
        for (int r = 0; r < list->count(); ++r)
            if (list->displayTextAt(r).startsWith(text))
                row = r;
        ASSERT_GE(row, 0) << "the picker does not offer " << text.toStdString();
        click(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
        QPointer<QDialog> shown(picker);  // it goes when it closes
        click(picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        ASSERT_TRUE(settleUntil([&] { return !shown || !shown->isVisible(); }));
    }

    // Clicks the Edit button of the form's relationship field; answers the view that opened.
    static DVFormDataController* clickEdit(DVFormDataContainer* container, const QString& field)
    {
        DVFormDataController* form = container->activeEditor();
        auto* edit = qobject_cast<FDButton*>(controlFor(form, field));
        EXPECT_NE(edit, nullptr) << "no button for " << field.toStdString();
        if (!edit)
            return nullptr;
        EXPECT_EQ(edit->text(), QStringLiteral("Edit"));
        const int tabs = container->tabView()->count();
        click(edit);
        EXPECT_TRUE(settleUntil([&] { return container->tabView()->count() == tabs + 1; })) << "no inner tab opened";
        return container->activeEditor() != form ? container->activeEditor() : nullptr;
    }
};

TEST_F(JourneyFormData, ARelationshipsEditButtonOpensItsRecordsWhereTheyAreAddedLinkedUnlinkedAndDeleted)
{
    KTFullDisk disk;
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    for (const KTDict& design : {tableDesign("Shelves", {"Name:Text", "Books:Relationship"}),
                                 tableDesign("Books", {"Title:Text", "Shelf:Relationship"})}) {
        ASSERT_TRUE(db->createTableFromDesign(design));
        db->createTableDesign(design);
    }
    db->executeQuery(QStringLiteral("INSERT INTO Shelves (Name) VALUES ('Top')"));
    db->executeQuery(QStringLiteral("INSERT INTO Books (Title) VALUES ('Dune'), ('Emma')"));
    doc->sourceList()->reloadData();

    // The line from Shelves.Books to Books.Shelf, drawn and made many-to-many.
    choose(QStringLiteral("Relationships"));
    auto* diagram = qobject_cast<DVRelationshipsView*>(selectedController(doc));
    ASSERT_NE(diagram, nullptr);
    DVRelationshipsBox* shelves = diagram->firstBoxOfTable(QStringLiteral("Shelves"));
    DVRelationshipsBox* books = diagram->firstBoxOfTable(QStringLiteral("Books"));
    ASSERT_TRUE(shelves && books);
    drag(diagram, QPoint(int(books->rect().x()) + 10, int(books->rect().y()) + 6),
         QPoint(int(shelves->rect().right()) + 160, int(shelves->rect().y()) + 6));
    books = diagram->firstBoxOfTable(QStringLiteral("Books"));
    drag(diagram, shelves->fieldRect(0).center().toPoint(), books->fieldRect(0).center().toPoint());
    settle();
    ASSERT_EQ(diagram->linesRef().size(), 1);
    const DVRelationshipsView::LinePath path = diagram->pathForLine(*diagram->linesRef().first());
    QTest::mouseClick(diagram, Qt::LeftButton, Qt::NoModifier, ((path.points[1] + path.points[2]) / 2).toPoint());
    settle();
    ASSERT_EQ(diagram->selectedLineIndex(), 0);
    const QList<QToolButton*> kinds =
        diagram->options()->findChild<QWidget*>(QStringLiteral("x_to_y"))->findChildren<QToolButton*>();
    ASSERT_EQ(kinds.size(), 4);
    click(kinds[3]);  // many to many: a shelf holds any number of books, a book may stand on several shelves
    EXPECT_EQ(diagram->linesRef().first()->kind(), 2);

    // The form, generated from the table's grid.
    openFromSourceList(doc, QStringLiteral("Shelves"));
    ASSERT_EQ(doc->relationships().list(QStringLiteral("Lines")).count(), 1) << "leaving the diagram keeps its line";
    clickViewButton(doc, 3);  // Form Data
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->activeEditor()->shownRecord(), QStringLiteral("1"));

    // Edit: the shelf's books (none yet) in an inner tab.
    DVFormDataController* nested = clickEdit(container, QStringLiteral("Books"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(container->tabView()->tabText(1), QStringLiteral("Books"));
    EXPECT_TRUE(nested->isNested());
    EXPECT_EQ(nested->recordBar()->count(), 0);
    const auto links = [&db] {
        return QStringList{stored(db, "SELECT Books FROM Shelves WHERE id = 1"),
                           stored(db, "SELECT group_concat(id || ':' || Shelf, ' ') FROM Books")};
    };

    // A book added there belongs to the shelf; its title typed into the nested form.
    click(nested->view()->findChild<QToolButton*>(QStringLiteral("addButton")));
    EXPECT_EQ(links(), QStringList({"3", "1: 2: 3:1"}));
    EXPECT_EQ(nested->shownRecord(), QStringLiteral("3"));
    auto* title = qobject_cast<FDTextField*>(controlFor(nested, QStringLiteral("Title")));
    ASSERT_NE(title, nullptr);
    click(title);
    QTest::keyClicks(title, QStringLiteral("Ulysses"));
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(db, "SELECT Title FROM Books WHERE id = 3"), QStringLiteral("Ulysses"));

    // An existing book linked through the picker.
    clickToolbarItem(doc, QStringLiteral("Insert Record"));
    pickRecord(QStringLiteral("Dune"));
    EXPECT_EQ(links(), QStringList({"3,1", "1:1 2: 3:1"}));
    EXPECT_EQ(nested->recordBar()->count(), 2);

    // Ulysses unlinked: the book stays, without its shelf.
    clickRecord(nested, QStringLiteral("Ulysses"));
    clickToolbarItem(doc, QStringLiteral("Uninsert Record"));
    EXPECT_EQ(links(), QStringList({"1", "1:1 2: 3:"}));
    EXPECT_EQ(nested->recordBar()->count(), 1);

    // Dune deleted from the database: gone from the shelf too.
    clickRecord(nested, QStringLiteral("Dune"));
    clickToolbarItem(doc, QStringLiteral("Delete Record"));
    ASSERT_TRUE(answer(QStringLiteral("Delete from Database")));
    EXPECT_EQ(links(), QStringList({"", "2: 3:"}));
    EXPECT_EQ(nested->recordBar()->count(), 0);

    // Emma linked, then the first crumb closes the inner tab; Edit opens it again on Emma.
    clickToolbarItem(doc, QStringLiteral("Insert Record"));
    pickRecord(QStringLiteral("Emma"));
    EXPECT_EQ(links(), QStringList({"2", "2:1 3:"}));
    DVPathBar* crumbs = container->view()->findChild<DVPathBar*>();
    ASSERT_NE(crumbs, nullptr);
    ASSERT_TRUE(settleUntil([&] { return crumbs->xCoords().size() >= 2; }));
    click(crumbs, QPoint(int(crumbs->xCoords()[0]) + 4, crumbs->height() / 2));
    EXPECT_EQ(container->tabView()->count(), 1);
    nested = clickEdit(container, QStringLiteral("Books"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Emma"}));

    // The tab closed, saved and opened again: the links stay, and Edit shows them.
    clickTabClose(doc, QStringLiteral("Shelves"));
    doc = saveCloseAndReopen(doc);
    ASSERT_NE(doc, nullptr);
    db = doc->database();
    EXPECT_EQ(links(), QStringList({"2", "2:1 3:"}));
    EXPECT_EQ(doc->relationships().list(QStringLiteral("Lines")).count(), 1);
    openFromSourceList(doc, QStringLiteral("Shelves"));
    clickViewButton(doc, 3);
    container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    nested = clickEdit(container, QStringLiteral("Books"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Emma"}));

    // Links the disk will not give: Edit opens nothing (no shelf shown without its books), and
    // says why.
    crumbs = container->view()->findChild<DVPathBar*>();
    ASSERT_NE(crumbs, nullptr);
    ASSERT_TRUE(settleUntil([&] { return crumbs->xCoords().size() >= 2; }));
    click(crumbs, QPoint(int(crumbs->xCoords()[0]) + 4, crumbs->height() / 2));
    ASSERT_EQ(container->tabView()->count(), 1);
    auto* edit = qobject_cast<FDButton*>(controlFor(container->activeEditor(), QStringLiteral("Books")));
    ASSERT_NE(edit, nullptr);
    sqlite3_db_release_memory(db->handle());  // nothing of the file left in memory
    const int failedBefore = disk.failedReads();
    disk.setUnreadable(true);
    click(edit);
    const bool alerted = settleUntil([&] { return !shownAlertText().isEmpty(); });
    const QString said = shownAlertText();
    const int tabs = container->tabView()->count();
    disk.setUnreadable(false);
    EXPECT_GT(disk.failedReads(), failedBefore) << "the links were not read from the disk";
    ASSERT_TRUE(alerted);
    EXPECT_TRUE(said.startsWith(QStringLiteral("The linked records could not be read.\n"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("could not be read: the disk answered with an error"))) << said.toStdString();
    EXPECT_EQ(tabs, 1);
    ASSERT_TRUE(answer(QStringLiteral("OK")));
    nested = clickEdit(container, QStringLiteral("Books"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->recordBar()->objects(), QStringList({"Emma"}));
}

TEST_F(JourneyFormData, ASegmentClickedOverANumberFieldStoresTheNumberItShows)
{
    // A form "Quantities" over Orders: segments 10, 20 and 30 bound to Quantity.
    const QString package = copyOfSample();
    {
        std::optional<KTDict> top = objectsOf(package);
        ASSERT_TRUE(top);
        KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
        RNFormSegmentedControl segments;
        segments.setLabels({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
        FormControlEntry entry = FormControlEntry::make();
        entry.setClassName(QStringLiteral("RNFormSegmentedControl"));
        entry.setFrame(QRectF(100, 20, 180, 24));
        entry.setSpringsStruts(FormControlEntry::NewControlSprings);
        ControlInfo info = ControlInfo::makeForNewControl();
        info.setText(ControlInfo::ValuePath, QStringLiteral("Quantity"));
        info.setText(ControlInfo::LabelText, QStringLiteral("Quantity:"));
        entry.setInfo(info);
        entry.setControlData(FDControlCoder::archiveControl(&segments));
        FormDefinition form = FormDefinition::make();
        form.setName(QStringLiteral("Quantities"));
        form.setContentTable(QStringLiteral("Orders"));
        form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 320, 80)));
        form.setControls({entry});
        forms.append(form.record());
        top->set(QStringLiteral("Forms"), forms);
        ASSERT_TRUE(writeObjects(package, *top));
    }
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    db->executeQuery(QStringLiteral("UPDATE Orders SET Quantity = 30 WHERE id = (SELECT MIN(id) FROM Orders)"));
    db->executeQuery(QStringLiteral("UPDATE Orders SET Quantity = 7 WHERE id > (SELECT MIN(id) FROM Orders)"));
    const QString first = stored(db, "SELECT MIN(id) FROM Orders");

    const auto openForm = [&](MyDocument* d) -> DVFormDataController* {
        openFromSourceList(d, QStringLiteral("Quantities"));
        auto* container = qobject_cast<DVFormDataContainer*>(selectedController(d));
        return container ? container->activeEditor() : nullptr;
    };
    DVFormDataController* form = openForm(doc);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->shownRecord(), first);
    auto* segments = qobject_cast<RNFormSegmentedControl*>(controlFor(form, QStringLiteral("Quantity")));
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->selectedIndex(), 2) << "the stored 30 shows on its segment";

    click(segments, segments->segmentRect(1).center().toPoint());
    EXPECT_EQ(stored(db, "SELECT Quantity FROM Orders WHERE id = " + first).toDouble(), 20.0);
    EXPECT_EQ(segments->selectedIndex(), 1);

    // Another record whose number no segment shows shows none; back on the first, 20 again.
    QTest::keyClick(form->recordBar(), Qt::Key_Down);
    settle();
    ASSERT_NE(form->shownRecord(), first);
    segments = qobject_cast<RNFormSegmentedControl*>(controlFor(form, QStringLiteral("Quantity")));
    EXPECT_EQ(segments->selectedIndex(), -1);
    clickRecord(form, form->recordBar()->displayTextAt(0));
    EXPECT_EQ(segments->selectedIndex(), 1);

    clickTabClose(doc, QStringLiteral("Quantities"));
    doc = saveCloseAndReopen(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(stored(doc->database(), "SELECT Quantity FROM Orders WHERE id = " + first).toDouble(), 20.0);
    form = openForm(doc);
    ASSERT_NE(form, nullptr);
    segments = qobject_cast<RNFormSegmentedControl*>(controlFor(form, QStringLiteral("Quantity")));
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->selectedIndex(), 1);
}

// Forms stored with segments of words, as forms made before were: "Low", "Medium" and "High"
// over an order's Quantity and "No" and "Yes" over a contact's Member, each chosen by its
// position. The stored 1 shows "Medium" and a yes "Yes"; a click on "High" stores 2 and one on
// "No" stores no; a number past the segments shows none, and a click there stores the position.
TEST_F(JourneyFormData, SegmentsOfWordsStoredInAFormStandForTheirPositions)
{
    const QString package = copyOfSample();
    {
        std::optional<KTDict> top = objectsOf(package);
        ASSERT_TRUE(top);
        KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
        const auto formOf = [](const QString& name, const QString& table, const QString& field, const QStringList& labels) {
            RNFormSegmentedControl segments;
            segments.setLabels(labels);
            FormControlEntry entry = FormControlEntry::make();
            entry.setClassName(QStringLiteral("RNFormSegmentedControl"));
            entry.setFrame(QRectF(100, 20, 180, 24));
            entry.setSpringsStruts(FormControlEntry::NewControlSprings);
            ControlInfo info = ControlInfo::makeForNewControl();
            info.setText(ControlInfo::ValuePath, field);
            info.setText(ControlInfo::LabelText, field + QLatin1Char(':'));
            entry.setInfo(info);
            entry.setControlData(FDControlCoder::archiveControl(&segments));
            FormDefinition form = FormDefinition::make();
            form.setName(name);
            form.setContentTable(table);
            form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 320, 80)));
            form.setControls({entry});
            return form.record();
        };
        forms.append(formOf(QStringLiteral("Levels"), QStringLiteral("Orders"), QStringLiteral("Quantity"),
                            {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")}));
        forms.append(formOf(QStringLiteral("Membership"), QStringLiteral("Contacts"), QStringLiteral("Member"),
                            {QStringLiteral("No"), QStringLiteral("Yes")}));
        top->set(QStringLiteral("Forms"), forms);
        ASSERT_TRUE(writeObjects(package, *top));
    }
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString order = stored(db, "SELECT MIN(id) FROM Orders");
    const QString contact = stored(db, "SELECT MIN(id) FROM Contacts");
    db->executeQuery(QStringLiteral("UPDATE Orders SET Quantity = 1 WHERE id = ") + order);
    db->executeQuery(QStringLiteral("UPDATE Orders SET Quantity = 12 WHERE id > ") + order);
    db->executeQuery(QStringLiteral("UPDATE Contacts SET Member = 1 WHERE id = ") + contact);

    const auto segmentsOf = [&](const QString& form, const QString& field) -> RNFormSegmentedControl* {
        openFromSourceList(doc, form);
        auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
        DVFormDataController* data = container ? container->activeEditor() : nullptr;
        return data ? qobject_cast<RNFormSegmentedControl*>(controlFor(data, field)) : nullptr;
    };
    RNFormSegmentedControl* levels = segmentsOf(QStringLiteral("Levels"), QStringLiteral("Quantity"));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->selectedIndex(), 1) << "the stored 1 shows Medium";
    click(levels, levels->segmentRect(2).center().toPoint());
    EXPECT_EQ(stored(db, "SELECT Quantity FROM Orders WHERE id = " + order).toDouble(), 2.0);
    EXPECT_EQ(levels->selectedIndex(), 2);
    auto* form = qobject_cast<DVFormDataContainer*>(selectedController(doc))->activeEditor();
    QTest::keyClick(form->recordBar(), Qt::Key_Down);
    settle();
    ASSERT_NE(form->shownRecord(), order);
    levels = qobject_cast<RNFormSegmentedControl*>(controlFor(form, QStringLiteral("Quantity")));
    EXPECT_EQ(levels->selectedIndex(), -1) << "12 is past the segments";
    click(levels, levels->segmentRect(0).center().toPoint());
    EXPECT_EQ(stored(db, "SELECT Quantity FROM Orders WHERE id = " + form->shownRecord()).toDouble(), 0.0);

    RNFormSegmentedControl* member = segmentsOf(QStringLiteral("Membership"), QStringLiteral("Member"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->selectedIndex(), 1) << "a yes shows Yes";
    click(member, member->segmentRect(0).center().toPoint());
    EXPECT_FALSE(KTDatabase::boolFromYesNo(stored(db, "SELECT Member FROM Contacts WHERE id = " + contact)));
    EXPECT_EQ(member->selectedIndex(), 0);

    clickTabClose(doc, QStringLiteral("Membership"));
    clickTabClose(doc, QStringLiteral("Levels"));
    doc = saveCloseAndReopen(doc);
    ASSERT_NE(doc, nullptr);
    db = doc->database();
    levels = segmentsOf(QStringLiteral("Levels"), QStringLiteral("Quantity"));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->selectedIndex(), 2);
    member = segmentsOf(QStringLiteral("Membership"), QStringLiteral("Member"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->selectedIndex(), 0);
}

// Text typed into a form's field and not yet confirmed is stored in the record it was typed for
// when the form moves on by a toolbar item, which takes no keyboard focus (Add Record, Query),
// and when the document is saved from the menu; Delete Record deletes the record without a word
// about the edit.
TEST_F(JourneyFormData, TextTypedIntoAFormFieldIsStoredWhenAToolbarItemMovesTheFormOn)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVFormDataController* form = container->activeEditor();
    for (const QString& item : {QStringLiteral("Add Record"), QStringLiteral("Query"), QStringLiteral("Save"),
                                QStringLiteral("Delete Record")}) {
        SCOPED_TRACE(item.toStdString());
        if (form->shownRecord().isEmpty())
            clickRecord(form, form->recordBar()->displayTextAt(0));
        const QString id = form->shownRecord();
        ASSERT_FALSE(id.isEmpty());
        auto* name = qobject_cast<FDTextField*>(controlFor(form, QStringLiteral("Name")));
        ASSERT_NE(name, nullptr);
        click(name);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Typed before ") + item);
        if (item == QLatin1String("Save"))
            choose(item);
        else
            clickToolbarItem(doc, item);
        if (item == QLatin1String("Save"))
            EXPECT_FALSE(doc->isDocumentEdited()) << "the name typed is saved with the document";
        if (item == QLatin1String("Delete Record")) {
            ASSERT_TRUE(answer(QStringLiteral("Delete")));
            EXPECT_EQ(stored(db, "SELECT COUNT(*) FROM Contacts WHERE id = " + id), QStringLiteral("0"));
            EXPECT_TRUE(shownAlertText().isEmpty()) << shownAlertText().toStdString();
        } else {
            EXPECT_EQ(stored(db, "SELECT Name FROM Contacts WHERE id = " + id), QStringLiteral("Typed before ") + item);
        }
    }
}

// A record the disk will not give: clicked in the record bar, the form stays on the record it
// shows (its values, its row in the bar) and the bottom strip says the record could not be read,
// in the words of a failed read, never as no record or damage. A name typed and confirmed
// meanwhile does not land, is said not to, and the field shows the stored name again; the tab
// shown again while the disk still fails shows the record as it was last read. With the disk
// reading, the tab shown again reads again and the record clicked shows.
TEST_F(JourneyFormData, ARecordThatCannotBeReadLeavesTheFormOnTheRecordItShowsAndSaysSo)
{
    KTFullDisk disk;
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    openFromSourceList(doc, QStringLiteral("Contacts"));
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    auto* container = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVFormDataController* form = container->activeEditor();
    FESourceList* bar = form->recordBar();
    ASSERT_GE(bar->count(), 2);
    const QString first = form->shownRecord();
    ASSERT_FALSE(first.isEmpty());
    auto* name = qobject_cast<FDTextField*>(controlFor(form, QStringLiteral("Name")));
    ASSERT_NE(name, nullptr);
    const QString firstName = stored(db, "SELECT Name FROM Contacts WHERE id = " + first);
    ASSERT_EQ(name->text(), firstName);
    const QString second = bar->displayTextAt(1);
    QLabel* strip = form->readFailureLabel();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible());

    sqlite3_db_release_memory(db->handle());  // nothing of the file left in memory
    const int failedBefore = disk.failedReads();
    disk.setUnreadable(true);
    clickRecord(form, second);
    const bool told = settleUntil([&] { return strip->isVisible(); });
    const QString shown = form->shownRecord();
    const QString shownName = name->text();
    const bool washed = form->formIsDisabled();
    const int selected = bar->selectedRow();
    // A name typed into the record shown and confirmed while the disk fails.
    click(name);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Typed while failing"));
    QTest::keyClick(name, Qt::Key_Return);
    const bool alerted = settleUntil([&] { return !shownAlertText().isEmpty(); });
    const QString alert = shownAlertText();
    const QString nameAfter = name->text();
    const bool answered = answer(QStringLiteral("OK"));
    // The tab shown again: its form is built anew, and cannot read the record.
    clickTab(doc, QStringLiteral("Contacts"));
    clickTab(doc, QStringLiteral("Contact Card"));
    auto* rebuilt = qobject_cast<FDTextField*>(controlFor(form, QStringLiteral("Name")));
    const QString rebuiltName = rebuilt ? rebuilt->text() : QStringLiteral("<no field>");
    const bool rebuiltWashed = form->formIsDisabled();
    const QString rebuiltShown = form->shownRecord();
    const bool stillTold = strip->isVisible();
    disk.setUnreadable(false);
    EXPECT_GT(disk.failedReads(), failedBefore) << "the record was not read from the disk";

    ASSERT_TRUE(told);
    const QString why = strip->toolTip();
    EXPECT_TRUE(why.startsWith(QStringLiteral("The record could not be read."))) << strip->text().toStdString();
    EXPECT_TRUE(strip->text().startsWith(QStringLiteral("The record could"))) << strip->text().toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("could not be read: the disk answered with an error"))) << why.toStdString();
    EXPECT_FALSE(why.contains(QStringLiteral("damaged"))) << why.toStdString();
    EXPECT_EQ(shown, first);
    EXPECT_EQ(shownName, firstName);
    EXPECT_FALSE(washed) << "a record not read is not shown as none";
    EXPECT_EQ(selected, 0) << "the record bar stays on the record shown";
    ASSERT_TRUE(alerted);
    EXPECT_TRUE(alert.startsWith(QStringLiteral("The change was not stored.\n"))) << alert.toStdString();
    EXPECT_TRUE(alert.contains(QStringLiteral("could not be read: the disk answered with an error"))) << alert.toStdString();
    EXPECT_EQ(nameAfter, firstName) << "the name refused is not shown as stored";
    EXPECT_TRUE(answered);
    EXPECT_EQ(stored(db, "SELECT Name FROM Contacts WHERE id = " + first), firstName);
    EXPECT_EQ(rebuiltShown, first);
    EXPECT_EQ(rebuiltName, firstName);
    EXPECT_FALSE(rebuiltWashed) << "a record not read is not shown as none";
    EXPECT_TRUE(stillTold);

    // Shown again with the disk reading: read again; the record clicked shows.
    clickTab(doc, QStringLiteral("Contacts"));
    clickTab(doc, QStringLiteral("Contact Card"));
    EXPECT_TRUE(settleUntil([&] { return !strip->isVisible(); })) << strip->toolTip().toStdString();
    EXPECT_EQ(form->shownRecord(), first);
    clickRecord(form, second);
    EXPECT_NE(form->shownRecord(), first);
    name = qobject_cast<FDTextField*>(controlFor(form, QStringLiteral("Name")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), stored(db, "SELECT Name FROM Contacts WHERE id = " + form->shownRecord()));
    EXPECT_EQ(bar->selectedRow(), 1);
}
