/*
 * Draws the popover's menu page and turns pointer positions into performed entries. Painting and
 * hit testing share one geometry: showEvent() measures it from the menu, each paint refreshes it,
 * and hoverAtY() turns a height into an index kept in cursorHover_. A left press goes through
 * hoverAtY() to flash(), which latches that index in flashAction_, toggles the highlight in timed
 * steps and ends in performAction(), which calls the controller. The entries are read from the
 * controller's menu at each use, so an index is good only while that menu stays unchanged.
 */
#include "panels/info/KTInfoView.h"

#include "core/util/RNL.h"
#include "panels/info/KTInfoController.h"
#include "platform/KTImage.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/controls/KTControlFont.h"

#include <QAction>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

const double KTInfoView_ArrowWidth = 10;
const double KTInfoView_HeaderHeight = 44;
const double KTInfoView_ShowInfoHeight = 30;

namespace {

QColor rgb(double r, double g, double b, double a = 1) { return QColor::fromRgbF(r, g, b, a); }
QColor white(double level, double alpha) { return QColor::fromRgbF(level, level, level, alpha); }

QFont titleFont()
{
    QFont f = KTControlFont::boldSystem(14);
    return f;
}

// The blue of a highlighted row or footer: darker along the bottom edge.
void fillHighlight(QPainter& p, const QRectF& r, const QPainterPath* shape = nullptr)
{
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0, rgb(0.10, 0.26, 0.95));
    g.setColorAt(1, rgb(0.32, 0.44, 0.96));
    if (shape)
        p.fillPath(*shape, g);
    else
        p.fillRect(r, g);
}

// A row is as tall as the text or the icon, whichever is taller, plus 2: a 17-high font beside a
// 16-high icon gives 19. A separator without an icon takes the height of a full text row.
double rowHeightOf(const QAction* entry, const QFontMetricsF& fm)
{
    const QPixmap image = entry->icon().isNull() ? QPixmap() : entry->icon().pixmap(16, 16);
    const double imageHeight = image.isNull() ? 0 : KTImage::pointSize(image).height();
    return 2 + std::max(fm.height(), imageHeight);
}

}  // namespace

KTInfoView::KTInfoView(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("KTInfoView"));
}

QFont KTInfoView::rowFont()
{
    return KTControlFont::system(14);
}

QColor KTInfoView::rowColor(bool highlighted)
{
    return highlighted ? QColor(Qt::white) : white(0, 1);
}

QList<QAction*> KTInfoView::entries() const
{
    if (!controller_ || !controller_->actionsMenu())
        return {};
    return controller_->actionsMenu()->actions();
}

QSizeF KTInfoView::idealSize() const
{
    const QFontMetricsF fm(rowFont());
    // The fixed parts come to 49 + 6 + 30 = 85, so three entries with an 18-high font give 85 + 3
    // * 20 = 145. The sum matches the painted rows as long as no icon is taller than the font.
    double height = offset().y() + 6 + KTInfoView_ShowInfoHeight;
    height += entries().count() * (2 + fm.height());
    return QSizeF(idealWidth(), height);
}

QPainterPath KTInfoView::almostRoundedBezierPathInRect(const QRectF& rect, double radius, bool addArrow)
{
    const QRectF body(rect.x() + KTInfoView_ArrowWidth, rect.y(), rect.width() - KTInfoView_ArrowWidth, rect.height());
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    if (!addArrow)
        return path;
    // The arrow's points are fixed and do not follow rect, so a caller that wants the arrow passes
    // a rect at the page's origin. The arrow reaches radius points into the body, so that the
    // union becomes one contour without a seam.
    QPainterPath arrow;
    arrow.moveTo(KTInfoView_ArrowWidth + radius, 19);
    arrow.lineTo(KTInfoView_ArrowWidth, 19);
    arrow.lineTo(0, 29);
    arrow.lineTo(KTInfoView_ArrowWidth, 39);
    arrow.lineTo(KTInfoView_ArrowWidth + radius, 39);
    arrow.closeSubpath();
    return path.united(arrow).simplified();
}

QPainterPath KTInfoView::bottomOnlyRoundedBezierPathInRect(const QRectF& rect, double radius)
{
    // Limited to half of the shorter side, beyond which the two arcs would overlap: the 183 x 27
    // footer keeps its 4, while a strip 6 high would get 3.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom() - r);
    // Qt counts arc angles counter-clockwise from three o'clock, so a sweep of -90 runs clockwise:
    // from right to bottom here, from bottom to left in the second arc.
    path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(rect.left() + r, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(rect.left(), rect.top());
    path.closeSubpath();
    return path;
}

QRect KTInfoView::usedRectOfImage(const QImage& source)
{
    if (source.isNull())
        return QRect();
    if (!source.hasAlphaChannel())
        return QRect(0, 0, source.width(), source.height());
    // One known 32-bit layout lets each scan line be read as QRgb, whatever format the source has.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int pixelHeight = image.height();
    // The bounds start inside out, so the first visible pixel sets all four; a maxX still at -1
    // afterwards means a fully transparent image.
    int minX = image.width(), maxX = -1, minY = pixelHeight, maxY = -1;
    for (int y = 0; y < pixelHeight; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return QRect();
    return QRect(minX, pixelHeight - maxY - 1, maxX - minX + 1, maxY - minY + 1);
}

void KTInfoView::measure()
{
    const QFontMetricsF fm(rowFont());
    const QList<QAction*> list = entries();
    lastHeaderHeight_ = offset().y() + 2;
    // hoverAtY() divides by this single height, so the first entry stands for all rows. An empty
    // menu still gets a positive height, which keeps that division defined.
    lastRowHeight_ = list.isEmpty() ? 2 + fm.height() : rowHeightOf(list.first(), fm);
    lastMaxHeight_ = idealSize().height();
}

void KTInfoView::showEvent(QShowEvent*)
{
    // Drops the row left over from the last showing, so that the page does not reopen with a stale
    // highlight.
    cursorHover_ = -1;
    measure();
}

void KTInfoView::hoverAtY(double y)
{
    if (lastRowHeight_ <= 0)
        measure();
    // With the header at 51 and rows 20 high, y = 75 gives floor(23 / 20) = 1, the second row.
    // floor() matters just above the first row, where a plain cast would turn a small negative
    // quotient into row 0.
    int hover = int(std::floor((y - lastHeaderHeight_ - 1) / lastRowHeight_));
    // Heights outside the page are ruled out first, so an index past the last row can only mean
    // the footer area: with three such rows y = 120 gives 3, hence -2.
    if (hover < 0 || y < lastHeaderHeight_ - 1 || y > lastMaxHeight_)
        hover = -1;
    else if (hover >= entries().count())
        hover = -2;
    cursorHover_ = hover;
    update();
}

void KTInfoView::mouseMoveEvent(QMouseEvent* event)
{
    hoverAtY(event->position().y());
}

void KTInfoView::leaveEvent(QEvent*)
{
    cursorHover_ = -1;
    update();
}

void KTInfoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click during a blink would start a second one and perform the entry twice.
    if (flashCount_ != 0)
        return;
    hoverAtY(event->position().y());
    flash();
}

// The count is also the blink's phase: odd counts paint unlit, even ones lit, so the first four
// calls show off, on, off, on. The fifth, about 0.26 s after the press, acts. It resets the count
// before performAction(), so that clicks are accepted again whatever the action leads to.
void KTInfoView::flash()
{
    if (flashCount_ == 4) {
        flashCount_ = 0;
        update();
        performAction();
        return;
    }
    // Fixed on the first step, so that moving the pointer during the blink cannot change which
    // entry is performed.
    if (flashCount_ == 0)
        flashAction_ = cursorHover_;
    ++flashCount_;
    update();
    RNAnimationClock::schedule(0.065, this, [this] { flash(); });
}

void KTInfoView::performAction()
{
    if (!controller_)
        return;
    if (flashAction_ == -2) {
        controller_->showInspector();
        return;
    }
    // The list is read afresh and the index checked against it, because the menu may have changed
    // during the blink. A press on the header arrives here as -1 and ends the same way.
    const QList<QAction*> list = entries();
    if (flashAction_ < 0 || flashAction_ >= list.count())
        return;
    QAction* entry = list.at(flashAction_);
    // Separators, disabled entries and entries without an operation do nothing.
    if (entry->isSeparator() || !entry->isEnabled())
        return;
    const QByteArray operation = entry->data().toByteArray();
    if (!operation.isEmpty())
        controller_->performActionOnDelegate(operation, this);
}

QPainterPath KTInfoView::outline() const
{
    const QSizeF ideal = idealSize();
    // Scaling the ideal outline, instead of building one at the widget's size, shrinks arrow and
    // corners exactly as paintEvent() does, so the two agree at every size.
    return QTransform::fromScale(width() / ideal.width(), height() / ideal.height())
        .map(almostRoundedBezierPathInRect(QRectF(QPointF(0, 0), ideal), 5, true));
}

void KTInfoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF ideal = idealSize();
    const double iw = ideal.width(), ih = ideal.height();
    p.scale(width() / iw, height() / ih);
    const double W = iw;  // the page's width in its own (scaled) coordinates

    // The bubble.
    const QPainterPath bubble = almostRoundedBezierPathInRect(QRectF(0, 0, W, ih), 5, true);
    p.fillPath(bubble, white(1, 0.95));
    // Row highlights are filled from x = 0 across the whole width; this clip is what keeps them
    // inside the bubble and its arrow.
    p.setClipPath(bubble);

    // The header icon, centred by its visible pixels.
    const QPixmap icon = controller_ ? controller_->bigIcon() : QPixmap();
    const QSizeF iconSize = KTImage::pointSize(icon);
    double margin = 6;
    if (!icon.isNull()) {
        const QString name = controller_->bigIconName();
        // The pixel scan runs again only for a new icon name or while the stored rectangle is
        // empty, so a changed picture under the same name keeps its old measure.
        if (name != oldImageName_ || oldUsedRect_.isEmpty()) {
            oldImageName_ = name;
            oldUsedRect_ = usedRectOfImage(icon.toImage());
        }
        // The rectangle is in device pixels: 64 of them at a ratio of 2 are 32 points, which makes
        // the margin (44 - 32) / 2 = 6. It is used on both sides of the icon.
        const double usedHeight = oldUsedRect_.height() / icon.devicePixelRatio();
        margin = (KTInfoView_HeaderHeight - usedHeight) / 2;
        p.drawPixmap(QRectF(QPointF(10 + margin, (KTInfoView_HeaderHeight - iconSize.height()) / 2), iconSize), icon,
                     QRectF(icon.rect()));
    }

    // The header title, cut with an ellipsis before the right edge.
    const QString name = controller_ ? controller_->name() : QString();
    const QFontMetricsF tfm(titleFont());
    const double tx = 10 + margin + iconSize.width() + margin;
    double tw = tfm.horizontalAdvance(name);
    // With the title starting at 60, a text wider than 123 would pass 183 and is given 195 - 8 -
    // 60 = 127 points instead.
    if (tx + tw > W - 12)
        tw = W - 8 - tx;
    p.setFont(titleFont());
    p.setPen(Qt::black);
    p.drawText(QRectF(tx, (KTInfoView_HeaderHeight - tfm.height()) / 2, tw, tfm.height()), Qt::AlignLeft | Qt::AlignTop,
               tfm.elidedText(name, Qt::ElideRight, tw));

    const QColor lineColour = white(0.89, 0.95);
    p.fillRect(QRectF(11, KTInfoView_HeaderHeight, W - 12, 1), lineColour);

    // The rows.
    const QFont font = rowFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    const QList<QAction*> list = entries();
    double position = 0;
    for (int i = 0; i < list.count(); ++i) {
        QAction* entry = list.at(i);
        const double rh = rowHeightOf(entry, fm);
        const QRectF row(0, offset().y() + 2 + position, W, rh);
        // Refreshes what hoverAtY() reads, so that hit testing follows the rows now on screen.
        if (i == 0) {
            lastHeaderHeight_ = offset().y() + 2;
            lastRowHeight_ = rh;
        }
        position += rh;
        // An entry without text is drawn as a line as well and, like a disabled one, does not
        // light up.
        const bool separator = entry->isSeparator() || entry->text().isEmpty();
        const bool highlighted = i == cursorHover_ && !separator && entry->isEnabled() && flashCount_ % 2 == 0;
        if (highlighted) {
            fillHighlight(p, row);
            p.fillRect(QRectF(row.left(), row.top(), row.width(), 1), rgb(0.28, 0.40, 0.92));
            p.fillRect(QRectF(row.left(), row.bottom() - 1, row.width(), 1), rgb(0.05, 0.22, 0.91));
        }
        if (separator) {
            p.fillRect(QRectF(11, row.top() + 7, W - 12, 1), lineColour);
            continue;
        }
        double shift = 0;
        if (!entry->icon().isNull()) {
            const QPixmap image = entry->icon().pixmap(16, 16);
            const QSizeF s = KTImage::pointSize(image);
            p.drawPixmap(QRectF(QPointF(32, row.center().y() - s.height() / 2), s), image, QRectF(image.rect()));
            shift = s.width() + 4;
        }
        QColor colour = rowColor(highlighted);
        if (!entry->isEnabled())
            colour = white(0, 0.35);
        p.setPen(colour);
        // The text ends at 195 - 22 = 173 with or without an icon: an icon 16 wide moves the start
        // from 32 to 52, and the elision width drops from 141 to 121.
        const double textWidth = W - 22 - 32;
        const QRectF textRect(32 + shift, row.center().y() - fm.height() / 2 - 1, textWidth, fm.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(entry->text(), Qt::ElideRight, textWidth - shift));
    }
    lastMaxHeight_ = ih;

    // The footer.
    p.fillRect(QRectF(11, offset().y() + 6 + position, W - 12, 1), lineColour);
    const QRectF footer =
        QRectF(10, offset().y() + 7 + position, W - 10, KTInfoView_ShowInfoHeight - 1).adjusted(1, 1, -1, -1);
    const bool footerLit = cursorHover_ == -2 && flashCount_ % 2 == 0;
    if (footerLit) {
        const QPainterPath shape = bottomOnlyRoundedBezierPathInRect(footer, 4);
        fillHighlight(p, footer, &shape);
    }
    p.setPen(rowColor(footerLit));
    p.drawText(footer.translated(0, -1), Qt::AlignCenter, RNL("Show Information"));

    // Without a window shadow on every desktop, a hairline keeps the white bubble apart from a
    // white list behind it.
    p.setClipping(false);
    // Drawn last, over the row fills. The half-point inset lets the 1-wide pen cover whole points
    // along the body's edges.
    p.setPen(QPen(white(0, 0.22), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(almostRoundedBezierPathInRect(QRectF(0.5, 0.5, W - 1, ih - 1), 5, true));
}
