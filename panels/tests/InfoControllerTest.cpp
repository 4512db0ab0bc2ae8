/*
 * Drives the popover's controller through a PopoverFixture and judges it by three traces: the
 * calls logged in doc.calls, the number of beeps and whether the popover is still shown. The usual
 * path is to open a record under a heading, perform an operation by name and compare. An operation
 * carried out logs its call and closes the popover; one that cannot be carried out beeps and
 * leaves it open. The animation clock, screen override, form generator and printing hooks are
 * static, so the tests that set them put them back for the tests that follow.
 */
#include "InfoPopoverSupport.h"

#include "panels/info/KTInfoView.h"
#include "panels/info/KTInspectorView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "toolkit/animation/RNGeometry.h"

#include <QTextDocument>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Lists the menu's texts in order. A separator has an empty text, which is why the expected lists
// below hold "" before "Delete…".
QStringList titles(const KTInfoController& info)
{
    QStringList list;
    for (QAction* a : info.actionsMenu()->actions())
        list << a->text();
    return list;
}

TEST(KTInfoController, BuildsTheMenuOfTheHeadingsKindWhateverItsCase)
{
    // One fixture serves all the rows, so their order matters: "GROUPS" expects "Script" because
    // the "SCRIPTS" row ran just before it, and "USERS" expects what "GROUPS" left behind.
    PopoverFixture f;
    const struct {
        const char *type, *singular, *icon;
        QStringList entries;
    } kinds[] = {
        {"TABLES", "Table", "Tables med", {"Design…", "Edit Data…", "Form…", "", "Delete…"}},
        {"queries", "Query", "Queries med", {"Edit as Table…", "Edit as Form…", "", "Delete…"}},
        {"Forms", "Form", "Forms med", {"Design…", "Edit Data…", "", "Delete…"}},
        {"REPORTS", "Report", "Reports med", {"Edit…", "Print…", "", "Delete…"}},
        {"SCRIPTS", "Script", "Scripts med", {"Edit…", "Run", "", "Delete…"}},
        // A folder keeps the previous singular kind; a kind without a pattern changes nothing.
        {"GROUPS", "Script", "Groups med", {"Open in Tabs", "", "Delete…"}},
        {"USERS", "Script", "Groups med", {"Open in Tabs", "", "Delete…"}},
    };
    for (const auto& k : kinds) {
        f.info->setUpForType(k.type);
        EXPECT_EQ(f.info->singularType(), k.singular) << k.type;
        EXPECT_EQ(f.info->bigIconName(), k.icon) << k.type;
        EXPECT_FALSE(f.info->bigIcon().isNull()) << k.type;
        EXPECT_EQ(titles(*f.info), k.entries) << k.type;
    }
    // The folder entries have no operation behind them: choosing one does nothing harmful.
    f.info->performActionOnDelegate(f.info->actionsMenu()->actions().first()->data().toByteArray());
    // The menu is still the one from the "USERS" row, so the entry chosen above was "Open in
    // Tabs".
    EXPECT_TRUE(f.doc.calls.isEmpty());
}

TEST(KTInfoController, PlacesTheArrowTipAtTheRowsMiddleAndKeepsTwelvePointsFromTheBottom)
{
    // Desktop convention: origin bottom-left, y upwards.
    const auto mid = KTInfoController::placement(QRectF(200, 500, 180, 20), QSizeF(195, 160));
    // The left edge is one point past the row, 200 + 180 + 1 = 381. The row's middle is 510, so
    // the top is at 510 + 29 = 539 and the bottom at 539 - 160 = 379.
    EXPECT_EQ(mid.frame, QRectF(381, 379, 195, 160));  // top edge 29 above the row's middle (510)
    EXPECT_EQ(mid.start, QRectF(381, 509, 2, 2));      // a 2 x 2 at the arrow's tip

    const auto low = KTInfoController::placement(QRectF(200, 30, 180, 20), QSizeF(195, 160));
    // The row's middle is 40, which would put the bottom at 40 + 29 - 160 = -91; the frame is
    // lifted to 12 instead. The start rectangle still sits around 40, at 39.
    EXPECT_EQ(low.frame, QRectF(381, 12, 195, 160));
    EXPECT_EQ(low.start, QRectF(381, 39, 2, 2));  // worked out before the frame was lifted
}

TEST(KTInfoController, GrowsFromTheArrowTipWhenHiddenAndMovesWithoutItWhenShown)
{
    PopoverFixture f;
    // A fixed screen keeps the expected frames independent of the machine the test runs on.
    RNGeometry::setPrimaryScreenOverride([] { return QRect(0, 0, 1600, 1000); });
    // With the clock in manual mode time passes only through advance, so the first frame can be
    // checked before any movement.
    RNAnimationClock::setManual(true);
    // The growing is what is tested here, so animations are switched on explicitly.
    KTSettings::standard().setValue("Animations", true);
    const QPoint origin = f.list->mapToGlobal(QPoint(0, 0));

    f.open("TABLES", f.record(f.doc.tables(), "Customers"), QRectF(0, 40, 180, 20));
    const int ideal = qRound(f.info->view()->idealSize().height());
    // Row middle at origin.y + 50: the tip (29 below the top) points there.
    EXPECT_EQ(f.info->infoWindow()->geometry(), QRect(origin.x() + 181, origin.y() + 50 - 1, 2, 2));
    // Two seconds are enough for the popover to reach its final frame, which the next line checks
    // in full.
    RNAnimationClock::advance(2);
    EXPECT_EQ(f.info->infoWindow()->geometry(), QRect(origin.x() + 181, origin.y() + 50 - 29, 195, ideal));

    f.open("TABLES", f.record(f.doc.tables(), "Orders"), QRectF(0, 140, 180, 20));
    // The popover is already open, so it keeps its full size from the first moment and only its
    // position is animated.
    EXPECT_EQ(f.info->infoWindow()->geometry().size(), QSize(195, ideal));  // no 2 x 2 start
    RNAnimationClock::advance(2);
    // The second row's middle is 140 + 10 = 150 below the list's top, and the arrow tip lies 29
    // below the popover's top edge. Screen coordinates grow downward here, hence the subtraction.
    EXPECT_EQ(f.info->infoWindow()->geometry().topLeft(), QPoint(origin.x() + 181, origin.y() + 150 - 29));
    RNAnimationClock::setManual(false);
    RNGeometry::setPrimaryScreenOverride({});
}

TEST(KTInfoController, ActionsOpenTheObjectThroughTheDocumentAndClose)
{
    const struct {
        const char *heading, *name, *operation, *call;
    } cases[] = {
        {"TABLES", "Customers", "table_design", "switchToTableDesignView(Customers)"},
        {"TABLES", "Orders", "table_editdata", "switchToTableEditView(Orders)"},
        {"QUERIES", "Big orders", "query_edit", "switchToQueryView(Big orders)"},
        {"QUERIES", "Big orders", "query_editform", "switchToQueryViewInForm(Big orders)"},
        {"FORMS", "Customer card", "form_design", "switchToFormDesignView(Customer card)"},
        {"FORMS", "Order list", "form_editdata", "switchToFormDataView(Order list)"},
        {"REPORTS", "Monthly", "report_edit", "switchToReportView(Monthly)"},
        {"SCRIPTS", "Remind", "script_edit", "switchToScriptView(Remind)"},
        {"SCRIPTS", "Remind", "script_run", "switchToScriptRun(Remind)"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so that doc.calls holds nothing but this operation's call
        // and the comparison can be exact.
        PopoverFixture f;
        KTList list = f.doc.sourceListArrayForItemTypeName(c.heading);
        f.open(c.heading, f.record(list, c.name));
        // Without this the closing check further down would also pass for a popover that never
        // opened.
        ASSERT_TRUE(f.shown());
        f.info->performActionOnDelegate(c.operation);
        EXPECT_EQ(f.doc.calls, QStringList{c.call}) << c.operation;
        EXPECT_FALSE(f.shown()) << c.operation;
        EXPECT_EQ(f.beeps, 0) << c.operation;
    }
}

TEST(KTInfoController, AnObjectRenamedOrDeletedSinceOpeningBeepsAndStaysOpen)
{
    const struct {
        const char *heading, *operation;
    } cases[] = {{"TABLES", "table_design"}, {"TABLES", "table_editform"}, {"QUERIES", "query_delete"},
                 {"FORMS", "form_editdata"}, {"REPORTS", "report_print"}, {"SCRIPTS", "script_run"}};
    for (const auto& c : cases) {
        // Two ways of not finding the object: a name the document does not have, and a record with
        // no name at all. Each of the six operations is tried with both.
        for (const KTDict& record : {KTDict{{"Name", "Gone"}}, KTDict::make()}) {
            PopoverFixture f;
            f.open(c.heading, record);
            f.info->performActionOnDelegate(c.operation);
            // Exactly one beep, so a refusal reported twice would fail as well.
            EXPECT_EQ(f.beeps, 1) << c.operation;
            EXPECT_TRUE(f.shown()) << c.operation;
            EXPECT_TRUE(f.doc.calls.isEmpty()) << c.operation;
        }
    }
}

TEST(KTInfoController, DeleteAsksTheDocumentAndClosesEvenWhenRefused)
{
    for (const char* answer : {"Cancel", "Delete"}) {
        PopoverFixture f;
        // Answers the confirmation in the user's place by returning the title of the button to
        // press.
        KTModalAlert::setResponder([answer](const QString&, const QString&, const QStringList&) { return QString(answer); });
        f.open("QUERIES", f.record(f.doc.queries(), "Big orders"));
        f.info->performActionOnDelegate("query_delete");
        // Checked for both answers: unlike a refused operation, a cancelled deletion closes the
        // popover and does not beep.
        EXPECT_FALSE(f.shown());
        EXPECT_EQ(f.beeps, 0);
        const bool deleted = QString(answer) == "Delete";
        // The fixture holds one query, so the count tells whether it went. The document may count
        // as edited only when it did.
        EXPECT_EQ(f.doc.queries().count(), deleted ? 0 : 1) << answer;
        EXPECT_EQ(f.doc.isDocumentEdited(), deleted) << answer;
    }
}

TEST(KTInfoController, FormOfATableOpensTheFirstFormOverItElseAGeneratedOne)
{
    PopoverFixture f;
    // "Customers" is also the name of a form over another table: the form over the table wins.
    f.open("TABLES", f.record(f.doc.tables(), "Customers"));
    f.info->performActionOnDelegate("table_editform");
    // The call names the form "Customer card", not the table, which shows that the form was looked
    // up by the table it is over.
    EXPECT_EQ(f.doc.calls, QStringList{"switchToFormDataView(Customer card)"});
    EXPECT_FALSE(f.shown());

    // "Order list" is over "orders", not "Orders" (case counts); without a form designer
    // nothing can be generated.
    f.doc.calls.clear();
    f.open("TABLES", f.record(f.doc.tables(), "Orders"));
    f.info->performActionOnDelegate("table_editform");
    EXPECT_EQ(f.beeps, 1);
    EXPECT_TRUE(f.shown());
    EXPECT_TRUE(f.doc.calls.isEmpty());

    QStringList generated;
    // The generator reports success through its result. It accepts the fixture's window alone, so
    // a call with any other window would count as a failure and no form would open.
    DVTabControllerFactory::setFormGenerator([&](QWidget* window, const QString& table) {
        generated << table;
        return window == &f.window;
    });
    // The refusal above left the popover open on "Orders", so the operation can be repeated
    // without opening it again.
    f.info->performActionOnDelegate("table_editform");
    // Cleared as soon as it has been used: the generator refers to local variables of this test
    // and must not outlive them.
    DVTabControllerFactory::setFormGenerator({});
    EXPECT_EQ(generated, QStringList{"Orders"});
    // The generated form is opened under the table's own name.
    EXPECT_EQ(f.doc.calls, QStringList{"switchToFormDataView(Orders)"});
    EXPECT_FALSE(f.shown());
}

TEST(KTInfoController, PrintNeedsTextAContentTableOfTheDocumentAndAnEvaluatedText)
{
    {
        // Without the report evaluator the entry stands disabled and choosing it beeps.
        PopoverFixture f;
        // Text and content table are both filled in, so the missing evaluator is the one thing
        // left to disable the entry.
        f.doc.reports().dictAt(0).addEntries(KTDict{{"Attributed String", "Hello"}, {"Content Table", "Customers"}});
        f.open("REPORTS", f.doc.reports().dictAt(0));
        // Index 1 is "Print…", which follows "Edit…" in a report's menu.
        EXPECT_FALSE(f.info->actionsMenu()->actions().at(1)->isEnabled());
        f.info->performActionOnDelegate("report_print");
        EXPECT_EQ(f.beeps, 1);
        EXPECT_TRUE(f.shown());
    }
    // Each of the first four rows spoils one condition: no text, no content table, a table the
    // document lacks, an evaluation with empty output. The last row meets them all.
    const struct {
        const char *text, *table, *output;
        bool printed;
    } cases[] = {
        {"", "Customers", "out", false},
        {"Dear [Customers.Name]", "", "out", false},
        {"Dear [Customers.Name]", "Nowhere", "out", false},
        {"Dear [Customers.Name]", "Customers", "", false},
        {"Dear [Customers.Name]", "Customers", "Dear Ann", true},
    };
    for (const auto& c : cases) {
        PopoverFixture f;
        QStringList evaluated, printed;
        // The first hook evaluates the report's text against a table, the second receives the
        // finished output and prints it. Both note what they were given, joined with "|", so that
        // one string comparison covers all of it.
        KTInfoController::setReportPrinting(
            [&](const QVariant& text, const QString& table, QWidget* window) {
                evaluated << text.toString() + "|" + table;
                EXPECT_EQ(window, &f.window);
                auto output = std::make_unique<QTextDocument>();
                output->setPlainText(QString(c.output));
                return output;
            },
            [&](const KTDict& report, std::unique_ptr<QTextDocument> output, QWidget* window) {
                EXPECT_EQ(window, &f.window);
                printed << report.string("Name") + "|" + output->toPlainText();
            });
        KTDict report = f.doc.reports().dictAt(0);
        report.set("Attributed String", QString(c.text));
        report.set("Content Table", QString(c.table));
        f.open("REPORTS", report);
        // With the hooks in place the entry is enabled even for the rows that will fail; their
        // conditions are tested when it is chosen.
        EXPECT_TRUE(f.info->actionsMenu()->actions().at(1)->isEnabled());
        f.info->performActionOnDelegate("report_print");
        // Removed before the checks, as the hooks hold references to variables of this loop pass.
        KTInfoController::setReportPrinting({}, {});
        EXPECT_EQ(f.beeps, c.printed ? 0 : 1) << c.text << c.table << c.output;
        EXPECT_EQ(f.shown(), !c.printed);
        EXPECT_EQ(printed, c.printed ? QStringList{"Monthly|Dear Ann"} : QStringList());
        // The evaluator's input is compared for the printed case alone; for the others the test
        // leaves open whether the evaluator was asked.
        if (c.printed)
            EXPECT_EQ(evaluated, QStringList{"Dear [Customers.Name]|Customers"});
    }
}

TEST(KTInfoController, AddButtonOfAHeadingAsksTheDocumentForANewObjectOfItsKind)
{
    // Empty parentheses mean a call without an object name, which asks for a new object, in
    // contrast to calls such as switchToTableDesignView(Customers) above. An empty list means that
    // the heading offers nothing to add.
    const struct {
        const char* heading;
        QStringList calls;
    } cases[] = {
        {"TABLES", {"switchToTableDesignView()"}}, {"FORMS", {"switchToFormDesignView()"}},
        {"REPORTS", {"switchToReportView()"}},     {"SCRIPTS", {"switchToScriptView()"}},
        {"QUERIES", {}},  // adding queries from the list is not offered
        {"USERS", {}},
    };
    for (const auto& c : cases) {
        PopoverFixture f;
        f.info->addButton(c.heading, f.list);
        EXPECT_EQ(f.doc.calls, c.calls) << c.heading;
    }
    // A view outside any document window has no document to ask.
    PopoverFixture f;
    QWidget loose;
    f.info->addButton("TABLES", &loose);
    EXPECT_TRUE(f.doc.calls.isEmpty());
}

TEST(KTInfoController, ShowInspectorSwapsThePageInPlaceAndShowMenuSwapsBack)
{
    PopoverFixture f;
    f.open("FORMS", f.record(f.doc.forms(), "Customer card"));
    // Kept so that the way back can be compared with it: showMenu has to restore exactly this
    // frame, although the inspector page has another size.
    const QRect menuFrame = f.info->infoWindow()->geometry();
    f.info->showInspector();
    EXPECT_EQ(f.info->infoWindow()->contentView(), f.info->inspectorView());
    EXPECT_TRUE(f.shown());
    EXPECT_EQ(f.info->inspectorView()->title(), "Customer card");
    const QRect inspectorFrame = f.info->infoWindow()->geometry();
    EXPECT_EQ(inspectorFrame.topLeft(), menuFrame.topLeft());  // the arrow still points at the row
    // The window takes the width of the inspector page, 297, and its ideal height rounded to whole
    // pixels.
    EXPECT_EQ(inspectorFrame.size(), QSize(297, qRound(f.info->inspectorView()->idealHeight())));

    f.info->showMenu();
    EXPECT_EQ(f.info->infoWindow()->contentView(), f.info->view());
    EXPECT_EQ(f.info->infoWindow()->geometry(), menuFrame);

    f.info->setShown(false);
    EXPECT_FALSE(f.shown());
}

TEST(KTInfoController, PopoverHidesWhenTheUserTurnsElsewhereOrPressesEscape)
{
    PopoverFixture f;
    // Keeps the fading or moving of the popover under the test's control; time passes only in the
    // advance below.
    RNAnimationClock::setManual(true);
    const std::function<void()> ways[] = {
        [&] {
            // Sent to the list, which lies outside the popover, and so stands for the user turning
            // to the main window.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), f.list->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.list, &press);
        },
        [&] {
            // Goes to the popover's own window, where the key is handled.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(f.info->infoWindow(), &escape);
        },
    };
    for (const auto& away : ways) {
        // Opened anew on each pass, because the previous way of leaving has hidden it.
        f.open("FORMS", f.record(f.doc.forms(), "Customer card"));
        ASSERT_TRUE(f.shown());
        // A press inside the popover keeps it.
        QMouseEvent inside(QEvent::MouseButtonPress, QPointF(100, 20), f.info->view()->mapToGlobal(QPointF(100, 20)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.info->view(), &inside);
        // Gives a hiding wrongly started by the inside press time to finish, so that the next
        // check would notice it.
        RNAnimationClock::advance(1);
        EXPECT_TRUE(f.shown());
        away();
        EXPECT_FALSE(f.shown());
    }
    // Neither the presses nor the key may have set off an operation on the form.
    EXPECT_TRUE(f.doc.calls.isEmpty());
    RNAnimationClock::setManual(false);
}

}  // namespace
