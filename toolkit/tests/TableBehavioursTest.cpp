/*
 * Exercises table highlighting, the editable table's ways of adding and removing rows, the image
 * view and the colour wells by sending them input and reading back pixels or state. Highlight
 * colours are checked first as values, then painted on an image, then through an ordinary table
 * view. For the editable table, a Recorder acts as data source and counts the requests, so the
 * model keeps its rows and a test sees just what was asked for. The colour wells share one panel,
 * so activating one well affects the other and the panel has to be left tidy.
 */
#include "toolkit/controls/AllBlue.h"
#include "toolkit/controls/KTColorWell.h"
#include "toolkit/controls/RNAlphaColorWell.h"
#include "toolkit/controls/RNEasyTableView.h"
#include "toolkit/controls/RNNSImageView.h"
#include "toolkit/tests/ControlsTestSupport.h"
#include "platform/testing/KTTestWait.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace ControlsTestSupport;
using AllBlue::ControlTint;

namespace {

// The casts match QColor::fromRgbF, which takes float in Qt 6, and keep narrowing conversions out
// of the tables below.
QColor rgbF(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// Compares the 8-bit red, green and blue values and ignores alpha. A tolerance of 0 asks for equal
// channels, which still lets 0.122 match as 31 of 255.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST(AllBlue, GradientAndLineFollowTintAndFocus)
{
    struct Case {
        bool focused;
        ControlTint tint;
        bool hasGradient;
        QColor beginning, ending, line;
    };
    // With focus the tint picks the colours, and Other has no gradient at all. Without focus the
    // tint does not matter: Blue and Other give the same greys.
    const Case cases[] = {
        {true, ControlTint::Blue, true, rgbF(0.122, 0.361, 0.812), rgbF(0.333, 0.584, 0.894), rgbF(0.239, 0.482, 0.855)},
        {true, ControlTint::Graphite, true, rgbF(0.255, 0.290, 0.384), rgbF(0.337, 0.384, 0.490),
         rgbF(0.302, 0.337, 0.439)},
        {true, ControlTint::Other, false, {}, {}, {}},
        {false, ControlTint::Blue, true, rgbF(0.541, 0.541, 0.541), rgbF(0.706, 0.706, 0.706), rgbF(0.592, 0.592, 0.592)},
        {false, ControlTint::Other, true, rgbF(0.541, 0.541, 0.541), rgbF(0.706, 0.706, 0.706), rgbF(0.592, 0.592, 0.592)},
    };
    for (const Case& c : cases) {
        const auto gradient = AllBlue::highlightGrad(c.focused, c.tint);
        // Stops the test on a mismatch, because the lines below dereference the optional.
        ASSERT_EQ(gradient.has_value(), c.hasGradient);
        if (!c.hasGradient)
            continue;
        EXPECT_TRUE(near(gradient->beginning, c.beginning, 0));
        EXPECT_TRUE(near(gradient->ending, c.ending, 0));
        EXPECT_TRUE(near(AllBlue::lineColor(c.focused, c.tint), c.line, 0));
    }
}

TEST(AllBlue, RowHighlightHasALineOnTopExceptOnTheFirstRow)
{
    for (const int row : {0, 3}) {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        AllBlue::highlightRow(p, QRectF(0, 0, 40, 20), row, true, ControlTint::Blue);
        p.end();
        // The topmost pixel row is where the separating line goes. Row 0 has none, so there the
        // gradient itself must show.
        const QColor top = image.pixelColor(5, 0);
        if (row == 0)
            EXPECT_FALSE(near(top, rgbF(0.239, 0.482, 0.855))) << "no line on row 0";
        else
            EXPECT_TRUE(near(top, rgbF(0.239, 0.482, 0.855)));
        // Lighter at the top, the beginning colour at the bottom.
        EXPECT_TRUE(near(image.pixelColor(5, 19), rgbF(0.122, 0.361, 0.812), 8));
        // Pixel row 2 is below the line, so gradient is compared with gradient: blue runs from
        // about 228 (0.894) near the top to about 207 (0.812) at the bottom.
        EXPECT_GT(image.pixelColor(5, 2).blue(), image.pixelColor(5, 18).blue());
    }
}

TEST(AllBlue, InstalledStyleDrawsSelectedRowsOfAnyView)
{
    // The view below gets no style of its own, so the highlight it shows comes from this call.
    AllBlue::install();
    QStandardItemModel model(3, 1);
    QTableView view;
    view.setModel(&model);
    view.resize(120, 100);
    view.selectRow(1);
    view.clearFocus();  // not the focus: grey
    const QImage image = render(view.viewport());
    const QRect rowRect = view.visualRect(model.index(1, 0));
    // The middle of the grey gradient is about (0.541 + 0.706) / 2 = 0.62; the tolerance allows
    // for where the centre pixel falls.
    EXPECT_TRUE(near(image.pixelColor(rowRect.center()), rgbF(0.62, 0.62, 0.62), 14));
    EXPECT_TRUE(near(image.pixelColor(rowRect.left() + 3, rowRect.top()), rgbF(0.592, 0.592, 0.592), 3));

    // The focus of the active window: the blue gradient and line.
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    QCoreApplication::processEvents();
    // Blue needs both an active window and the focus. Where the platform grants neither, the grey
    // half above has still been checked.
    if (!view.isActiveWindow() || !view.hasFocus())
        GTEST_SKIP() << "this platform does not activate windows";
    const QImage focused = render(view.viewport());
    EXPECT_TRUE(near(focused.pixelColor(rowRect.left() + 3, rowRect.top()), rgbF(0.239, 0.482, 0.855), 3));
    // Tells blue from grey: the blue gradient's middle is near 217 in this channel, the grey one's
    // near 159.
    EXPECT_GT(focused.pixelColor(rowRect.center()).blue(), 180);
}

namespace {

// A data source that records what the table asks.
class Recorder : public QObject, public RNEasyTableViewDataSource {
public:
    void addRowButtonPressed(RNEasyTableView*) override { ++adds; }
    void removeRowButtonPressed(RNEasyTableView*) override { ++removes; }
    int adds = 0;
    int removes = 0;
};

// A table with its model and recorder wired up. The model is declared before the table, so it is
// built first and destroyed after it.
struct EasyTable {
    EasyTable(int rows = 3)
        : model(rows, 1)
    {
        table.setModel(&model);
        table.setDataSource(&recorder);
        // The minimum is lowered first so that a style with taller rows cannot prevent 17 pixels,
        // the height the double-click test counts on.
        table.verticalHeader()->setMinimumSectionSize(17);
        table.verticalHeader()->setDefaultSectionSize(17);
        table.resize(200, 200);
    }
    QStandardItemModel model;
    RNEasyTableView table;
    Recorder recorder;
};

}  // namespace

TEST(RNEasyTableView, ReturnAddsOnTheLastRowOrWithoutSelection)
{
    struct Case {
        int selected;  // -1: none
        int key;
        int adds;
    };
    // With three rows, row 2 is the last. Return or Enter there adds a row, on an earlier row it
    // does not, and Return with nothing selected adds as well.
    const Case cases[] = {
        {2, Qt::Key_Return, 1}, {0, Qt::Key_Return, 0}, {-1, Qt::Key_Return, 1},
        {2, Qt::Key_Enter, 1},  {1, Qt::Key_Enter, 0},
    };
    for (const Case& c : cases) {
        EasyTable t;
        if (c.selected >= 0)
            t.table.selectRow(c.selected);
        key(&t.table, c.key);
        EXPECT_EQ(t.recorder.adds, c.adds) << "selected " << c.selected;
        // The flag marks a click in progress and changes how edit() treats row 1, so a key press
        // must not leave it set.
        EXPECT_FALSE(t.table.allowsSelectingOne()) << "the flag is restored";
        EXPECT_TRUE(key(&t.table, c.key, QEvent::KeyRelease)) << "key-up is swallowed";
    }
}

TEST(RNEasyTableView, DeleteAsksForRemovalATenthOfASecondLater)
{
    EasyTable t;
    t.table.selectRow(0);
    key(&t.table, Qt::Key_Backspace);
    // A second key press before the first request is due: each must bring its own removal, neither
    // merged nor dropped.
    key(&t.table, Qt::Key_Delete);
    EXPECT_EQ(t.recorder.removes, 0);  // not at once
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(KTTestWait::until([&] { return t.recorder.removes >= 2; }));
    EXPECT_EQ(t.recorder.removes, 2);
    // The timer starts after the keys were sent and so may read slightly under 100 ms; 90 leaves
    // room for that.
    EXPECT_GE(timer.elapsed(), 90);  // not before its tenth of a second
}

TEST(RNEasyTableView, DoubleClickInTheBandBelowTheLastRowAdds)
{
    struct Case {
        int rows;
        qreal belowLastRow;
        int adds;
    };
    // The band is one row high. Three rows end at 51, so clicks at 61 and 52 add a row and one at
    // 81 does not. An empty table has no last row and thus no band.
    const Case cases[] = {{3, 10, 1}, {3, 30, 0}, {3, 1, 1}, {0, 10, 0}};
    for (const Case& c : cases) {
        EasyTable t(c.rows);
        const int bottom = c.rows ? t.table.rowViewportPosition(c.rows - 1) + 17 : 0;
        // The click position is worked out from 17-pixel rows, so another height would make the
        // cases meaningless.
        ASSERT_EQ(c.rows ? t.table.rowHeight(0) : 17, 17);
        const QPointF at(20, bottom + c.belowLastRow);
        // The order in which Qt delivers a real double click: press, release, double click,
        // release.
        press(t.table.viewport(), at);
        release(t.table.viewport(), at);
        mouse(t.table.viewport(), QEvent::MouseButtonDblClick, at);
        release(t.table.viewport(), at);
        EXPECT_EQ(t.recorder.adds, c.adds) << c.rows << " rows, " << c.belowLastRow << " below";
    }
}

TEST(RNEasyTableView, EditingRowOneOutsideAClickAddsARow)
{
    EasyTable t;
    // Called from code and outside a click, edit() on row 1 is taken as a request for a new row,
    // and no editor opens.
    t.table.edit(t.model.index(1, 0));
    EXPECT_EQ(t.recorder.adds, 1);
    EXPECT_FALSE(t.table.isEditing());

    t.table.edit(t.model.index(2, 0));  // another row edits
    EXPECT_EQ(t.recorder.adds, 1);
    EXPECT_EQ(t.table.editedRow(), 2);

    EasyTable clicked;
    // With the flag set, the same call on the same row opens the editor instead of adding a row.
    clicked.table.setAllowsSelectingOne(true);  // as during a click
    clicked.table.edit(clicked.model.index(1, 0));
    EXPECT_EQ(clicked.recorder.adds, 0);
    EXPECT_EQ(clicked.table.editedRow(), 1);
}

// The person's own ways of editing one row (the edit key, a second click on the selected row)
// rename it, also row 1; Return typed into the cell's editor ends the editing and adds nothing.
TEST(RNEasyTableView, EditingByTheUserRenamesAndReturnInTheEditorOnlyEndsIt)
{
    EasyTable t;
    t.table.show();
    t.table.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    t.table.setCurrentIndex(t.model.index(1, 0));
    t.table.selectRow(1);
    key(&t.table, Qt::Key_F2);
    EXPECT_EQ(t.recorder.adds, 0) << "the edit key renames row 1";
    ASSERT_EQ(t.table.editedRow(), 1);

    // A second click on the selected row 1, once the double-click time passed, renames it too:
    // its editing starts from a timer.
    EasyTable clicked;
    clicked.table.show();
    clicked.table.setEditTriggers(QAbstractItemView::SelectedClicked);
    const QPoint onRowOne = clicked.table.visualRect(clicked.model.index(1, 0)).center();
    click(clicked.table.viewport(), onRowOne);
    QElapsedTimer apart;  // no double click with the next one
    apart.start();
    // Waits past the double-click interval with 50 ms to spare while events keep flowing;
    // otherwise the next click would count as the second half of a double click.
    while (apart.elapsed() < QApplication::doubleClickInterval() + 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    click(clicked.table.viewport(), onRowOne);
    // Waits for either outcome, so an unwanted add ends the wait at once and is reported by the
    // next check.
    EXPECT_TRUE(KTTestWait::until([&] { return clicked.table.isEditing() || clicked.recorder.adds > 0; }));
    EXPECT_EQ(clicked.recorder.adds, 0) << "a second click renames row 1";
    EXPECT_EQ(clicked.table.editedRow(), 1);

    // Return reaches the table from its editor; the last row is selected and edited.
    EasyTable last;
    last.table.show();
    last.table.selectRow(2);
    last.table.edit(last.model.index(2, 0));
    ASSERT_EQ(last.table.editedRow(), 2);
    QWidget* editor = last.table.indexWidget(last.model.index(2, 0));
    ASSERT_NE(editor, nullptr);
    key(editor, Qt::Key_Return);
    key(editor, Qt::Key_Return, QEvent::KeyRelease);
    // Qt's item delegate closes the editor on Return through a queued call, so events must run
    // before the result can be checked.
    QApplication::processEvents();
    EXPECT_EQ(last.recorder.adds, 0) << "Return only ends the editing";
    EXPECT_FALSE(last.table.isEditing());
    // The same key with the same row selected now adds, so what matters is whether it reaches the
    // editor or the table.
    key(&last.table, Qt::Key_Return);
    EXPECT_EQ(last.recorder.adds, 1) << "Return on the table adds";
}

TEST(RNNSImageView, HoldsNoMissingImage)
{
    RNNSImageView view;
    view.setObjectValue(QString("not an image"));
    EXPECT_TRUE(view.image().isNull());
    // With no image held, the value is an invalid QVariant, not one wrapping a null QImage.
    EXPECT_FALSE(view.objectValue().isValid());

    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(Qt::red);
    view.setObjectValue(one);
    EXPECT_EQ(view.image(), one);
    EXPECT_EQ(view.objectValue().value<QImage>(), one);

    view.setObjectValue(QVariant());
    EXPECT_TRUE(view.image().isNull());
    // An image with zero width is null in Qt, whatever its height, and is held as no image.
    view.setImage(QImage(0, 5, QImage::Format_ARGB32));
    EXPECT_TRUE(view.image().isNull());
}

TEST(RNAlphaColorWell, ShowsTheOpacityControlWhileActive)
{
    // One panel serves both wells, so its alpha option and current colour carry over from one step
    // to the next.
    QColorDialog* panel = KTColorWell::sharedColorPanel();
    RNAlphaColorWell alpha;
    KTColorWell plain;
    alpha.setColor(QColor(10, 20, 30, 128));

    alpha.activate(true);
    EXPECT_TRUE(panel->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(panel->currentColor(), QColor(10, 20, 30, 128));
    panel->setCurrentColor(QColor(1, 2, 3, 40));  // picking in the panel reaches the active well
    EXPECT_EQ(alpha.color(), QColor(1, 2, 3, 40));

    // Passing true makes the activation exclusive; the wells otherwise know nothing of each other
    // here.
    plain.activate(true);  // exclusive: the alpha well gives up and hides the control
    EXPECT_FALSE(alpha.isActive());
    EXPECT_FALSE(panel->testOption(QColorDialog::ShowAlphaChannel));

    alpha.activate(false);
    // Set by hand, so that deactivate() is seen to clear the option whoever turned it on.
    panel->setOption(QColorDialog::ShowAlphaChannel, true);
    alpha.deactivate();  // hides it even if another set it
    EXPECT_FALSE(panel->testOption(QColorDialog::ShowAlphaChannel));
    // Leaves the shared panel hidden and without an active well for whatever uses it next.
    plain.deactivate();
    panel->hide();
}
