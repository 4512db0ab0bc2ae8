#include "panels/tests/OverviewTestSupport.h"

#include "panels/DVOverviewBox.h"
#include "panels/DVOverviewResizeController.h"
#include "panels/KTOverviewBGOverlay.h"
#include "panels/KTOverviewBlank.h"
#include "panels/KTOverviewObjectView.h"
#include "panels/KTOverviewTableView.h"
#include "toolkit/animation/RNGeometry.h"

#include <QKeyEvent>
#include <QStandardItemModel>

namespace {

// A data source of fixed names that counts double clicks.
class Names : public QObject, public KTOverviewObjectViewDataSource, public KTOverviewObjectViewDelegate {
public:
    QStringList names;
    int doubleClicks = 0;
    int numberOfRowsInTableView(KTOverviewObjectView*) override { return int(names.size()); }
    QVariant tableViewObjectValue(KTOverviewObjectView*, const QString&, int row) override { return names.value(row); }
    void doubleAction(QObject*) override { ++doubleClicks; }
};

struct ListFixture {
    Names source;
    KTOverviewObjectView list;
    explicit ListFixture(int count, int height = 40)
    {
        for (int i = 0; i < count; ++i)
            source.names << QString("Name %1").arg(i);
        list.setDatasource(&source);
        list.setDelegate(&source);
        list.resize(120, height);
        list.reloadData();
    }
    void key(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    }
};

}  // namespace

TEST(OverviewObjectView, MeasuresAndDrawsWhatFits)
{
    ListFixture f(3);
    EXPECT_EQ(f.list.heightToFit(), 51);
    EXPECT_EQ(f.list.differenceInHeightToFit(), 11);
    EXPECT_EQ(f.list.numberOfDrawnRows(), 2);  // row 2 would end at 50
    EXPECT_EQ(f.list.selectedRow(), 2);        // as a new list starts
    f.list.setRowHeight(20);
    EXPECT_EQ(f.list.pitch(), 21);
    EXPECT_EQ(f.list.rowHeight(), 20);

    // Without a data source reloading keeps the rows.
    KTOverviewObjectView orphan;
    orphan.reloadData();
    EXPECT_EQ(orphan.numberOfRows(), 0);
    f.list.setDatasource(nullptr);
    f.list.reloadData();
    EXPECT_EQ(f.list.numberOfRows(), 3);

    // Out-of-range selections select nothing.
    for (int row : {-2, 3, 7}) {
        f.list.selectRowIndexes({row});
        EXPECT_EQ(f.list.selectedRow(), -1) << row;
    }
    f.list.selectRowIndexes({});
    EXPECT_EQ(f.list.selectedRow(), -1);
}

TEST(OverviewObjectView, ArrowKeysMoveTheSelection)
{
    struct Case {
        int from;
        int key;
        int to;
    };
    const Case cases[] = {
        {-1, Qt::Key_Down, 0}, {1, Qt::Key_Down, 2}, {2, Qt::Key_Down, -1},
        {-1, Qt::Key_Up, 2},   {1, Qt::Key_Up, 0},   {0, Qt::Key_Up, -1},
        {1, Qt::Key_Left, 1},
    };
    ListFixture f(3, 60);
    for (const Case& c : cases) {
        f.list.selectRowIndexes({c.from});
        f.key(c.key);
        EXPECT_EQ(f.list.selectedRow(), c.to) << c.from << " " << c.key;
    }
}

TEST(OverviewObjectView, ClicksSelectAndDoubleClicksReachTheDelegate)
{
    ListFixture f(3, 60);
    int notices = 0;
    QObject::connect(&f.list, &KTOverviewObjectView::selectionDidChange, [&] { ++notices; });
    click(&f.list, QPoint(5, 17 + 5));
    EXPECT_EQ(f.list.selectedRow(), 1);
    EXPECT_EQ(f.source.doubleClicks, 0);
    doubleClick(&f.list, QPoint(5, 5));
    EXPECT_EQ(f.list.selectedRow(), 0);
    EXPECT_EQ(f.source.doubleClicks, 1);
    // The one-point gap between two rows only clears the selection.
    doubleClick(&f.list, QPoint(5, 16));
    EXPECT_EQ(f.list.selectedRow(), -1);
    EXPECT_EQ(f.source.doubleClicks, 1);
    EXPECT_EQ(notices, 3);
}

TEST(OverviewLayout, BoxesStandOnTheGrid)
{
    using R = DVOverviewResizeController;
    EXPECT_EQ(R::snapRect(QRectF(23.7, 10.2, 128.9, 203.5)), QRectF(20.7, 11.2, 125.9, 201.5));
    EXPECT_EQ(R::snapSize(QSizeF(633, 59)), QSizeF(630, 56));

    struct Case {
        double width;
        double boxWidth;
    };
    for (const Case c : {Case{745, 125}, Case{750, 125}}) {
        const auto frames = R::layoutFrames(QSizeF(c.width, 600), {200, 200, 200, 200, 200});
        const double xs[5] = {20, 165, 310, 455, 600};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(frames[k].x(), xs[k]) << c.width << " " << k;
            EXPECT_EQ(frames[k].width(), c.boxWidth);
        }
        EXPECT_EQ(frames[0].y(), 302);
        EXPECT_EQ(frames[0].height(), 201);
    }
    // A kind that takes no slot leaves its place to the next one.
    const auto frames = R::layoutFrames(QSizeF(745, 600), {200, 200, 200, 200, 200}, {true, false, true, true, true});
    EXPECT_EQ(frames[2].x(), 165);

    // On real views: a 200-point background gets y 302 and height 201, then settles at y 301.
    QWidget main;
    main.resize(745, 600);
    KTOverviewBlank band(&main);
    band.setGeometry(20, 20, 300, 59);
    QWidget backgrounds[5];
    R layout;
    layout.setMainView(&main);
    layout.setTitleBackgroundView(&band);
    for (int k = 0; k < 5; ++k) {
        backgrounds[k].setParent(&main);
        backgrounds[k].setGeometry(0, 0, 50, 200);
        layout.setBackground(k, &backgrounds[k]);
    }
    main.show();
    layout.awakeFromNib();
    EXPECT_EQ(RNGeometry::frame(&backgrounds[0]), QRectF(20, 302, 125, 201));
    EXPECT_EQ(band.geometry(), QRect(20, 23, 705, 56));  // bottom edge kept, reaching the last box
    layout.mainViewSizeDidChange();
    EXPECT_EQ(RNGeometry::frame(&backgrounds[4]), QRectF(600, 301, 125, 201));
    main.resize(745, 610);  // a frame change lays out again
    EXPECT_EQ(RNGeometry::frame(&backgrounds[4]), QRectF(600, 311, 125, 201));
}

TEST(OverviewShading, InterpolatesWithTheOffset)
{
    struct Case {
        double t;
        float rgba[4];
    };
    const Case cases[] = {{0, {0.721f, 0.792f, 0.894f, 1.125f}}, {1, {0.803f, 0.858f, 0.941f, 1.125f}}};
    for (const Case& c : cases) {
        float out[4];
        gradientInterpolate(nullptr, &c.t, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out[k], c.rgba[k], 0.001) << c.t << " " << k;
    }
}

TEST(OverviewOverlay, TypedWordsOpenTheirSurprises)
{
    int snakes = 0;
    int tangerines = 0;
    KTOverviewBGOverlay::setWordHandlers([&](QWidget*) { ++snakes; }, [&] { ++tangerines; });
    struct Case {
        const char* typed;
        int snakes;
        int tangerines;
    };
    const Case cases[] = {{"SNAKE", 1, 0}, {"snak1e", 0, 0}, {"tangerine", 0, 1}, {"snake ", 1, 0}};
    for (const Case& c : cases) {
        snakes = tangerines = 0;
        KTOverviewBGOverlay overlay;
        for (const char ch : QByteArray(c.typed)) {
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
            QApplication::sendEvent(&overlay, &event);
        }
        EXPECT_EQ(snakes, c.snakes) << c.typed;
        EXPECT_EQ(tangerines, c.tangerines) << c.typed;
    }
    KTOverviewBGOverlay::setWordHandlers({}, {});
}

// Each style paints the tab's background in its own colours; the overlay shades only the
// perforated one.
TEST_F(OverviewFixture, StylesPaintTheirBackgrounds)
{
    struct Case {
        const char* style;
        QColor top;  // near the top-left corner of the tab
    };
    const Case cases[] = {{"Dark", DVOverviewStyle::white(0.19)},
                          {"Light", DVOverviewStyle::white(0.93)},
                          {"Clouds", QColor::fromRgbF(0.408, 0.651, 0.827)}};
    QWidget* view = overview->view();
    for (const Case& c : cases) {
        KTSettings::standard().setValue("DVOverviewStyle", c.style);
        const QImage image = view->grab().toImage();
        const QColor seen = image.pixelColor(2, 1);
        EXPECT_NEAR(seen.redF(), c.top.redF(), 0.02) << c.style;
        EXPECT_NEAR(seen.blueF(), c.top.blueF(), 0.02) << c.style;
    }
    // Perforated: the bottom is shaded darker than the top.
    KTSettings::standard().setValue("DVOverviewStyle", "Perforated");
    const QImage image = view->grab().toImage();
    EXPECT_LT(image.pixelColor(0, image.height() - 2).lightness(), image.pixelColor(0, 0).lightness() - 40);
}

// The box frame draws its bands from images and is white inside; the table variant keeps its
// height at 50 and shades its selected row instead of the standard highlight.
TEST(OverviewFrames, BoxAndShadedTable)
{
    DVOverviewBox box(QRect(0, 0, 120, 100), "Tables", QImage());
    EXPECT_EQ(box.title(), "Tables");
    const QImage boxImage = box.grab().toImage();
    EXPECT_EQ(boxImage.pixelColor(60, 50), QColor(Qt::white));
    EXPECT_NE(boxImage.pixelColor(60, 5), QColor(Qt::white));   // the top band
    EXPECT_NE(boxImage.pixelColor(60, 95), QColor(Qt::white));  // the bottom band

    KTOverviewTableView table;
    table.setFrame(QRect(10, 20, 200, 300));
    EXPECT_EQ(table.geometry(), QRect(10, 20, 200, 50));
    QStandardItemModel model(3, 1);
    table.setModel(&model);
    table.selectRow(1);
    const QImage image = table.grab().toImage();
    const int y = table.rowViewportPosition(1) + table.rowHeight(1) / 2 + table.viewport()->y();
    const QColor shade = image.pixelColor(table.viewport()->x() + 100, y);
    // Between the two ends of the shading (0.721 ... 0.803 red, 0.894 ... 0.941 blue).
    EXPECT_NEAR(shade.redF(), 0.76, 0.05);
    EXPECT_NEAR(shade.blueF(), 0.92, 0.04);
}

// A list lower than its rows scrolls with the wheel and follows the selection made by keys.
TEST(OverviewObjectView, ScrollsRowsBeyondItsHeight)
{
    ListFixture f(10, 51);  // three rows fit
    EXPECT_EQ(f.list.visibleRowCount(), 3);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.list, &wheel);
    EXPECT_EQ(f.list.topRow(), 3);
    click(&f.list, QPoint(5, 5));
    EXPECT_EQ(f.list.selectedRow(), 3);  // the first row shown
    f.list.scrollToRow(50);
    EXPECT_EQ(f.list.topRow(), 7);  // never beyond the last full page
    f.list.selectRowIndexes({-1});
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.list.selectedRow(), 0);
    EXPECT_EQ(f.list.topRow(), 0);
    f.key(Qt::Key_Up);
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.list.selectedRow(), 9);
    EXPECT_EQ(f.list.topRow(), 7);
    EXPECT_EQ(f.list.numberOfDrawnRows(), 3);
}
