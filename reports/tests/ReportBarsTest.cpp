// The template strip beside the report editor and the preview strip above the report: layout,
// selection by click, reading a broken template list, and how progress is drawn.
#include "reports/editor/DVReportPreviewBar.h"
#include "reports/editor/DVTemplateBar.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Keeps the name from each selection message in order, so a test sees how many were sent and not
// only the last one.
struct Recorder : DVTemplateBarDelegate {
    QStringList names;
    void templateBarDidSelectTemplate(const QString& name, const QString& html) override
    {
        // The HTML check runs on every message, broken-list cases included, because
        // DVReportView::restyle refuses a template that lacks a placeholder.
        names.append(name);
        EXPECT_TRUE(html.contains("$$STYLE$$") && html.contains("$$BODY$$")) << name.toStdString();
    }
};

TEST(TemplateBar, ShippedTemplatesLayOutAndReportTheFirst)
{
    DVTemplateBar bar;
    ASSERT_EQ(bar.templates().size(), 3);
    // Each thumbnail takes 120 points plus a 27-point gap, with 17 at either end and no gap after
    // the last: 3 * 147 + 7 = 448. The same sum gives 7 for an empty list.
    EXPECT_EQ(DVTemplateBar::heightForCount(3), 448.0);
    EXPECT_EQ(DVTemplateBar::heightForCount(0), 7.0);
    for (const QImage& image : bar.templateImages())
        EXPECT_FALSE(image.isNull());

    Recorder recorder;
    // The delegate has to be in place before awakeFromNib(), which sends the first template's name
    // and also grows the bar from 10 to its full height of 448.
    bar.setDelegate(&recorder);
    bar.resize(128, 10);
    bar.awakeFromNib();
    EXPECT_EQ(bar.height(), 448);
    EXPECT_EQ(recorder.names, QStringList{bar.templates()[0].name});

    // First template at the bottom, last at the top, 17 points from either end, 27 apart.
    EXPECT_EQ(DVTemplateBar::thumbRect(0, 448), QRectF(21, 311, 86, 120));
    EXPECT_EQ(DVTemplateBar::thumbRect(2, 448), QRectF(21, 17, 86, 120));
    EXPECT_EQ(DVTemplateBar::thumbRect(1, 448).bottom() + 27, DVTemplateBar::thumbRect(0, 448).top());

    // The selection's 2-point frame sits on the thumbnail's edge, in the selection colour.
    QImage image(bar.size(), QImage::Format_ARGB32);
    bar.render(&image);
    // x = 21 is the left edge of the first template's thumbnail and y = 371 its middle; x = 10
    // lies in the margin beside it.
    const QColor frame = image.pixelColor(21, 311 + 60);
    const QColor background = image.pixelColor(10, 311 + 60);
    EXPECT_LT(frame.red(), 60);
    EXPECT_GT(frame.blue(), 180);
    EXPECT_EQ(background.rgb(), QColor::fromRgbF(0.67f, 0.69f, 0.74f).rgb());
    EXPECT_NE(image.pixelColor(21, 17 + 60), frame);  // an unselected template has no frame
}

TEST(TemplateBar, ClicksSelectAndGapsReapplyTheSelection)
{
    DVTemplateBar bar;
    Recorder recorder;
    bar.setDelegate(&recorder);
    bar.resize(128, 448);
    const QString first = bar.templates()[0].name, last = bar.templates()[2].name;

    // The rows run in order on one bar, so the second to fourth depend on the first having
    // selected template 2. With height 448 the thumbnails span y 17 to 137, 164 to 284 and 311 to
    // 431: 300 falls in a gap and 440 below the last one.
    const struct {
        QPointF point;
        int selected;
        QString sent;
    } clicks[] = {
        {{50, 20}, 2, last},    // the top thumbnail is the last template
        {{50, 300}, 2, last},   // the gap between two thumbnails re-sends the selection
        {{5, 100}, 2, last},    // beside the thumbnails, likewise
        {{50, 440}, 2, last},   // the end padding
        {{50, 430}, 0, first},  // the bottom thumbnail
    };
    for (const auto& click : clicks) {
        // Cleared for each click, so the comparison below proves that one click sends exactly one
        // message.
        recorder.names.clear();
        bar.clickAt(click.point);
        EXPECT_EQ(bar.selectedIndex(), click.selected) << click.point.y();
        EXPECT_EQ(recorder.names, QStringList{click.sent}) << click.point.y();
    }
}

TEST(TemplateBar, BrokenOrMissingTemplateListLeavesTheBarEmpty)
{
    QTemporaryDir dir;
    // The garbage bytes carry an explicit length because they begin with a zero byte, which would
    // otherwise end the string at once. In the last case the dictionary counts despite its bad
    // thumbnail, while the plain string beside it is dropped.
    const struct {
        const char* name;
        QByteArray bytes;
        int count;
    } cases[] = {
        {"garbage", QByteArray("\x00\xff not a list", 14), 0},
        {"dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", 0},
        {"deep", QByteArray("<plist><array>") + QByteArray(5000, 'x').replace("x", "<array>") + "</plist>", 0},
        {"no thumb", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>Name</key><string>A</string>"
                     "<key>HTML</key><string>$$STYLE$$ $$BODY$$</string><key>Thumb</key><data>AAAA</data></dict>"
                     "<string>skipped</string></array></plist>", 1},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the buffered bytes, so the bar reads the whole list from the path.
        file.close();
        DVTemplateBar bar(nullptr, path);
        Recorder recorder;
        bar.setDelegate(&recorder);
        bar.awakeFromNib();
        EXPECT_EQ(bar.templates().size(), c.count) << c.name;
        // The one count serves twice: an empty bar sends no selection, and a bar with one template
        // sends one.
        EXPECT_EQ(recorder.names.size(), c.count) << c.name;
        for (const QImage& image : bar.templateImages())
            EXPECT_FALSE(image.isNull()) << c.name;  // the placeholder stands in for a bad thumbnail
    }
    DVTemplateBar missing(nullptr, dir.filePath("nothing here"));
    EXPECT_TRUE(missing.templates().isEmpty());
}

TEST(ReportPreviewBar, TextsAndProgressRules)
{
    DVReportPreviewBar bar;
    EXPECT_EQ(bar.stringValue(), "Evaluating Formulas...");
    EXPECT_EQ(DVReportPreviewBar::previewText(), "This is a preview of your report.");
    EXPECT_EQ(bar.progress(), 0.0);

    // Progress is first held to 0 to 1, with NaN taken as 0. The fill opacity is 0.5 + p / 2, so
    // 0.17 gives 0.585. The text opacity is 0.75 + log10(p), never below 0: at 0.17 the sum is
    // about -0.02 and gives 0, at 0.18 about 0.005.
    const struct {
        double p;
        int filled;
        double fill, text;
    } cases[] = {
        {0.0, 0, 0.5, 0.0},
        {0.17, 102, 0.585, 0.0},
        {0.5, 300, 0.75, 0.75 + std::log10(0.5)},
        {1.0, 600, 1.0, 0.75},
        {-1.0, 0, 0.5, 0.0},
        {std::nan(""), 0, 0.5, 0.0},
        {2.0, 600, 1.0, 0.75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DVReportPreviewBar::filledWidth(c.p, 600), c.filled) << c.p;
        EXPECT_DOUBLE_EQ(DVReportPreviewBar::fillOpacity(c.p), c.fill) << c.p;
        EXPECT_NEAR(DVReportPreviewBar::textOpacity(c.p), c.text, 1e-9) << c.p;
    }
    EXPECT_GT(DVReportPreviewBar::textOpacity(0.18), 0.0);
}

TEST(ReportPreviewBar, DrawsTheFillUpToTheProgress)
{
    DVReportPreviewBar bar;
    bar.resize(600, 20);
    // Without text, the pixels compared below differ by the fill alone.
    bar.setStringValue("");
    auto draw = [&](double p) {
        bar.setProgress(p);
        QImage image(bar.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before whole images are compared.
        image.fill(Qt::white);
        bar.render(&image);
        return image;
    };
    const QImage empty = draw(0.0);
    const QImage half = draw(0.5);
    EXPECT_EQ(half.pixelColor(10, 10).rgb() == empty.pixelColor(10, 10).rgb(), false);
    // Half of 600 puts the edge at x = 300; the samples at 298 and 302 sit just either side of it.
    EXPECT_EQ(half.pixelColor(298, 10), half.pixelColor(10, 10));
    EXPECT_EQ(half.pixelColor(302, 10), empty.pixelColor(302, 10));
    EXPECT_EQ(half.pixelColor(590, 10), empty.pixelColor(590, 10));

    // The text shows only once the progress has passed about 0.178.
    auto withText = [&](double p) {
        bar.setStringValue("This is a preview of your report.");
        const QImage image = draw(p);
        // The text is emptied again before returning, so the plain draw() in the same comparison
        // has none, whichever argument is evaluated first.
        bar.setStringValue("");
        return image;
    };
    EXPECT_EQ(withText(0.1), draw(0.1));
    EXPECT_NE(withText(1.0), draw(1.0));
}

}  // namespace
