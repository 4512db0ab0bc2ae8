#include "panels/tests/OverviewTestSupport.h"

#include "panels/DVInspector.h"
#include "panels/DVOverviewResizeController.h"
#include "panels/KTOverviewBGOverlay.h"
#include "platform/KTImage.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/testing/KTTestWait.h"
#include "security/DVLogin.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNGeometry.h"

#include <QTemporaryDir>
#include <QLabel>
#include <QToolButton>

namespace {

constexpr int kinds = 5;

QStringList namesOf(KTOverviewObjectView* list)
{
    QStringList names;
    for (int i = 0; i < list->numberOfRows(); ++i)
        names << list->objectAt(i).toString();
    return names;
}

void select(KTOverviewObjectView* list, int row) { list->selectRowIndexes({row}); }

}  // namespace

// The lists show the document's objects; each box grows or shrinks with its list and the list
// hangs 19 points below its box's top edge.
TEST_F(OverviewFixture, ListsAndBoxesFollowTheDocument)
{
    EXPECT_EQ(namesOf(overview->list(0)), QStringList({"Customers", "Orders", "Products"}));
    EXPECT_EQ(namesOf(overview->list(1)), QStringList({"Big orders", "Late payers"}));
    EXPECT_EQ(namesOf(overview->list(4)), QStringList({"Send reminders", "Clean up"}));
    for (int k = 0; k < kinds; ++k) {
        KTOverviewObjectView* list = overview->list(k);
        EXPECT_EQ(list->height(), list->numberOfRows() * 17) << k;
        EXPECT_EQ(list->y(), 19) << k;
        EXPECT_EQ(overview->box(k)->geometry(), overview->boxBackground(k)->geometry()) << k;
        EXPECT_EQ(overview->box(k)->y(), 98) << k;  // under the 99-point band
    }
    // Emptying the document: every list becomes 0 high, every box shrinks by the former height.
    QList<int> before;
    for (int k = 0; k < kinds; ++k)
        before << overview->box(k)->height() - overview->list(k)->height();
    for (KTList list : {doc->tables(), doc->queries(), doc->forms(), doc->reports(), doc->scripts()})
        list.clear();
    overview->refresh();
    for (int k = 0; k < kinds; ++k) {
        EXPECT_EQ(overview->list(k)->height(), 0) << k;
        // Snapping may take up to 4 points off and adds 1.
        EXPECT_LE(std::abs(overview->box(k)->height() - before[k]), 4) << k;
    }
    EXPECT_EQ(overview->docNameField()->text(), "Shop");
}

// Each button of each box asks the document for its operation on the selected name.
TEST_F(OverviewFixture, ButtonsCallTheDocumentOperations)
{
    struct Case {
        int kind;
        int button;  // 0 add, 1 remove, 2 edit, 3 design
        Qt::KeyboardModifiers held;
        const char* call;  // empty: nothing
    };
    const Case cases[] = {
        {0, 0, {}, "switchToTableDesignView()"},
        {0, 1, {}, "removeTableNamed(\"Products\")"},
        {0, 2, {}, "switchToTableEditView(\"Products\")"},
        {0, 3, {}, "switchToTableDesignView(\"Products\")"},
        {1, 0, {}, "switchToQueryView(\"\")"},
        {1, 1, {}, "removeQueryNamed(\"Late payers\")"},
        {1, 2, {}, "switchToQueryView(\"Late payers\")"},
        {1, 3, {}, "switchToQueryView(\"Late payers\")"},
        {1, 3, Qt::AltModifier, "switchToQueryViewInForm(\"Late payers\")"},
        {2, 0, {}, "switchToFormDesignView()"},
        {2, 1, {}, "removeFormNamed(\"Order entry\")"},
        {2, 2, {}, "switchToFormDataView(\"Order entry\")"},
        {2, 3, {}, "switchToFormDesignView(\"Order entry\")"},
        {3, 0, {}, "switchToReportView()"},
        {3, 1, {}, "removeReportNamed(\"Monthly sales\")"},
        {3, 2, {}, "switchToReportView(\"Monthly sales\")"},
        {3, 3, {}, ""},
        {4, 0, {}, "switchToScriptView()"},
        {4, 1, {}, "removeScriptNamed(\"Clean up\")"},
        {4, 2, {}, "switchToScriptRun(\"Clean up\")"},
        {4, 3, {}, "switchToScriptView(\"Clean up\")"},
    };
    using Handler = void (DVOverview::*)(QObject*);
    const Handler handlers[4] = {&DVOverview::addButton, &DVOverview::removeButton, &DVOverview::editButton,
                                 &DVOverview::designButton};
    for (const Case& c : cases) {
        overview->calls.clear();
        hold(c.held);
        KTOverviewObjectView* list = overview->list(c.kind);
        select(list, list->numberOfRows() - 1);
        (overview.get()->*handlers[c.button])(overview->button(c.kind, c.button));
        EXPECT_EQ(overview->calls.join(";"), QString(c.call)) << c.kind << "/" << c.button;
    }
    hold({});
    // Without a selected row remove, edit and design do nothing; a tag outside 0 to 4 neither.
    overview->calls.clear();
    for (int k = 0; k < kinds; ++k) {
        overview->list(k)->deselectAll();
        for (int b = 1; b < 4; ++b)
            (overview.get()->*handlers[b])(overview->button(k, b));
    }
    QObject stranger;
    stranger.setProperty("tag", 5);
    for (const Handler h : handlers)
        (overview.get()->*h)(&stranger);
    EXPECT_TRUE(overview->calls.isEmpty()) << overview->calls.join(";").toStdString();

    // The real button reaches the operation, and add refreshes the lists first.
    doc->forms().append(namedRecord("Invoice"));
    overview->button(2, 0)->click();
    EXPECT_EQ(overview->calls, QStringList({"switchToFormDesignView()"}));
    EXPECT_EQ(overview->rowsAtCall.value(2), 2);
}

// A double click opens the name; Alt switches edit and design, the other way round for scripts.
TEST_F(OverviewFixture, DoubleClickOpensTheClickedName)
{
    struct Case {
        int kind;
        Qt::KeyboardModifiers held;
        const char* call;
    };
    const Case cases[] = {
        {0, {}, "switchToTableEditView(\"Customers\")"},
        {0, Qt::AltModifier, "switchToTableDesignView(\"Customers\")"},
        {1, Qt::AltModifier, "switchToQueryViewInForm(\"Big orders\")"},
        {2, {}, "switchToFormDataView(\"Order entry\")"},
        {3, {}, "switchToReportView(\"Monthly sales\")"},
        {3, Qt::AltModifier, ""},
        {4, {}, "switchToScriptView(\"Send reminders\")"},
        {4, Qt::AltModifier, "switchToScriptRun(\"Send reminders\")"},
    };
    overview->view()->show();
    for (const Case& c : cases) {
        overview->calls.clear();
        hold(c.held);
        KTOverviewObjectView* list = overview->list(c.kind);
        doubleClick(list, QPoint(10, 8));
        EXPECT_EQ(list->selectedRow(), 0);
        EXPECT_EQ(overview->calls.join(";"), QString(c.call)) << c.kind;
    }
}

// After a login the refused sections' boxes disappear and the others take the first places.
TEST_F(OverviewFixture, LoginHidesRefusedSections)
{
    QList<int> slotX;
    for (int k = 0; k < kinds; ++k)
        slotX << overview->box(k)->x();
    overview->refused = {{"Queries", true}, {"Reports", true}};
    overview->userDidLogin();
    const bool shown[kinds] = {true, false, true, false, true};
    for (int k = 0; k < kinds; ++k) {
        EXPECT_EQ(!overview->box(k)->isHidden(), shown[k]) << k;
        EXPECT_EQ(!overview->boxBackground(k)->isHidden(), shown[k]) << k;
    }
    EXPECT_EQ(overview->box(0)->x(), slotX[0]);
    EXPECT_EQ(overview->box(2)->x(), slotX[1]);
    EXPECT_EQ(overview->box(4)->x(), slotX[2]);
    EXPECT_EQ(overview->boxBackground(4)->geometry(), overview->box(4)->geometry());
    // A later refresh keeps them there.
    overview->refresh();
    EXPECT_EQ(overview->box(2)->x(), slotX[1]);
    EXPECT_EQ(overview->box(4)->x(), slotX[2]);

    // Through the document: a user without section rights sees no box at all.
    RecordingOverview plain(doc.get(), doc->database(), &window, false);
    KTDict user = namedRecord("Clerk");
    doc->login(std::make_shared<DVLogin>(user));
    plain.userDidLogin();
    for (int k = 0; k < kinds; ++k)
        EXPECT_TRUE(plain.box(k)->isHidden()) << k;
}

// The style: the layout's own images stay in the perforated style; a style notice gives
// every button and image view the image of its style and recolours the text fields.
TEST_F(OverviewFixture, StyleNoticeRestylesButtonsAndText)
{
    QToolButton* add = overview->button(0, 0);
    EXPECT_EQ(DVOverview::imageName(add), "Overview Add");
    EXPECT_EQ(overview->docNameField()->palette().color(QPalette::WindowText), DVOverviewStyle::white(0.2));

    struct Case {
        const char* style;
        const char* image;
        double text;
    };
    const Case cases[] = {{"Dark", "Overview Add =Dark", 0.56},
                          {"Clouds", "Overview Add =Clouds", 0.192},
                          {"Perforated", "Overview Add", 0.192}};
    for (const Case& c : cases) {
        KTSettings::standard().setValue("DVOverviewStyle", c.style);
        KTNotificationCenter::defaultCenter().post("DVOverviewStyle_Update");
        for (int k = 0; k < kinds; ++k)
            for (int b = 0; b < 4; ++b) {
                QToolButton* button = overview->button(k, b);
                EXPECT_TRUE(DVOverview::imageName(button).endsWith(c.style == QString("Perforated") ? "" : c.style));
                EXPECT_FALSE(button->icon().isNull()) << DVOverview::imageName(button).toStdString();
            }
        EXPECT_EQ(DVOverview::imageName(add), c.image);
        EXPECT_EQ(overview->docNameField()->palette().color(QPalette::WindowText), DVOverviewStyle::white(c.text)) << c.style;
        auto* icon = overview->box(1)->findChild<QLabel*>("icon");
        EXPECT_FALSE(icon->pixmap().isNull()) << c.style;
    }

    // Made while the style is "Dark": restyled at once; the conservative heading is white.
    KTSettings::standard().setValue("DVOverviewStyle", "Dark");
    KTSettings::standard().setValue("DVUseConservativeOverviewStyle", true);
    RecordingOverview dark(doc.get(), doc->database(), &window, false);
    EXPECT_EQ(DVOverview::imageName(dark.button(3, 2)), "Overview Edit =Dark");
    EXPECT_EQ(dark.docNameField()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(dark.box(0)->findChild<QLabel*>("title")->palette().color(QPalette::WindowText), DVOverviewStyle::white(0.56));
}

TEST(OverviewHeading, DropsThePathExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Shop.kelto[*]", "Shop"}, {"Shop", "Shop"}, {"My.Shop.kelto", "My.Shop"}, {"Untitled 2[*]", "Untitled 2"}};
    for (const auto& [title, heading] : cases)
        EXPECT_EQ(DVOverview::headingForTitle(title), heading) << title;
}

// Selecting a name hands its record to the Inspector and clears the other lists; a click
// that hits no row empties the Inspector.
TEST_F(OverviewFixture, SelectionFeedsTheInspector)
{
    overview->view()->show();
    DVInspector* inspector = DVInspector::sharedInspector();
    inspector->selectNothing();
    click(overview->list(4), QPoint(10, 17 + 8));
    EXPECT_TRUE(inspector->object().isSame(doc->scripts().dictAt(1)));
    EXPECT_EQ(inspector->type(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(overview->list(k)->selectedRow(), -1) << k;

    click(overview->list(1), QPoint(10, 8));
    EXPECT_TRUE(inspector->object().isSame(doc->queries().dictAt(0)));
    EXPECT_EQ(inspector->type(), 1);
    EXPECT_EQ(overview->list(4)->selectedRow(), -1);

    // A table is not sent; a click below the rows clears the Inspector.
    click(overview->list(0), QPoint(10, 8));
    EXPECT_EQ(inspector->type(), 1);
    click(overview->list(1), QPoint(10, 17 + 8));
    EXPECT_TRUE(inspector->object().isSame(doc->queries().dictAt(1)));
    overview->list(1)->resize(overview->list(1)->width(), 60);
    click(overview->list(1), QPoint(10, 50));
    EXPECT_TRUE(inspector->object().isNull());
}

// The document opens the real Overview: its tab's view is the Overview's background, a login
// reaches it, and a save puts the new name into the heading a moment later.
TEST(OverviewInDocument, OpensAsTheFirstTabAndFollowsSaves)
{
    KTSettings::standard().setValue("Animations", false);
    DVOverview::registerWithTabs();
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    doc->tables().append(namedRecord("People"));
    doc->makeWindowControllers();
    DVDocumentWindow* window = doc->window();
    ASSERT_TRUE(window);
    window->show();
    QApplication::processEvents();
    auto* background = qobject_cast<KTOverviewBG*>(doc->tabView()->selectedTabViewItem()->view());
    ASSERT_TRUE(background);
    auto* overview = qobject_cast<DVOverview*>(background->overview());
    ASSERT_TRUE(overview);
    EXPECT_EQ(background->identifier(), "Overview");
    EXPECT_EQ(background->controller(), overview);
    EXPECT_EQ(overview->list(0)->numberOfRows(), 1);
    EXPECT_EQ(overview->docNameField()->text(), "Untitled");

    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(doc->saveToPath(dir.filePath("Garden.kelto"), "Kelto", KTDocumentBase::SaveAs, &error))
        << error.toStdString();
    EXPECT_TRUE(KTTestWait::until([&] { return overview->docNameField()->text() == "Garden"; }))
        << overview->docNameField()->text().toStdString();
    doc->close();
    DVTabControllerFactory::registerMaker("DVOverview", {});
}

TEST_F(OverviewFixture, AnimateBoxenTogglesAllFive)
{
    overview->view()->show();
    overview->animateBoxen();
    for (int k = 0; k < kinds; ++k)
        EXPECT_TRUE(overview->box(k)->isHidden()) << k;
    overview->animateBoxen();
    for (int k = 0; k < kinds; ++k)
        EXPECT_FALSE(overview->box(k)->isHidden()) << k;
}

// A kind with more names than the view has room for keeps its box, buttons included, inside
// the view; the list scrolls the rest.
TEST_F(OverviewFixture, LongListsKeepTheirBoxInsideTheView)
{
    for (int i = 0; i < 40; ++i)
        doc->tables().append(namedRecord(QString("Table %1").arg(i)));
    overview->refresh();
    QWidget* box = overview->box(0);
    EXPECT_LE(box->geometry().bottom(), 560 - 20 + 5);
    EXPECT_EQ(overview->list(0)->numberOfRows(), 43);
    EXPECT_LT(overview->list(0)->numberOfDrawnRows(), 43);
    EXPECT_LE(overview->button(0, 0)->geometry().bottom(), box->height());
    // A taller view gives the box more room.
    const int before = box->height();
    overview->view()->resize(745, 700);
    overview->refresh();
    EXPECT_GT(box->height(), before);
}

// However narrow the view (the window at its smallest beside a wide source list), a box's
// buttons never lie over each other and a title that does not fit ends in an ellipsis.
TEST_F(OverviewFixture, NarrowBoxesKeepButtonsApartAndElideTitles)
{
    overview->view()->show();
    for (int width : {745, 349}) {  // 349: the window at its smallest beside the widest source list
        overview->view()->resize(width, 400);
        overview->refresh();
        QApplication::processEvents();
        for (int k = 0; k < kinds; ++k) {
            QRect previous;
            for (int b = 0; b < 4; ++b) {
                const QRect button = overview->button(k, b)->geometry();
                EXPECT_GT(button.width(), 0) << width;
                if (b > 0)
                    EXPECT_LT(previous.right(), button.left()) << width << " box " << k << " button " << b;
                previous = button;
            }
            EXPECT_LE(previous.right(), overview->box(k)->width()) << width;
            auto* title = overview->box(k)->findChild<QLabel*>("title");
            ASSERT_TRUE(title);
            EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width()) << width;
            EXPECT_EQ(title->text() == DVOverview::kindName(k), title->toolTip().isEmpty()) << width;
        }
    }
}
