// A picture of the design canvas on its backdrop: the grid, placed controls with captions, two
// selected with their handles, one of them locked. Written out when KELTO_SCREENSHOTS names a
// folder.
#include "FormDesignTestSupport.h"

#include "forms/design/FDBackground.h"
#include "forms/design/FDControlBlankSelectionView.h"

#include <QDir>
#include <QScrollArea>

namespace {

TEST_F(FormDesignTest, CanvasWithSelectionHandlesAndGrid)
{
    QScrollArea scroll;
    scroll.resize(760, 520);
    QPalette dark = scroll.viewport()->palette();
    dark.setColor(QPalette::Window, QColor::fromRgbF(0.27, 0.27, 0.28));
    scroll.viewport()->setPalette(dark);
    auto* backdrop = new FDBackground;
    scroll.setWidget(backdrop);
    auto* designCanvas = new FDCanvas(backdrop);
    backdrop->setCanvas(designCanvas);
    canvas.reset();
    designCanvas->setFrame(QRect(20, 20, 640, 420));

    const struct {
        const char* caption;
        QRect frame;
    } fields[] = {
        {"Name:", {120, 40, 220, 30}},  {"Street:", {120, 90, 300, 30}}, {"City:", {120, 140, 180, 30}},
        {"Notes:", {120, 190, 300, 90}}, {"Zip:", {400, 140, 100, 30}},
    };
    QList<FDControl*> placed;
    for (const auto& f : fields) {
        FDControl* c = FDControl::fdcontrolFromControl(
            FDControlKit::makeTextField(QRect(0, 0, 40, 20), QString::fromLatin1(f.caption).chopped(1)), designCanvas);
        c->setFrameExcludingLabel(f.frame);
        designCanvas->addControl(c);
        c->setLabelText(QString::fromLatin1(f.caption));
        placed << c;
    }
    placed[4]->setLocked(true);
    designCanvas->selectControls({placed[1], placed[4]});
    scroll.show();
    QApplication::processEvents();

    const QImage image = scroll.viewport()->grab().toImage();
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOTS");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QStringLiteral("form-canvas.png")));

    // The white inside of the selected control's bottom-right handle, the grid beside it, the
    // dark backdrop outside the canvas.
    const QPoint origin = designCanvas->pos();
    const QRect handle = placed[1]->blank()->handleRects()[2].translated(placed[1]->frameExcludingLabel().topLeft());
    EXPECT_GE(qGray(image.pixel(origin + handle.center())), 240);
    EXPECT_EQ(image.pixel(origin + QPoint(70, 5)), designCanvas->majorLineColor().rgb());
    EXPECT_EQ(image.pixel(origin + QPoint(30, 5)), designCanvas->minorLineColor().rgb());
    EXPECT_EQ(image.pixel(5, 5), QColor::fromRgbF(0.27, 0.27, 0.28).rgb());
    // The outline runs 2 points outside the wrapped control of a selected control only.
    auto outline = [&](FDControl* c) { return qGray(image.pixel(origin + c->frameExcludingLabel().topLeft() + QPoint(2, 8))); };
    EXPECT_LT(outline(placed[1]), 160);
    EXPECT_GT(outline(placed[0]), 200);
}

}  // namespace
