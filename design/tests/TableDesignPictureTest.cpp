// Pictures of the designer: a table with a field of every type, and the options of a Number
// field. Written out when KELTO_SCREENSHOTS names a folder.

#include "design/DVTableOptionsPane.h"
#include "design/tests/DesignTestSupport.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

void save(const QImage& image, const char* name)
{
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOTS");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// The share of pixels that differ from the most common colour: a picture with content.
double inkShare(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            ++counts[image.pixel(x, y)];
    int most = 0, total = 0;
    for (int n : std::as_const(counts)) {
        most = qMax(most, n);
        total += n;
    }
    return total ? 1.0 - double(most) / total : 0;
}

class TableDesignPicture : public ::testing::Test, public DesignFixture {};

TEST_F(TableDesignPicture, EveryFieldTypeAndTheNumberOptions)
{
    QList<QPair<QString, QString>> fields;
    for (const QString& type : FieldDesign::typeNames().mid(1))
        fields.append({QString(type).replace('/', ' ') + " field", type});
    makeTable("Everything", fields);
    auto designer = open("Everything");
    QWidget* view = designer->view();
    view->resize(760, 460);
    view->show();
    const int numberRow = int(designer->schemaMapLeft().indexOf("Number field"));
    designer->selectRow(numberRow);
    designer->optionsPane()->formatterMenu("Comma");
    QApplication::processEvents();

    const QImage whole = view->grab().toImage();
    save(whole, "table-designer.png");
    EXPECT_GT(inkShare(whole), 0.05);
    const QImage pane = designer->optionsPane()->grab().toImage();
    save(pane, "table-designer-number-options.png");
    EXPECT_EQ(pane.width(), DVTableOptionsPane::kWidth);
    EXPECT_GT(inkShare(pane), 0.02);
    EXPECT_EQ(designer->numberOfRowsInTableView(), 13);
}

}  // namespace
