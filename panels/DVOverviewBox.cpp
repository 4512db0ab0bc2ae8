/*
 * Paints the frame as pieces laid edge to edge: corners at their images' own sizes, top and bottom
 * middles filling the width left between them, sides and a white middle. Sizes are asked for again
 * at each paint, so the frame follows the widget's current width and height without stored layout.
 */
#include "panels/DVOverviewBox.h"

#include "platform/KTNamedImage.h"

#include <QPainter>

DVOverviewBox::DVOverviewBox(const QRect& geometry, const QString& title, const QImage& image, QObject*, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , image_(image)
{
    setGeometry(geometry);
}

void DVOverviewBox::paintEvent(QPaintEvent*)
{
    // Worked out with y upwards from the bottom edge, as the frame is specified, and drawn in
    // Qt's top-down terms through flip().
    const double W = width();
    const double H = height();
    // A piece of height h whose bottom is at y starts H - y - h below the top: in a box 100 high,
    // a bottom corner 19 high starts at 81.
    auto flip = [H](double x, double y, double w, double h) { return QRectF(x, H - y - h, w, h); };
    auto size = [](const char* name) { return KTNamedImage::size(QString::fromLatin1(name)); };
    QPainter p(this);
    auto draw = [&](const char* name, const QRectF& macRect) {
        KTNamedImage::draw(p, QString::fromLatin1(name), flip(macRect.x(), macRect.y(), macRect.width(), macRect.height()));
    };
    const QSizeF tl = size("DVOverview Top Left"), tr = size("DVOverview Top Right"), tm = size("DVOverview Top Middle");
    draw("DVOverview Top Left", QRectF(0, H - tl.height(), tl.width(), tl.height()));
    draw("DVOverview Top Right", QRectF(W - tr.width(), H - tr.height(), tr.width(), tr.height()));
    draw("DVOverview Top Middle", QRectF(tl.width(), H - tm.height(), W - tl.width() - tr.width(), tm.height()));
    const QSizeF bl = size("DVOverview Bottom Left"), br = size("DVOverview Bottom Right"),
                 bm = size("DVOverview Bottom Middle");
    draw("DVOverview Bottom Left", QRectF(0, 0, bl.width(), bl.height()));
    draw("DVOverview Bottom Right", QRectF(W - br.width(), 0, br.width(), br.height()));
    draw("DVOverview Bottom Middle", QRectF(bl.width(), 0, W - bl.width() - br.width(), bm.height()));
    // The 38 is the 19-point band taken off twice, so a box 100 high gets sides 62 high. These are
    // fixed numbers, so corner images of another height need them changed too.
    draw("DVOverview Left", QRectF(0, 19, 2, H - 38));
    draw("DVOverview Right", QRectF(W - 2, 19, 2, H - 38));
    p.fillRect(flip(2, 19, W - 4, H - 38), Qt::white);
}
