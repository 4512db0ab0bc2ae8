// The form designer tab: the name panel, committing, renames, deleting and the toolbar.

#include "FormDataTestSupport.h"
#include "forms/ControlInfo.h"
#include "forms/FormControlEntry.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDControlKit.h"
#include "forms/inspector/DVDualSelectorField.h"
#include "forms/inspector/DVOptionsDataPane.h"
#include "forms/inspector/FDOptionsActionPane.h"
#include "forms/inspector/FDOptionsCanvasPane.h"
#include "forms/inspector/FDOptionsSizePane.h"
#include "forms/inspector/FDOptionsView.h"
#include "platform/KTModalAlert.h"
#include "platform/KTToolbarItem.h"
#include "shell/window/DVAttributesView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test starts from a form People over the table People and a table called None, which shares
// its name with the pop-up's item for no table. The document counts as unchanged when a test
// begins, and alerts are answered without a dialog.
class FormDesignControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.addTable("People", {"Name:Text"});  // also a form "People" over it
        d.addTable("None", {"Title:Text"}, false);
        // The reply is the current answer where the alert offers that button, else its first
        // button, so an alert that merely informs is closed too.
        KTModalAlert::setResponder([this](const QString&, const QString& message, const QStringList& buttons) {
            alerts << message;
            return buttons.contains(answer) ? answer : buttons.first();
        });
        // Last, since the tables and the form just added must not count as a test's own changes.
        d.markClean();
    }
    void TearDown() override { KTModalAlert::setResponder({}); }

    std::unique_ptr<DVFormDesignController> open(const QString& name)
    {
        // An empty name opens a form not yet in the document; the tests use that for new forms.
        auto c = std::make_unique<DVFormDesignController>(name, d.db.get(), &d.window, &d.doc);
        c->setUpSubviews();
        return c;
    }
    QStringList formNames() const
    {
        QStringList names;
        for (const KTDict& f : d.doc.forms().dicts())
            names << f.string("Name");
        return names;
    }
    KTDict form(const QString& name) const
    {
        for (const KTDict& f : d.doc.forms().dicts())
            if (f.string("Name") == name)
                return f;
        return KTDict();
    }
    // Fills in the panel without confirming it; closeAskForName() does that. A table the pop-up
    // does not list leaves it without a choice, as findText() then gives -1.
    void name(DVFormDesignController& c, const QString& text, const QString& table)
    {
        c.nameField()->setText(text);
        c.tablePopUp()->setCurrentIndex(c.tablePopUp()->findText(table));
    }
    bool enabled(DVFormDesignController& c, const QString& identifier)
    {
        std::unique_ptr<KTToolbarItem> item(c.toolbarItemForItemIdentifier(nullptr, identifier, true));
        return item->isEnabled();
    }

    FormDataDocument d;
    QStringList alerts;
    QString answer = QStringLiteral("Delete");
};

TEST_F(FormDesignControllerTest, NamingANewFormAppendsItOnceWithItsTableAndCreator)
{
    auto c = open(QString());
    EXPECT_TRUE(c->isFirstTime());
    c->openAskForName();
    EXPECT_TRUE(c->isNamePanelOpen());
    // The view is not on screen in this test, where isVisible() would be false for every widget;
    // isVisibleTo() asks only about the box and what lies between it and the view.
    EXPECT_TRUE(c->generateBox()->isVisibleTo(c->view()));
    EXPECT_FALSE(enabled(*c, "Arrange"));
    EXPECT_FALSE(enabled(*c, "Rename"));

    struct Case { const char* typed; bool closes; };
    for (const Case& k : {Case{"", false}, Case{"  ", false}, Case{"People", false}}) {
        // Read again for each name, because every refusal adds one beep: for no text, for blanks
        // alone and for the name of a form that exists.
        const int beeps = d.beeps;
        name(*c, QString::fromLatin1(k.typed), "People");
        EXPECT_EQ(c->closeAskForName(), k.closes) << k.typed;
        EXPECT_EQ(d.beeps, beeps + 1) << k.typed;
        EXPECT_TRUE(c->isNamePanelOpen());
    }
    c->generateBox()->setChecked(false);
    name(*c, "Contacts", "People");
    ASSERT_TRUE(c->closeAskForName());
    EXPECT_FALSE(c->isNamePanelOpen());
    EXPECT_FALSE(c->isFirstTime());
    EXPECT_EQ(formNames(), (QStringList{"People", "Contacts"}));
    const KTDict record = form("Contacts");
    EXPECT_EQ(record.string("Content Table"), QStringLiteral("People"));
    EXPECT_TRUE(record.value("Meta: Date Created").isValid());
    EXPECT_TRUE(record.contains("Meta: Creator"));
    EXPECT_TRUE(d.changed());
    EXPECT_TRUE(c->hasValidContentTable());
    EXPECT_TRUE(enabled(*c, "Rename"));
}

TEST_F(FormDesignControllerTest, TheNamePanelGeneratesTheTablesControlsWhenAsked)
{
    d.addTable("Log", {"Note:Text", "Day:Date", "Done:Yes/No"}, false);
    struct Case { bool generate; const char* table; int controls; };
    int n = 0;
    // The table Log has three fields besides id, and id gets no control. The choice None in the
    // pop-up is its first item, so the third case has no table to generate from, although a table
    // of that name has a Title field.
    for (const Case& k : {Case{true, "Log", 3}, Case{false, "Log", 0}, Case{true, "None", 0}}) {
        auto c = open(QString());
        c->openAskForName();
        EXPECT_TRUE(c->generateBox()->isChecked());  // on for a new form
        c->generateBox()->setChecked(k.generate);
        // A name in use is refused, so each pass needs one of its own.
        name(*c, QStringLiteral("Form %1").arg(++n), k.table);
        ASSERT_TRUE(c->closeAskForName());
        const KTDict record = form(QStringLiteral("Form %1").arg(n));
        EXPECT_EQ(record.list("Controls").count(), k.controls) << n;
        EXPECT_EQ(c->canvas()->controls().size(), k.controls) << n;
        if (k.controls == 0)
            continue;
        QStringList paths;
        for (FDControl* control : c->canvas()->controls())
            paths << control->info().string("Value Path");
        EXPECT_EQ(paths, (QStringList{"Note", "Day", "Done"}));
        // The canvas reaches 20 points beyond the widest control.
        int right = 0;
        // QRect::right() is x plus width less 1, so 1 is added to get the edge: a control at x 100
        // with width 150 has right() 249 and edge 250, which asks for a canvas of 270.
        for (FDControl* control : c->canvas()->controls())
            right = std::max(right, control->geometry().right() + 1);
        EXPECT_EQ(c->canvas()->width(), right + 20);
    }
}

TEST_F(FormDesignControllerTest, NoneMeansNoTableEvenBesideATableCalledNone)
{
    auto c = open(QString());
    c->openAskForName();
    EXPECT_EQ(c->tablePopUp()->itemText(0), QStringLiteral("None"));
    // Both indexes are 0, as findText() returns the first match and the item for no table stands
    // before the tables.
    for (int index : {0, c->tablePopUp()->findText("None", Qt::MatchExactly) /* first match: the item */}) {
        c->tablePopUp()->setCurrentIndex(index);
        EXPECT_EQ(c->tablePopUp()->currentIndex(), 0);
    }
    name(*c, "Loose", "None");
    ASSERT_TRUE(c->closeAskForName());
    EXPECT_FALSE(form("Loose").contains("Content Table"));
    EXPECT_FALSE(c->hasValidContentTable());
}

TEST_F(FormDesignControllerTest, AFormLeftUnnamedIsCommittedOnceAsUntitledOnlyWithAControl)
{
    // Takes the first untitled name, so the form committed below must come out as untitled 2.
    d.doc.forms().append(KTDict{{"Name", "untitled 1"}});
    auto c = open(QString());
    // Neither named nor given a control: nothing is made.
    c->cleanUp();
    EXPECT_EQ(formNames(), (QStringList{"People", "untitled 1"}));
    EXPECT_FALSE(d.changed());
    c->canvas()->addControl(
        FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 40, 20)), c->canvas(), false));
    // The first call commits the form; the second must find it already in the document instead of
    // adding untitled 3.
    c->cleanUp();
    c->cleanUp();
    EXPECT_EQ(formNames(), (QStringList{"People", "untitled 1", "untitled 2"}));
    // A form committed this way carries no creator, unlike one named in the panel.
    EXPECT_FALSE(form("untitled 2").contains("Meta: Creator"));
    // Naming it afterwards renames that very record.
    c->openAskForName();
    // The record keeps its third place in the list, which shows that it was renamed and not added
    // again.
    name(*c, "Later", "People");
    ASSERT_TRUE(c->closeAskForName());
    EXPECT_EQ(formNames(), (QStringList{"People", "untitled 1", "Later"}));
}

TEST_F(FormDesignControllerTest, CommitMarksTheDocumentChangedOnlyWhenSomethingChanged)
{
    auto c = open("People");
    EXPECT_EQ(c->canvas()->contentTable(), QStringLiteral("People"));
    // The canvas fills in its settings when it writes the form: that alone is no change.
    c->cleanUp();
    c->cleanUp();
    EXPECT_FALSE(d.changed());
    c->refresh();
    c->cleanUp();
    EXPECT_FALSE(d.changed());
    EXPECT_EQ(formNames(), QStringList{"People"});
    // A setting that differs from the stored one does mark the document, and the form is still
    // written over its own record, so the list keeps one name.
    c->canvas()->setMinorLineSpacing(14);
    c->cleanUp();
    EXPECT_TRUE(d.changed());
    EXPECT_EQ(formNames(), QStringList{"People"});
}

TEST_F(FormDesignControllerTest, RenameThroughThePanelAndRenameNotices)
{
    d.doc.forms().append(KTDict{{"Name", "Other"}});
    auto c = open("People");
    c->openAskForName();
    EXPECT_FALSE(c->generateBox()->isVisibleTo(c->view()));
    EXPECT_EQ(c->nameField()->text(), QStringLiteral("People"));
    // Another form holds this name, so the panel refuses it; keeping the form's own name is no
    // clash.
    name(*c, "Other", "People");
    EXPECT_FALSE(c->closeAskForName());
    name(*c, "People", "People");  // its own name: fine
    EXPECT_TRUE(c->closeAskForName());
    c->openAskForName();
    name(*c, "Persons", "People");
    ASSERT_TRUE(c->closeAskForName());
    EXPECT_EQ(formNames(), (QStringList{"Persons", "Other"}));

    // Only the notice is sent here; the test does not rename the table itself. The controller must
    // follow on its canvas and write the form without waiting for cleanUp().
    c->itemDidRename("Tables", "People", "Folk");
    EXPECT_EQ(c->canvas()->contentTable(), QStringLiteral("Folk"));
    EXPECT_EQ(form("Persons").string("Content Table"), QStringLiteral("Folk"));  // committed at once
    c->itemDidRename("Forms", "Persons", "Friends");
    EXPECT_EQ(c->canvas()->name(), QStringLiteral("Friends"));
    c->itemDidRename("Forms", "Other", "Else");
    EXPECT_EQ(c->canvas()->name(), QStringLiteral("Friends"));
}

TEST_F(FormDesignControllerTest, DeletingAsksAndSaysWhenTheFormStays)
{
    auto c = open("People");
    answer = QStringLiteral("Cancel");
    c->deleteMe();
    EXPECT_EQ(alerts.last(), QStringLiteral("Form not deleted"));
    EXPECT_EQ(formNames(), QStringList{"People"});

    answer = QStringLiteral("Delete");
    // Cleared because the message of the cancelled attempt would still be in the list.
    alerts.clear();
    c->deleteMe();
    EXPECT_TRUE(formNames().isEmpty());
    EXPECT_FALSE(alerts.contains("Form not deleted"));
    c->cleanUp();  // closing after the delete commits nothing
    EXPECT_TRUE(formNames().isEmpty());
}

TEST_F(FormDesignControllerTest, AFormRemovedElsewhereIsNotCommittedBack)
{
    auto c = open("People");
    // An uncommitted change gives cleanUp() something to write, so the empty list below proves
    // that the notice holds it back.
    c->canvas()->setMinorLineSpacing(14);
    ASSERT_TRUE(d.doc.removeFormNamed("People"));
    c->itemDidDelete("Form", "People");  // the document tells the tabs it shows
    c->cleanUp();
    EXPECT_TRUE(formNames().isEmpty());
}

TEST_F(FormDesignControllerTest, ToolbarFollowsTheSelection)
{
    auto c = open("People");
    EXPECT_FALSE(enabled(*c, "Arrange"));
    EXPECT_FALSE(enabled(*c, "Lock/Unlock"));
    EXPECT_FALSE(enabled(*c, "Actions/Outlets"));
    EXPECT_TRUE(enabled(*c, "Delete"));
    FDControl* control = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 40, 20)), c->canvas(), false);
    c->canvas()->addControl(control);
    c->canvas()->selectControls({control});
    EXPECT_TRUE(enabled(*c, "Arrange"));
    std::unique_ptr<KTToolbarItem> action(c->toolbarItemForItemIdentifier(nullptr, "Actions/Outlets", true));
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->label(), QStringLiteral("Add Action"));
    // info() gives access to the control's own entries, so this value is what the validation sees;
    // with a script named, the label turns from Add to Edit.
    control->info().set("Control Action Script", "People");
    c->validateToolbarItem(action.get());
    EXPECT_EQ(action->label(), QStringLiteral("Edit Action"));
}

TEST_F(FormDesignControllerTest, TheInspectorPanesServeTheCanvasOfTheForm)
{
    d.doc.scripts().append(KTDict{{"Name", "Helpers"}, {"Code String", ""}});
    auto c = open("People");
    FDCanvas* canvas = c->canvas();
    auto* inspector = qobject_cast<FDOptionsView*>(c->inspector());
    ASSERT_TRUE(inspector);
    for (const QString& title : FDOptionsView::titles())
        EXPECT_TRUE(inspector->pane(title)) << title.toStdString();

    // A cast gives null where the canvas has no such pane or one of another type, and the ASSERT
    // below stops the test before any of them is used.
    auto* size = dynamic_cast<FDOptionsSizePane*>(canvas->sizePane());
    auto* data = dynamic_cast<DVOptionsDataPane*>(canvas->dataPane());
    auto* action = dynamic_cast<FDOptionsActionPane*>(canvas->actionPane());
    auto* canvasPane = dynamic_cast<FDOptionsCanvasPane*>(canvas->canvasPane());
    ASSERT_TRUE(size && data && action && canvasPane && canvas->attributesPane());
    EXPECT_TRUE(inspector->isAncestorOf(size) && inspector->isAncestorOf(data) && inspector->isAncestorOf(action));

    // The data pane lists the content table's fields, the action pane the document's scripts.
    EXPECT_GE(data->field(DVOptionsDataPane::Value)->popUpButton()->findText("Name"), 0);
    EXPECT_GE(action->scriptPopUp()->findText("Helpers"), 0);
    EXPECT_EQ(canvasPane->widthField()->text().toInt(), canvas->width());

    FDControl* control = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 40, 20)), canvas, false);
    control->setFrameExcludingLabel(QRect(30, 40, 100, 22));
    canvas->addControl(control);
    canvas->selectControls({control});
    // The pane shows the rectangle from shownRect(), not the raw frame set above, so the expected
    // number is taken from there.
    EXPECT_EQ(size->field(FDOptionsSizePane::Left)->text(), QString::number(FDOptionsSizePane::shownRect(control).x()));
    // Setting the text alone does not stand for a choice; dualSelector() is called as the field
    // would call it, and that writes the value path into the selected control.
    data->field(DVOptionsDataPane::Value)->setStringValue("Name");
    data->dualSelector(data->field(DVOptionsDataPane::Value));
    EXPECT_EQ(control->info().string("Value Path"), QStringLiteral("Name"));
}

}

// The document hangs the controller on its tab's view; replacing or closing the tab deletes the
// view, which takes the controller along without the controller deleting the view a second time.
TEST_F(FormDesignControllerTest, ClosingTheTabsViewTakesTheControllerAlong)
{
    // The unique_ptr gives up the controller, because from setParent() on the view deletes it as
    // its child; two owners would delete it twice.
    DVFormDesignController* c = open(QStringLiteral("People")).release();
    QPointer<DVFormDesignController> guard(c);
    QWidget* view = c->view();
    c->setParent(view);
    delete view;
    EXPECT_FALSE(guard);
}

TEST_F(FormDesignControllerTest, TheCanvasMenuAlignsArrangesAndTogglesTheGrid)
{
    auto c = open("People");
    FDCanvas* canvas = c->canvas();
    auto action = [](QMenu* menu, const QString& title) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == title)
                return a;
        return nullptr;
    };
    std::unique_ptr<QMenu> menu(c->makeCanvasMenu());
    EXPECT_FALSE(action(menu.get(), "Align Left Edges")->isEnabled());
    EXPECT_TRUE(action(menu.get(), "Paste")->isEnabled());

    QList<FDControl*> placed;
    // The left edges differ, 40 and 100, so aligning has to move the second control to 40. The
    // first stands there already.
    for (const QRect& r : {QRect(40, 10, 80, 22), QRect(100, 50, 60, 22)}) {
        FDControl* control = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 40, 20)), canvas, false);
        control->setFrameExcludingLabel(r);
        canvas->addControl(control);
        placed << control;
    }
    canvas->selectControls(placed);
    menu.reset(c->makeCanvasMenu());
    ASSERT_TRUE(action(menu.get(), "Align Left Edges")->isEnabled());
    action(menu.get(), "Align Left Edges")->trigger();
    EXPECT_EQ(placed[1]->frameExcludingLabel().x(), 40);

    const bool grid = canvas->showGrid(), snap = canvas->snapToGrid();
    EXPECT_EQ(action(menu.get(), "Show Grid")->isChecked(), grid);
    action(menu.get(), "Show Grid")->trigger();
    EXPECT_EQ(canvas->showGrid(), !grid);
    // Nothing snaps to the grid: the item stands dimmed and unticked, as in the Arrange menu.
    QAction* snapItem = action(menu.get(), "Snap to Grid");
    EXPECT_FALSE(snapItem->isEnabled());
    EXPECT_FALSE(snapItem->isChecked());
    // QAction ignores trigger() while disabled, so the canvas setting must be as before.
    snapItem->trigger();
    EXPECT_EQ(canvas->snapToGrid(), snap);
}

// A stored form's controls are named as they are read in, one after another: a control without a
// script name takes its label's unless a control before it has that name, and one without either
// stays without. So they were when every control asked every control before it, which held the
// window seconds over a form of thousands.
TEST_F(FormDesignControllerTest, StoredControlsAreNamedInTheirOrderAsTheyAreReadIn)
{
    // In order: Name comes from the label without its colon; the second Name: finds it taken and
    // stays unnamed; Total has a name of its own; the next Total: finds that taken; no label and
    // no name gives nothing; Age is free.
    const struct {
        const char* label;
        const char* name;
        const char* named;
    } stored[] = {
        {"Name:", "", "Name"}, {"Name:", "", ""}, {"Total:", "Total", "Total"}, {"Total:", "", ""}, {"", "", ""}, {"Age:", "", "Age"},
    };
    QList<FormControlEntry> entries;
    for (const auto& s : stored) {
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(QStringLiteral("NSTextField")));
        FormControlEntry e = FormControlEntry::make();
        e.setClassName(QStringLiteral("NSTextField"));
        e.setFrame(QRectF(100, entries.size() * 40 + 20, 150, 22));
        e.setControlData(FDControlCoder::archiveControl(control.get()));
        ControlInfo info = ControlInfo::make();
        // An empty label or name is left out of the info instead of being stored empty, as in a
        // form that never had one.
        if (*s.label)
            info.setText(ControlInfo::LabelText, QString::fromLatin1(s.label));
        if (*s.name)
            info.setText(ControlInfo::ScriptBridgeName, QString::fromLatin1(s.name));
        e.setInfo(info);
        entries << e;
    }
    FormDefinition form = FormDefinition::make();
    form.setName(QStringLiteral("Stored"));
    form.setContentTable(QStringLiteral("People"));
    form.setControls(entries);
    // The record must be in the document before opening, since the controller looks the form up by
    // name.
    d.doc.forms().append(form.record());
    auto c = open(QStringLiteral("Stored"));
    const QList<FDControl*> placed = c->canvas()->controls();
    // Stops here on a wrong count, so that the index below cannot run past the table.
    ASSERT_EQ(placed.size(), int(std::size(stored)));
    for (int i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i]->info().string(ControlInfo::ScriptBridgeName), QString::fromLatin1(stored[i].named)) << i;
    // A control placed afterwards is named as ever.
    FDControl* added = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 52, 20), QString()), c->canvas());
    // Unlike the stored controls, which may stay unnamed, one placed by hand must have a name.
    c->canvas()->addControl(added);
    EXPECT_FALSE(added->info().string(ControlInfo::ScriptBridgeName).isEmpty());
}
