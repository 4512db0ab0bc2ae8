// The form data view over a real document: the record bar, navigation, the label field, the
// filter and adding and deleting records, checked against the database.

#include "FormDataTestSupport.h"
#include "forms/ControlInfo.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {

// Four records with ids 1 to 4 and ages 10 to 40. The second has a NULL name and the fourth the
// marker text of a new record, so both ways of lacking a real label are at hand.
struct People : FormDataDocument {
    People()
    {
        addTable("People", {"Name:Text", "Age:Number"});
        addRows("People", "Name", {"Ann", "", "Cy", "$$__KT__NEW__RECORD__$$"});
        db->executeQuery("UPDATE People SET Age = id * 10");
    }
    std::unique_ptr<DVFormDataController> open()
    {
        auto view = std::make_unique<DVFormDataController>("People", db.get(), &window);
        view->superviewDidChange(nullptr);
        view->superviewDidChange(nullptr, KTDict());
        return view;
    }
};

}  // namespace

TEST(FormDataView, RecordBarListsLabelsAndShowsTheSelectedRecord)
{
    People p;
    auto view = p.open();
    FESourceList* bar = view->recordBar();
    EXPECT_EQ(view->recordHeader(), "Name");
    EXPECT_EQ(bar->objects(), QStringList({"Ann", "", "Cy", "$$__KT__NEW__RECORD__$$"}));
    // The bar keeps the stored text in objects() and replaces it only for display: NULL in row 1
    // and the marker in row 3 both read as New Record.
    for (int row : {1, 3}) {
        EXPECT_EQ(bar->displayTextAt(row), "New Record");
        EXPECT_TRUE(bar->isNewRecordAt(row));
    }
    EXPECT_FALSE(bar->isNewRecordAt(0));
    // The form opens on its first record.
    EXPECT_EQ(bar->selectedRow(), 0);
    EXPECT_EQ(view->shownRecord(), "1");
    EXPECT_EQ(view->rowTextField()->text(), "1");
    EXPECT_FALSE(view->formIsDisabled());

    bar->selectRow(2);  // as a click in the bar selects
    EXPECT_EQ(view->shownRecord(), "3");
    EXPECT_EQ(view->rowTextField()->text(), "3");
    bar->deselectAll();
    EXPECT_EQ(view->shownRecord(), "");
    EXPECT_EQ(view->rowTextField()->text(), "");
}

TEST(FormDataView, NavigationBeepsAtTheEndsAndNeverWraps)
{
    People p;
    auto view = p.open();
    view->recordBar()->deselectAll();
    view->gotoNextRow();  // no selection
    EXPECT_EQ(p.beeps, 1);
    view->gotoFirstRow();
    EXPECT_EQ(view->shownRecord(), "1");
    EXPECT_EQ(view->rowTextField()->text(), "1");
    // The first record has none before it, which makes the second beep; the third comes from going
    // past record 4.
    view->gotoPreviousRow();
    EXPECT_EQ(p.beeps, 2);
    view->gotoLastRow();
    view->gotoNextRow();
    EXPECT_EQ(p.beeps, 3);
    EXPECT_EQ(view->shownRecord(), "4");

    // Typing selects at once when the number fits, confirming a number that does not beeps.
    for (const char* bad : {"0", "-1", "abc", "5"}) {
        // Each of the four texts leaves record 4 shown while typed and beeps once when confirmed,
        // which takes the count from 3 to 7. Row numbers start at 1, so 0 is as far out as 5.
        view->rowTextField()->setText(bad);
        view->controlTextDidChange();
        EXPECT_EQ(view->shownRecord(), "4") << bad;
        view->gotoRowTextField();
    }
    EXPECT_EQ(p.beeps, 7);
    view->rowTextField()->setText("2");
    view->controlTextDidChange();
    EXPECT_EQ(view->shownRecord(), "2");
}

TEST(FormDataView, EmptyTableBeepsForEveryMove)
{
    FormDataDocument d;
    d.addTable("Empty", {"Name:Text"});
    // Without the notices of being placed and without rows, each of the four moves beeps once,
    // even those to the first and last row.
    DVFormDataController view("Empty", d.db.get(), &d.window);
    view.gotoFirstRow();
    view.gotoPreviousRow();
    view.gotoNextRow();
    view.gotoLastRow();
    EXPECT_EQ(d.beeps, 4);
    EXPECT_EQ(view.rowTextField()->text(), "");
}

TEST(FormDataView, LabelFieldWritesHumanKeyAndMarksTheDocumentChanged)
{
    People p;
    auto view = p.open();
    p.markClean();
    // Setting the text of the pop-up is only the choice; focusedField() is what applies it, reads
    // the labels again and stores the column.
    view->focusedFieldPopUp()->setCurrentText("Age");
    view->focusedField();
    EXPECT_EQ(view->recordBar()->objects(), QStringList({"10", "20", "30", "40"}));
    EXPECT_TRUE(view->focusedFieldIsSet());
    EXPECT_EQ(p.db->humanKeyForTable("People"), "Age");
    EXPECT_TRUE(p.changed());

    // The same choice again changes nothing.
    p.markClean();
    view->focusedField();
    EXPECT_FALSE(p.changed());
}

TEST(FormDataView, FilterNarrowsTheRecordsAndReloadFollowsEdits)
{
    People p;
    auto view = p.open();
    KTDict query = view->queryView()->dictionary();
    query.list("Parameters").dictAt(0).addEntries(
        KTDict{{"Table", "People"}, {"Field", "Age"}, {"Datatype", "Number"}, {"Compare Op", "> greater than"},
               {"Operand", "15"}});
    view->queryView()->setDictionary(query);
    // Opening the filter applies Age > 15: of 10, 20, 30 and 40 the first drops out and three
    // records stay.
    view->toggleQueryView();
    EXPECT_EQ(view->recordBar()->count(), 3);
    EXPECT_TRUE(view->standardQuery().contains(" WHERE "));

    view->toggleQueryView();
    EXPECT_EQ(view->recordBar()->count(), 4);
    view->recordBar()->selectRow(0);

    // A changed label is read again; a record added elsewhere joins the list.
    p.db->executeQuery("UPDATE People SET Name = 'Anna' WHERE id = 1");
    view->reloadData();
    EXPECT_EQ(view->recordBar()->textAt(0), "Anna");
    EXPECT_EQ(view->shownRecord(), "1");
    p.addRows("People", "Name", {"Dee"});
    view->reloadData();
    EXPECT_EQ(view->recordBar()->count(), 5);
}

TEST(FormDataView, AddSelectsTheNewRecord)
{
    People p;
    auto view = p.open();
    p.markClean();
    // The table holds ids 1 to 4, so the new record gets 5 and stands last in the bar, on row 4
    // counted from zero.
    view->addButton();
    EXPECT_EQ(p.column("SELECT COUNT(*) FROM People"), QStringList({"5"}));
    EXPECT_EQ(view->shownRecord(), "5");
    EXPECT_EQ(view->recordBar()->selectedRow(), 4);
    EXPECT_TRUE(p.changed());

    // A top-level view links nothing: "insert" adds a record as well, without failing.
    view->insertButton();
    EXPECT_EQ(p.column("SELECT COUNT(*) FROM People"), QStringList({"6"}));
}

TEST(FormDataView, DeleteActsOnTheSelectedRecordAndCancelChangesNothing)
{
    People p;
    auto view = p.open();
    KTSettings::standard().setValue("DVPromptWhenDelete", true);
    view->recordBar()->selectRow(2);
    p.markClean();
    p.answer = "Don't Delete";
    view->deleteButton();
    EXPECT_EQ(p.sheets, QStringList({"Are you sure you want to delete this row?"}));
    EXPECT_EQ(p.column("SELECT COUNT(*) FROM People"), QStringList({"4"}));
    EXPECT_FALSE(p.changed());

    p.answer = "Delete";
    // Going to the last record and one back puts 3 into the number field, so that the field has a
    // number to lose when the record is deleted.
    view->gotoLastRow();
    view->gotoPreviousRow();  // row number "3"
    view->deleteButton();
    EXPECT_EQ(p.column("SELECT id FROM People ORDER BY id"), QStringList({"1", "2", "4"}));
    EXPECT_EQ(view->recordBar()->count(), 3);
    EXPECT_EQ(view->recordBar()->selectedRow(), -1);
    EXPECT_EQ(view->rowTextField()->text(), "");  // no number of a record that is gone
    EXPECT_TRUE(p.changed());

    // Without the question the selected record goes at once; no selection deletes nothing.
    KTSettings::standard().setValue("DVPromptWhenDelete", false);
    view->recordBar()->selectRow(0);
    view->deleteButton();
    // The first call removes record 1; the second finds nothing selected and must leave 2 and 4
    // alone. The count of sheets stays at the two asked before.
    view->deleteButton();
    EXPECT_EQ(p.column("SELECT id FROM People ORDER BY id"), QStringList({"2", "4"}));
    EXPECT_EQ(p.sheets.size(), 2);
}

TEST(FormDataView, FormWithoutContentTable)
{
    FormDataDocument d;
    // The form has a name and no content table, so the view has no records to list and no table to
    // add to: the bar stays closed, the form starts at x 0 and adding beeps.
    d.doc.forms().append(KTDict{{"Name", "Loose"}});
    DVFormDataController view("Loose", d.db.get(), &d.window);
    view.superviewDidChange(nullptr);
    EXPECT_EQ(view.recordBar()->count(), 0);
    EXPECT_FALSE(view.isRecordBarOpen());
    EXPECT_EQ(view.viewScroll()->x(), 0);
    view.validateButtons();
    for (QWidget* b : view.buttons())
        EXPECT_FALSE(b->isEnabled());
    view.addButton();
    EXPECT_EQ(d.beeps, 1);
}

TEST(FormDataView, RecordBarSlidesInAndOut)
{
    People p;
    auto view = p.open();
    view->view()->resize(700, 400);
    view->view()->show();
    const int w = DVFormDataController::RecordBarWidth;
    EXPECT_EQ(view->recordBar()->x(), 0);
    EXPECT_EQ(view->viewScroll()->x(), w);
    // The fixture turned animations off, so the end positions can be read right after the call.
    view->recordBarButton();
    EXPECT_FALSE(view->isRecordBarOpen());
    EXPECT_EQ(view->recordBar()->x(), -w);
    EXPECT_EQ(view->viewScroll()->geometry(), QRect(0, 0, 700, view->viewScroll()->height()));
    view->recordBarButton();
    EXPECT_TRUE(view->isRecordBarOpen());
    EXPECT_EQ(view->viewScroll()->x(), w - 2);
    EXPECT_EQ(view->focusedFieldPopUp()->x(), -1);
}

TEST(FormDataView, FilterKeepsTheRecordShownWhileItIsListed)
{
    People p;
    auto view = p.open();
    // Replaces the first condition by Age above the operand. With the filter open this narrows the
    // list at once, with no second call of toggleQueryView().
    auto filterAgeAbove = [&](const char* operand) {
        KTDict query = view->queryView()->dictionary();
        query.list("Parameters").dictAt(0).addEntries(
            KTDict{{"Table", "People"}, {"Field", "Age"}, {"Datatype", "Number"}, {"Compare Op", "> greater than"},
                   {"Operand", operand}});
        view->queryView()->setDictionary(query);
    };
    filterAgeAbove("15");
    view->toggleQueryView();  // ids 2, 3, 4: the filtered list opens on its first record
    EXPECT_EQ(view->shownRecord(), "2");
    // Row 1 of the records 2, 3 and 4 is record 3, whose age of 30 the cases below are laid
    // around.
    view->recordBar()->selectRow(1);
    EXPECT_EQ(view->shownRecord(), "3");

    const struct {
        const char* operand;
        const char* shown;
        int row;
    } cases[] = {
        {"25", "3", 0},  // still listed, now on the first row
        {"35", "4", 0},  // left out: the first record listed is shown
        {"99", "", -1},  // nothing listed, nothing shown
    };
    // The cases build on one another. Above 25 leaves records 3 and 4, so 3 moves from row 1 to
    // row 0; above 35 leaves only 4, which takes its place; above 99 leaves none and clears the
    // selection.
    for (const auto& c : cases) {
        filterAgeAbove(c.operand);
        EXPECT_EQ(view->shownRecord(), c.shown) << c.operand;
        EXPECT_EQ(view->recordBar()->selectedRow(), c.row) << c.operand;
    }
}

namespace {

// The bar reads its texts a page at a time; removing a row moves every later text up one,
// across pages read and pages not yet read, and for a bar of texts alone.
TEST(FormDataView, RecordBarRemovesRowsAcrossItsPages)
{
    const auto label = [](qint64 id) { return QStringLiteral("L%1").arg(id); };
    for (const int rows : {64, 130, 200}) {
        // The rows removed lie at both ends and on either side of the multiples of 64. For 64 rows
        // the positions 64 and 127 do not exist and are skipped.
        for (const int removed : {0, 63, 64, 127, rows - 1}) {
            if (removed >= rows)
                continue;
            for (const bool readAll : {false, true}) {
                FESourceList bar;
                std::vector<qint64> ids;
                // Ids start at 1000 so that an id taken for a row number shows up. With row 63 of
                // 130 removed, row 63 must then give id 1064 and the text L1064.
                for (int i = 0; i < rows; ++i)
                    ids.push_back(1000 + i);
                // The bar hands over the ids it wants and gets one text for each, in the same
                // order.
                bar.setRecords(ids, [&label](const std::vector<qint64>& wanted) {
                    QStringList texts;
                    for (qint64 id : wanted)
                        texts << label(id);
                    return texts;
                });
                // Some pages read before the removal: all of them, or only the first.
                for (int row = 0; row < (readAll ? rows : 1); ++row)
                    bar.textAt(row);
                // Removing comes before the remaining pages are read, so pages fetched afterwards
                // must be asked for with the shifted ids.
                bar.removeRowAt(removed);
                ids.erase(ids.begin() + removed);
                ASSERT_EQ(bar.count(), rows - 1);
                for (int row = 0; row < rows - 1; ++row) {
                    ASSERT_EQ(bar.idAt(row), ids[size_t(row)]) << rows << " " << removed << " " << row;
                    ASSERT_EQ(bar.textAt(row), label(ids[size_t(row)])) << rows << " " << removed << " " << row;
                }
            }
            FESourceList texts;
            QStringList all;
            for (int i = 0; i < rows; ++i)
                all << QStringLiteral("T%1").arg(i);
            texts.setObjects(all);
            texts.removeRowAt(removed);
            all.removeAt(removed);
            EXPECT_EQ(texts.objects(), all) << rows << " " << removed;
        }
    }
}

}  // namespace

// The form's controls are built as its tab opens and built again only when the form or its table's
// design has changed since: a form of thousands of controls was built twice as it opened and once
// more at every showing of its tab.
TEST(FormDataView, TheControlsAreBuiltAgainOnlyWhenTheFormOrItsTableChanged)
{
    People p;
    // The definition works on the document's own record, so the controls set below are found by
    // the view that is opened later.
    FormDefinition form(p.doc.forms().dictAt(0));
    QList<FormControlEntry> entries;
    for (const char* field : {"Name", "Age"}) {
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(QStringLiteral("NSTextField")));
        FormControlEntry e = FormControlEntry::make();
        e.setClassName(QStringLiteral("NSTextField"));
        // The size of the list before appending spaces the controls: y is 20 for Name and 60 for
        // Age.
        e.setFrame(QRectF(20, entries.size() * 40 + 20, 150, 22));
        e.setControlData(FDControlCoder::archiveControl(control.get()));
        ControlInfo info = ControlInfo::makeForNewControl();
        info.setText(ControlInfo::ValuePath, QString::fromLatin1(field));
        e.setInfo(info);
        entries << e;
    }
    form.setControls(entries);
    auto view = p.open();
    view->refresh();
    ASSERT_EQ(view->feview()->controls().size(), 2);
    const struct {
        const char* what;
        std::function<void()> change;
        bool builtAgain;
    } steps[] = {
        {"shown again", [] {}, false},
        {"a control moved", [&] { FormDefinition(p.doc.forms().dictAt(0)).controls().first().setFrame(QRectF(30, 20, 150, 22)); }, true},
        {"shown again after that", [] {}, false},
        {"a field of the table given a default", [&] {
             // Index 1 is the Name field, as addTable() puts id at index 0. The form itself is
             // untouched here, so only the table's design can cause the rebuilding.
             p.doc.tables().dictAt(0).list(QStringLiteral("Fields")).dictAt(1).set(QStringLiteral("Default"), QStringLiteral("Ann"));
         }, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // The pointer turns null when its control is deleted, which is how a rebuilding is told
        // from controls that were kept.
        const QPointer<FEControl> before = view->feview()->controls().first();
        s.change();
        view->superviewDidChange(nullptr);
        view->refresh();
        // No event loop runs here, so controls given to deleteLater() would live on and look as if
        // they had been kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(before.isNull(), s.builtAgain);
        EXPECT_EQ(view->feview()->controls().size(), 2);
        EXPECT_EQ(view->shownRecord(), QStringLiteral("1"));
    }
    // The move to x 30 has reached the control built anew, which stands 4 less at 26.
    EXPECT_EQ(view->feview()->controls().first()->frameExcludingLabel().x(), 30 - 4);
}
