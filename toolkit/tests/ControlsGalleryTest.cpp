// Renders every control of the toolkit in its states to PNG files, for a person to look at.
// The files go to $KELTO_GALLERY_DIR when it is set, else to a temporary folder.
#include "toolkit/controls/AllBlue.h"
#include "toolkit/controls/AnotherButton.h"
#include "toolkit/controls/DVButton.h"
#include "toolkit/controls/DVHudButton.h"
#include "toolkit/controls/DVImageViewButton.h"
#include "toolkit/controls/DVLineView.h"
#include "toolkit/controls/DVVerticalLineView.h"
#include "toolkit/controls/DVWash.h"
#include "toolkit/controls/HUDWindow.h"
#include "toolkit/controls/ImagePushButton.h"
#include "toolkit/controls/JVDetailCell.h"
#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/KTControlImage.h"
#include "toolkit/controls/KTRYZImagePopUpButton.h"
#include "toolkit/controls/NSBezierPath_RoundedRect.h"
#include "toolkit/controls/NSString_Etching.h"
#include "toolkit/controls/RNAlphaColorWell.h"
#include "toolkit/controls/RNEasyTableView.h"
#include "toolkit/controls/RNNSImageView.h"
#include "toolkit/controls/WhiteAddButton.h"
#include "toolkit/controls/WhiteButton.h"
#include "toolkit/controls/WhitePopUpButton.h"
#include "toolkit/controls/WhiteRemoveButton.h"
#include "toolkit/tests/ControlsTestSupport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include "platform/testing/KTGallery.h"

#include <gtest/gtest.h>

using namespace ControlsTestSupport;

namespace {

using Gallery = KTGallery;

// A pale strip like the filter rows the white controls sit on.
QWidget* strip(int width, int height)
{
    // The strip has no parent, so the caller owns it; controls made with it as parent are deleted
    // along with it.
    auto* w = new QWidget;
    w->resize(width, height);
    w->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(236, 240, 245));
    w->setPalette(palette);
    return w;
}

}  // namespace

// Saves the row of white controls at rest and then held down, so the two pictures differ only in
// the pressed looks. The test sets no expectations of its own: the pictures are the result.
TEST(ControlsGallery, WhiteControls)
{
    Gallery g;
    std::unique_ptr<QWidget> row(strip(420, 26));
    auto* add = new WhiteAddButton(QRect(6, 5, 16, 16), row.get());
    auto* remove = new WhiteRemoveButton(QRect(26, 5, 16, 16), row.get());
    auto* pop = new WhitePopUpButton(row.get());
    pop->addItems({"Name", "Date of birth"});
    // The items have to be added first, because widthOfFit() is measured from them. Each following
    // control is placed from the one before: right() is x + width - 1, so a pop-up at 48 that is
    // 100 wide has right() 147, the next starts at 153, and 5 pixels stay clear between them.
    pop->setGeometry(48, 2, int(pop->widthOfFit()), 22);
    auto* op = new WhitePopUpButton(row.get());
    op->addItems({"contains", "is"});
    op->setGeometry(pop->geometry().right() + 6, 2, int(op->widthOfFit()), 22);
    // Disabled so that one picture shows both looks of the pop-up button side by side.
    op->setEnabled(false);
    auto* button = new WhiteButton(QRect(op->geometry().right() + 6, 2, 70, 22), row.get());
    button->setText("Search");
    auto* pressed = new WhiteButton(QRect(button->geometry().right() + 6, 2, 70, 22), row.get());
    pressed->setText("Pressed");
    g.save("white-controls", row.get());

    add->setDown(true);
    remove->setDown(true);
    // A press without a release keeps the button held while the picture is saved.
    press(pressed, {10, 10});
    g.save("white-controls-pressed", row.get());

    std::unique_ptr<QWidget> pane(strip(200, 80));
    auto* label = new QLabel("Data below the wash", pane.get());
    label->setGeometry(10, 10, 180, 20);
    auto* line = new DVLineView(QRect(10, 40, 180, 3), pane.get());
    auto* vline = new DVVerticalLineView(QRect(100, 45, 3, 30), pane.get());
    (void)line;
    (void)vline;
    // Made last, so it is stacked above the label and the lines. It covers x 0 to 99 of the
    // 200-wide pane, which leaves the right half, and the vertical line starting at 100, unwashed
    // for comparison.
    auto* wash = new DVWash(QRect(0, 0, 100, 80), QColor::fromRgbF(0, 0, 0, 0.5f), pane.get());
    (void)wash;
    g.save("wash-and-lines", pane.get());

    QImage drawn(220, 70, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is painted on it.
    drawn.fill(QColor(160, 168, 180));
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(NSBezierPath_RoundedRect::roundedRectWithRadius(10, QRectF(10, 10, 90, 50)), Qt::white);
    // A radius of 0 is the edge case, drawn beside the radius of 10 to compare the corners.
    p.fillPath(NSBezierPath_RoundedRect::roundedRectWithRadius(0, QRectF(110, 10, 40, 50)), Qt::white);
    NSString_Etching::drawAtPoint(p, "Etched", QPointF(160, 28), QColor(60, 60, 60), QColor(230, 230, 230),
                                  KTControlFont::boldSystem(12));
    // The painter must be finished before the image is handed on for saving.
    p.end();
    g.save("rounded-rect-and-etching", drawn);
}

TEST(ControlsGallery, TablesAndSmallViews)
{
    Gallery g;
    // Comes before the first highlight is drawn and before the views are made, so the whole test
    // draws with it in place.
    AllBlue::install();
    // The unfocused case keeps the blue tint, so it differs from the first case in the focus
    // alone.
    for (const auto& [name, tint, focused] :
         {std::tuple{"blue", AllBlue::ControlTint::Blue, true}, std::tuple{"graphite", AllBlue::ControlTint::Graphite, true},
          std::tuple{"unfocused", AllBlue::ControlTint::Blue, false}}) {
        QImage rows(200, 60, QImage::Format_ARGB32);
        rows.fill(Qt::white);
        QPainter p(&rows);
        AllBlue::highlightRow(p, QRectF(0, 0, 200, 19), 0, focused, tint);
        // The row number is passed apart from the rectangle, so the two must be kept in step:
        // 19-point rows put row 2 at y = 2 * 19 = 38. Row 1 is left white, which keeps the edges
        // of both highlights visible.
        AllBlue::highlightRow(p, QRectF(0, 38, 200, 19), 2, focused, tint);
        p.setPen(Qt::white);
        p.drawText(QRectF(6, 0, 190, 19), Qt::AlignVCenter, "Selected row 0 (no line)");
        p.drawText(QRectF(6, 38, 190, 19), Qt::AlignVCenter, "Selected row 2");
        p.end();
        g.save(QString("selection-%1").arg(name), rows);
    }
    // The widgets below are given no tint argument, so the static setting is fixed before they are
    // drawn.
    AllBlue::setControlTint(AllBlue::ControlTint::Blue);

    QStandardItemModel model(5, 2);
    model.setHorizontalHeaderLabels({"Field", "Type"});
    const char* fields[] = {"Name", "Born", "Address", "Phone", "Notes"};
    const char* types[] = {"Text", "Date", "Text", "Number", "Text"};
    for (int r = 0; r < 5; ++r) {
        model.setItem(r, 0, new QStandardItem(fields[r]));
        model.setItem(r, 1, new QStandardItem(types[r]));
    }
    // setModel() does not take ownership. The model is declared first and therefore outlives the
    // table.
    RNEasyTableView table;
    table.setModel(&model);
    table.verticalHeader()->hide();
    // The vertical header sets the row heights even while it is hidden.
    table.verticalHeader()->setDefaultSectionSize(17);
    table.resize(240, 140);
    table.selectRow(2);
    // Saved before the table is shown or given focus, so the selected row has its unfocused look.
    g.save("easy-table-unfocused", &table);
    table.show();
    table.activateWindow();
    // activateWindow() only asks the window system, which may answer late or not at all. This call
    // makes the table active inside Qt at once, and keyboard focus counts only in an active
    // window.
    QApplication::setActiveWindow(&table);
    table.setFocus();
    // Lets the pending show and activation events run before the focused picture is taken.
    QCoreApplication::processEvents();
    g.save("easy-table-focused", &table);
    table.hide();

    QTreeView tree;
    QStandardItemModel treeModel;
    auto* group = new QStandardItem("TABLES");
    group->appendRow(new QStandardItem("Customers"));
    group->appendRow(new QStandardItem("Orders"));
    treeModel.appendRow(group);
    tree.setModel(&treeModel);
    // Expands the items present at this moment, so it has to follow the filling of the model.
    tree.expandAll();
    tree.setHeaderHidden(true);
    tree.resize(180, 80);
    // The inner index is the group at row 0 and the outer one its second child, so "Orders" is
    // selected.
    tree.setCurrentIndex(treeModel.index(1, 0, treeModel.index(0, 0)));
    g.save("tree-selection", &tree);

    std::unique_ptr<QWidget> small(strip(200, 60));
    auto* image = new RNNSImageView(small.get());
    image->setGeometry(5, 5, 50, 50);
    image->setObjectValue(KTControlImage::named("Kelto").toImage());
    auto* empty = new RNNSImageView(small.get());
    empty->setGeometry(60, 5, 50, 50);
    // A value that is not an image, shown next to a view that has a real one.
    empty->setObjectValue(QString("not an image"));
    auto* well = new RNAlphaColorWell(small.get());
    well->setGeometry(120, 18, 44, 23);
    // An alpha of 120 out of 255 is about 47 percent, so the well has transparency to show.
    well->setColor(QColor(40, 120, 220, 120));
    g.save("image-view-and-colour-well", small.get());
}

TEST(ControlsGallery, HudAndImageButtons)
{
    Gallery g;
    HUDWindow hud(QRect(0, 0, 260, 120));
    hud.setTitle("Software Update");
    auto* update = new DVHudButton(&hud);
    update->setGeometry(85, 60, 90, 24);
    update->setImageNamed("Update Normal");
    g.save("hud-window", &hud);
    // The button is never released, so the next picture shows the held button and the long title
    // together.
    press(update, {5, 5});
    hud.setTitle("A title far too long to fit in the title bar of this window");
    g.save("hud-window-pressed-long-title", &hud);

    std::unique_ptr<QWidget> row(strip(260, 40));
    auto* dv = new DVButton("CircleButton", "CircleButtonActive", "CircleButtonActive", QRect(8, 12, 16, 16), row.get());
    // No image has this name; the button should leave an empty place in the row without disturbing
    // its neighbours.
    auto* dvMissing = new DVButton("No Such Image", QRect(30, 12, 16, 16), row.get());
    (void)dvMissing;
    auto* another = new AnotherButton(QRect(52, 4, 32, 32), row.get());
    another->setImage(KTControlImage::named("External Editor 2"));
    // The same image as the button before it, so that pressing this one alone shows the darkening
    // against the normal look.
    auto* anotherPressed = new AnotherButton(QRect(90, 4, 32, 32), row.get());
    anotherPressed->setImage(KTControlImage::named("External Editor 2"));
    auto* push = new ImagePushButton(row.get());
    push->setGeometry(128, 12, 16, 16);
    push->setNormalImage(KTControlImage::named("CircleButton"));
    push->setSelectedImage(KTControlImage::named("CircleButtonActive"));
    auto* badge = new DVImageViewButton(row.get());
    badge->setGeometry(150, 4, 32, 32);
    badge->setMainImage(KTControlImage::named("External Editor 2"));
    auto* icon = new KTRYZImagePopUpButton(row.get());
    icon->setGeometry(190, 4, 37, 32);
    g.save("image-buttons", row.get());
    press(dv, {4, 4});
    press(anotherPressed, {4, 4});
    // A full click, unlike the presses around it: this button changes to its selected image on
    // release, and no pushed image is set for the time it is held.
    click(push, {4, 4});
    press(icon, {10, 10});
    g.save("image-buttons-pressed", row.get());
}

// Draws one list with the delegate three times: with no row chosen, with a selected row, and with
// a selected row in the bold white style.
TEST(ControlsGallery, DetailCells)
{
    Gallery g;
    QStandardItemModel model;
    struct Row {
        const char* main;
        const char* info;
        int status, important;
        bool statusImage;
        bool enabled;
    };
    // The rows cover no badge, a second line, either number alone, both numbers, a status image
    // set together with a number, a disabled item and a text too long for its row.
    const Row rows[] = {
        {"Customers", "", 0, 0, false, true},        {"Orders", "1,204 records", 0, 0, false, true},
        {"Invoices", "", 12, 0, false, true},         {"Payments", "", 0, 3, false, true},
        {"Suppliers", "", 7, 2, false, true},         {"Archive", "", 4, 0, true, true},
        {"Disabled table", "", 5, 0, false, false},   {"A very long table name that must be cut short", "", 99, 0, false, true},
    };
    for (const Row& r : rows) {
        auto* item = new QStandardItem(r.main);
        item->setData(KTControlImage::named("External Editor 2").scaled(32, 32), Qt::DecorationRole);
        item->setData(QString(r.info), JVDetailCell::InformationTextRole);
        item->setData(r.status, JVDetailCell::StatusNumberRole);
        item->setData(r.important, JVDetailCell::ImportantStatusNumberRole);
        if (r.statusImage)
            item->setData(KTControlImage::named("CircleButtonPlus"), JVDetailCell::StatusImageRole);
        item->setEnabled(r.enabled);
        // The cell needs the greater height to fit its second line of text. Seven rows of 20 and
        // one of 34 make 174, so all of them fit in the 200-high list without scrolling.
        item->setSizeHint(QSize(220, r.info[0] ? 34 : 20));
        model.appendRow(item);
    }
    QListView list;
    list.setModel(&model);
    // The list is the parent because setItemDelegate() does not take ownership.
    auto* cell = new JVDetailCell(&list);
    list.setItemDelegate(cell);
    list.resize(240, 200);
    g.save("detail-cells", &list);
    list.setCurrentIndex(model.index(2, 0));
    g.save("detail-cells-selected", &list);
    cell->setBoldAndWhiteOnHighlight(true);
    // Moves to the row with only an important number, so the bold picture also shows that badge on
    // a highlight.
    list.setCurrentIndex(model.index(3, 0));
    g.save("detail-cells-selected-bold", &list);
    EXPECT_EQ(g.saved.size(), 3);
}
