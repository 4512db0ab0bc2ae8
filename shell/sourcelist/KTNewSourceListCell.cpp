/*
 * Paints one row of the source list: a plain heading, or an object row with a coloured capsule,
 * icon and name, either with a round button at the right end. drawWithFrame() does the layout and
 * picks the branch by label, while the helpers supply colour, image name and text. Painting order
 * is stacking order, so the highlight comes after the capsule and the text last. The rectangles
 * used are kept until the next drawing.
 */
#include "shell/sourcelist/KTNewSourceListCell.h"

#include "platform/KTImage.h"
#include "shell/sourcelist/KTNewSourceList.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

const QString KTSourceListLabelRed = QStringLiteral("red");
const QString KTSourceListLabelOrange = QStringLiteral("orange");
const QString KTSourceListLabelYellow = QStringLiteral("yellow");
const QString KTSourceListLabelGreen = QStringLiteral("green");
const QString KTSourceListLabelBlue = QStringLiteral("blue");
const QString KTSourceListLabelPurple = QStringLiteral("purple");
const QString KTSourceListLabelGray = QStringLiteral("gray");
const QString KTSourceListLabelClear = QStringLiteral("clear");
// Marks a heading row. It has no entry in baseColorForLabel(), as the heading branch returns
// before a colour is looked up.
const QString KTSourceListLabelNA = QStringLiteral("n/a");

const float actionButtonDiameter = 14.0f;
const float actionButtonMargin = 3.0f;

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); }

QPainterPath capsule(const QRectF& r)
{
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}

}  // namespace

// Null when no list is held or the object is not a KTNewSourceList; drawWithFrame() tests for
// that.
KTNewSourceList* KTNewSourceListCell::tableView() const
{
    return qobject_cast<KTNewSourceList*>(tableView_.data());
}

void KTNewSourceListCell::setTableView(KTNewSourceList* list)
{
    tableView_ = list;
}

// Empty for an unknown name, which differs from clear: clear is a known, fully transparent colour
// whose row gets no capsule at all, while an unknown name still gets the gloss.
std::optional<QColor> KTNewSourceListCell::baseColorForLabel(const QString& label)
{
    if (label == KTSourceListLabelClear)
        return QColor::fromRgbF(1, 1, 1, 0);
    if (label == KTSourceListLabelRed)
        return rgb(1.0, 0.47, 0.44);
    if (label == KTSourceListLabelOrange)
        return rgb(0.98, 0.72, 0.35);
    if (label == KTSourceListLabelYellow)
        return rgb(0.95, 0.88, 0.37);
    if (label == KTSourceListLabelGreen)
        return rgb(0.75, 0.87, 0.37);
    if (label == KTSourceListLabelBlue)
        return rgb(0.42, 0.71, 1.0);
    if (label == KTSourceListLabelPurple)
        return rgb(0.80, 0.63, 0.87);
    if (label == KTSourceListLabelGray)
        return rgb(0.72, 0.72, 0.72);
    return std::nullopt;
}

// State 2 is pressed, -1 hovered and anything else normal; drawWithFrame() takes 0 as no button
// and asks for no name then. In an inactive window, a highlighted object row with its button
// hovered gives KTNewSourceList_ActionButton_Highlighted_Hover_Inactive.
QString KTNewSourceListCell::buttonImageName(bool addButton, bool main, bool highlighted, int state)
{
    const QString base = addButton ? QStringLiteral("KTNewSourceList_AddButton_") : QStringLiteral("KTNewSourceList_ActionButton_");
    const QString stateName = state == 2 ? QStringLiteral("Clicked") : state == -1 ? QStringLiteral("Hover") : QStringLiteral("Normal");
    QString name = base + (highlighted ? QStringLiteral("Highlighted_") : QString()) + stateName;
    // The highlighted normal image has no inactive variant.
    if (!main && !(highlighted && state == 1))
        name += QStringLiteral("_Inactive");
    return name;
}

void KTNewSourceListCell::drawText(QPainter& p, const QRectF& rect, bool onSelection) const
{
    const bool heading = label_ == KTSourceListLabelNA;
    QFont f = font_;
    if (heading)
        f.setBold(true);
    else if (onSelection)
        f.setBold(true);
    p.setFont(f);
    const QFontMetricsF fm(f);
    QColor colour = heading ? rgb(0.39, 0.45, 0.53) : (onSelection ? Qt::white : rgb(0.1, 0.1, 0.1));
    const QString text = fm.elidedText(text_, Qt::ElideRight, rect.width());
    // Centres the line: in a rect 20 high, a font 14 high with ascent 11 has its baseline at 3 +
    // 11 = 14.
    const double baseline = rect.y() + (rect.height() - fm.height()) / 2 + fm.ascent();
    if (heading || onSelection) {
        // A one-point shadow under the text, as the source list's own type has.
        p.setPen(heading ? rgb(1, 1, 1, 0.6) : rgb(0, 0, 0, 0.35));
        p.drawText(QPointF(rect.x(), baseline + 1), text);
    }
    p.setPen(colour);
    p.drawText(QPointF(rect.x(), baseline), text);
}

void KTNewSourceListCell::drawWithFrame(QPainter& p, const QRectF& frame, QWidget* controlView)
{
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const bool main = controlView && controlView->window()->isActiveWindow();
    // The button spans x + w - 15 to x + w - 1, inside the 18 points that pill and text give up
    // when a button state is set.
    const QRectF buttonRect(x + w - actionButtonMargin - actionButtonDiameter + 2, y + actionButtonMargin,
                            actionButtonDiameter, actionButtonDiameter);
    // Cleared first, so that a part not drawn this time leaves a null rectangle instead of an old
    // one.
    lastButtonRect_ = QRectF();
    lastPillRect_ = QRectF();
    lastTextRect_ = QRectF();

    if (label_ == KTSourceListLabelNA) {
        if (hasAddButton_ && actionButtonState_ != 0) {
            p.drawPixmap(buttonRect, KTImage::named(buttonImageName(true, main, isHighlighted_, actionButtonState_)), QRectF());
            lastButtonRect_ = buttonRect;
        }
        double w1 = w - 3;
        if (actionButtonState_ != 0)
            w1 -= 18;
        if (w1 > 1 && h > 1) {
            lastTextRect_ = QRectF(x, y, w1, h);
            drawText(p, lastTextRect_, false);
        }
        return;
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF pill(x, y + 1, w, h - 2);
    if (actionButtonState_ != 0)
        pill.setWidth(w - 18);
    lastPillRect_ = pill;
    const std::optional<QColor> base = baseColorForLabel(label_);
    const bool clear = label_ == KTSourceListLabelClear;
    if (!clear) {
        // An unknown label name has no colour; its capsule stays empty.
        if (base)
            p.fillPath(capsule(pill), *base);
        QLinearGradient gloss(pill.topLeft(), pill.bottomLeft());
        gloss.setColorAt(0, rgb(1, 1, 1, 0.46));
        gloss.setColorAt(1, rgb(1, 1, 1, 0));
        p.fillPath(capsule(pill), gloss);
    }
    if (isHighlighted_ && !clear) {
        // The inset of 2 leaves a rim of the label colour around the selection.
        const QRectF q = pill.adjusted(2, 2, -2, -2);
        p.fillPath(capsule(q), Qt::white);
        KTNewSourceList* list = tableView();
        if (list && list->isDraggingImage()) {
            QColor top = rgb(0.31, 0.53, 0.81), bottom = rgb(0.15, 0.39, 0.71);
            if (!controlView->hasFocus() || !controlView->window()->isActiveWindow()) {
                top = rgb(0.61, 0.67, 0.80);
                bottom = rgb(0.47, 0.54, 0.69);
            }
            // Tested last so that grey wins, because an inactive window also meets the condition
            // above.
            if (!main) {
                top = rgb(0.69, 0.69, 0.69);
                bottom = rgb(0.57, 0.57, 0.57);
            }
            QLinearGradient g(q.topLeft(), q.bottomLeft());
            g.setColorAt(0, top);
            g.setColorAt(1, bottom);
            p.fillPath(capsule(q), g);
        } else if (list) {
            p.save();
            // The list paints within the clip it is given, so the capsule shapes the highlight;
            // intersecting keeps a clip the painter already had.
            p.setClipPath(capsule(q), Qt::IntersectClip);
            list->highlightSelectionInClipRect(p, frame);
            p.restore();
        }
    }
    p.restore();

    double t = 7;
    if (!image_.isNull()) {
        const QSize is = KTImage::pointSize(image_);
        p.drawPixmap(QRectF(x + 10, y + 2, is.width(), is.height()), image_, QRectF());
        t = 28;
    }
    if (actionButtonState_ != 0) {
        p.drawPixmap(buttonRect, KTImage::named(buttonImageName(false, main, isHighlighted_, actionButtonState_)), QRectF());
        lastButtonRect_ = buttonRect;
    }
    // Text starts at 7, or at 28 after an icon. For w = 200 with icon and button it is 200 - 3 -
    // 28 - 18 = 151 wide and ends at 179, just short of the pill's end at 182.
    double w1 = w - 3 - t;
    if (actionButtonState_ != 0)
        w1 -= 18;
    if (w1 > 1 && h > 1) {
        lastTextRect_ = QRectF(x + t, y, w1, h);
        drawText(p, lastTextRect_, isHighlighted_);
    }
}
