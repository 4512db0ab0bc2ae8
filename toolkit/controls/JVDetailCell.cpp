/*
 * Draws list rows from one set of fields that is refilled for each row. paint() first fills the
 * fields through the owner's hook or from the model, then has the style draw the row's background,
 * and last calls drawWithFrame for the contents. That method works inwards from both ends: the
 * icon's width at the left and the width taken at the right decide what is left for the texts. It
 * records the placed rectangles in layout_, which the next row drawn overwrites.
 */
#include "toolkit/controls/JVDetailCell.h"

#include "toolkit/controls/KTControlFont.h"
#include "toolkit/controls/KTControlImage.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

QColor rgb255(int r, int g, int b, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(alpha));
}

// Moves each channel the given fraction of the way to the other colour and keeps the alpha of the
// first: 153 blended towards white by 0.7 gives 153 + 102 * 0.7, about 224.
QColor blend(const QColor& c, const QColor& towards, qreal fraction)
{
    return QColor::fromRgbF(float(c.redF() + (towards.redF() - c.redF()) * fraction),
                            float(c.greenF() + (towards.greenF() - c.greenF()) * fraction),
                            float(c.blueF() + (towards.blueF() - c.blueF()) * fraction), c.alphaF());
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

struct TextStyle {
    QFont font;
    QColor color;
    bool shadow = false;
};

// An empty text measures 0 by 0 rather than one line high, so a missing information text claims no
// height in the choice between one and two lines.
QSizeF measure(const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

// Cuts the text to the rectangle's width with the metrics of the font it is drawn in, so a bold
// text is cut by its bold width. Only the horizontal part of the alignment counts; the caller
// places the text vertically through the rectangle's top.
void drawText(QPainter& p, const QRectF& rect, const QString& text, const TextStyle& style,
              Qt::TextElideMode elide, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(style.font);
    const QString shown = metrics.elidedText(text, elide, std::max<qreal>(0, rect.width()));
    p.setFont(style.font);
    const int flags = int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    if (style.shadow) {
        // The light shadow under a bold white text.
        p.setPen(QColor::fromRgbF(0, 0, 0, 0.2f));
        p.drawText(rect.translated(0, 1), flags, shown);
    }
    p.setPen(style.color);
    p.drawText(rect, flags, shown);
}

QPainterPath capsule(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

JVDetailCell::JVDetailCell(QObject* parent) : QStyledItemDelegate(parent) {}

// Fields are copied one by one because a QObject has no copy constructor; a new field must be
// added here too. The layout is left empty, as the new cell has drawn nothing.
JVDetailCell* JVDetailCell::copy(QObject* parent) const
{
    auto* cell = new JVDetailCell(parent);
    cell->image_ = image_;
    cell->statusImage_ = statusImage_;
    cell->altImage_ = altImage_;
    cell->mainText_ = mainText_;
    cell->infoText_ = infoText_;
    cell->lineBreakMode_ = lineBreakMode_;
    cell->statusNumber_ = statusNumber_;
    cell->importantStatusNumber_ = importantStatusNumber_;
    cell->boldAndWhiteOnHighlight_ = boldAndWhiteOnHighlight_;
    cell->top_ = top_;
    cell->enabled_ = enabled_;
    cell->imageScaling_ = imageScaling_;
    cell->alignment_ = alignment_;
    cell->willDisplay_ = willDisplay_;
    return cell;
}

void JVDetailCell::setImageScaling(int scaling)
{
    imageScaling_ = (scaling == ScaleProportionallyDown || scaling == ScaleNone) ? scaling : ScaleProportionallyDown;
}

QFont JVDetailCell::font() const
{
    return KTControlFont::system(11.7);
}

QFont JVDetailCell::badgeFont()
{
    QFont font = KTControlFont::boldSystem(11);
    // The families are tried in order, ending with the application's own, while size and weight
    // stay those of the bold system font.
    font.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QApplication::font().family()});
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}

// An invalid or null value clears only the image and leaves the main text as it was.
void JVDetailCell::setObjectValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        image_ = QPixmap();
    } else if (value.metaType() == QMetaType::fromType<QPixmap>()) {
        image_ = value.value<QPixmap>();
    } else if (value.metaType() == QMetaType::fromType<QImage>()) {
        image_ = QPixmap::fromImage(value.value<QImage>());
    } else if (value.metaType() == QMetaType::fromType<QIcon>()) {
        image_ = value.value<QIcon>().pixmap(16, 16);
    } else if (value.metaType() == QMetaType::fromType<QString>()) {
        setMainText(value.toString());
    }
}

// A role the model does not supply yields an empty text, a null pixmap or 0, so nothing read here
// lingers from the row drawn before. The line break mode, alignment, scaling and bold setting are
// not touched and hold for the whole list.
void JVDetailCell::readFromModel(const QModelIndex& index)
{
    auto pixmap = [&](int role) {
        const QVariant v = index.data(role);
        if (v.metaType() == QMetaType::fromType<QPixmap>())
            return v.value<QPixmap>();
        if (v.metaType() == QMetaType::fromType<QImage>())
            return QPixmap::fromImage(v.value<QImage>());
        if (v.metaType() == QMetaType::fromType<QIcon>())
            return v.value<QIcon>().pixmap(16, 16);
        return QPixmap();
    };
    mainText_ = index.data(Qt::DisplayRole).toString();
    image_ = pixmap(Qt::DecorationRole);
    infoText_ = index.data(InformationTextRole).toString();
    statusImage_ = pixmap(StatusImageRole);
    altImage_ = pixmap(HighlightedImageRole);
    statusNumber_ = index.data(StatusNumberRole).toUInt();
    importantStatusNumber_ = index.data(ImportantStatusNumberRole).toUInt();
    enabled_ = index.flags() & Qt::ItemIsEnabled;
}

void JVDetailCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Qt calls paint() on a const delegate, yet the shared fields must change for each row. With a
    // hook the model is not read at all, so the hook has to set every field that differs between
    // rows, or the last row's value shows again.
    auto* self = const_cast<JVDetailCell*>(this);
    if (willDisplay_)
        self->willDisplay_(*self, index);
    else
        self->readFromModel(index);

    // The selection behind the row is the view's (the application's highlight).
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are removed because drawWithFrame draws them itself; the style is left with
    // the background alone.
    background.text.clear();
    background.icon = QIcon();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, view);

    painter->save();
    drawWithFrame(*painter, option.rect, view, option.state & QStyle::State_Selected);
    painter->restore();
}

QSize JVDetailCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows are at least 17 points high, even where the style would settle for less.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 17));
    return size;
}

void JVDetailCell::drawWithFrame(QPainter& p, const QRectF& frame, const QWidget* view, bool highlighted) const
{
    // Starts empty, so the rectangle of a part that is not drawn for this row stays null.
    layout_ = Layout();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // 1. A focused selection: the view holds the focus of the active window.
    const bool focused = highlighted && view && view->hasFocus() && view->isActiveWindow();

    // 2-4. Attributes of the two texts.
    const QColor alternate = Qt::white;  // text on a focused selection
    // The Active group is named outright, so the text colour does not change when the window loses
    // activation.
    const QColor control = view ? view->palette().color(QPalette::Active, QPalette::Text) : QColor(Qt::black);
    TextStyle main{font(), focused ? alternate : (enabled_ ? control : withAlpha(control, disabledFraction))};
    TextStyle info{KTControlFont::toolTips(9),
                   focused ? alternate : withAlpha(control, enabled_ ? 1.5 * disabledFraction : 0.4)};

    // 5. Sizes, measured before the bold forms below.
    const QSizeF SM = measure(mainText_, main.font);
    const QSizeF SI = measure(infoText_, info.font);

    // 6. Bold and white on a selected row.
    if (boldAndWhiteOnHighlight_ && highlighted) {
        main.font = KTControlFont::boldSystem(11.5);
        info.font = KTControlFont::boldSystem(9);
        // Replaces the colours chosen above, and applies to a selected row even when the view has
        // no focus.
        main.color = info.color = enabled_ ? QColor(Qt::white) : withAlpha(Qt::white, disabledFraction);
        main.shadow = info.shadow = true;
    }

    // 7-8. The icon, left-aligned in F; the highlighted image replaces it on a focused selection.
    const QRectF F(frame.x() + 1, frame.y(), frame.width() - 1, frame.height());
    QPixmap icon = (focused && !altImage_.isNull()) ? altImage_ : image_;
    qreal IW = 0;
    if (!icon.isNull()) {
        QSizeF size = KTControlImage::pointSize(icon);
        IW = size.width();
        // Only an icon that is too tall is scaled, and its width follows: 32 by 32 in a row 16
        // high becomes 16 by 16. A smaller icon keeps its size.
        if (imageScaling_ == ScaleProportionallyDown && size.height() > F.height() && size.height() > 0) {
            IW = size.width() * F.height() / size.height();
            size = QSizeF(IW, F.height());
        }
        const QRectF target(F.x(), F.y() + (F.height() - size.height()) / 2, size.width(), size.height());
        p.save();
        p.setOpacity(enabled_ ? 1.0 : disabledFraction);
        // The source is the whole pixmap in its own pixels, so the target alone sets the drawn
        // size.
        p.drawPixmap(target, icon, QRectF(QPointF(0, 0), QSizeF(icon.size())));
        p.restore();
    }

    // 10-11. The right end: a status image or the count badges.
    qreal RW = statusImage_.isNull() ? 0 : KTControlImage::pointSize(statusImage_).width() + 2;
    // The gap before the texts is wider after an icon than at the bare left edge.
    const qreal G = IW != 0 ? 5 : 3;
    if (statusImage_.isNull() && (statusNumber_ != 0 || importantStatusNumber_ != 0)) {
        const QFont badge = badgeFont();
        QColor badgeText = Qt::white;
        QColor C = statusNumber_ == 0 ? rgb255(212, 146, 138) : rgb255(153, 171, 197);
        if (highlighted) {
            badgeText = blend(C, Qt::black, 0.2);
            C = blend(C, Qt::white, 0.7);
        }
        const QFontMetricsF badgeMetrics(badge);
        const QString N = QString::number(statusNumber_ != 0 ? statusNumber_ : importantStatusNumber_);
        RW = 12 + badgeMetrics.horizontalAdvance(N);
        if (F.width() <= IW + G + RW) {
            RW = 0;  // no room: the texts get the width
        } else {
            const qreal r = importantStatusNumber_ != 0 ? 8 : 7;
            // The main capsule ends 2 points from the right edge. With a number 8 wide, RW is 20
            // and the capsule runs from right - 22 to right - 2.
            const QRectF M(F.right() - RW - 2, F.y() + F.height() / 2 - r, RW, 2 * r);
            p.setFont(badge);
            if (importantStatusNumber_ != 0) {
                const QString N2 = QString::number(importantStatusNumber_);
                const qreal n2 = badgeMetrics.horizontalAdvance(N2);
                RW = RW + 10 + n2;
                // The red capsule reaches 10 points under the main one. With both numbers 8 wide,
                // RW becomes 38 and it runs from right - 40 to right - 12, while the main capsule
                // starts at right - 22.
                const QRectF I(F.right() - RW - 2, F.y() + F.height() / 2 - 7, n2 + 20, 14);
                p.fillPath(capsule(I, 7), highlighted ? QColor(Qt::white) : rgb255(235, 59, 62, 0.85));
                p.setPen(badgeText);
                // Shifted 3 points left, since the right end of this capsule is about to be
                // covered.
                p.drawText(QRectF(I.x() - 3, I.y(), I.width(), 14), Qt::AlignCenter | Qt::TextSingleLine, N2);
                layout_.importantBadgeRect = I;
            }
            // Filled after the red capsule so that it lies on top; the outline below then parts
            // the two.
            p.fillPath(capsule(M, r), C);
            if (importantStatusNumber_ != 0) {
                p.setPen(QPen(highlighted ? rgb255(148, 171, 201) : QColor(Qt::white), 1.25));
                p.setBrush(Qt::NoBrush);
                p.drawPath(capsule(M, r));
            }
            p.setPen(badgeText);
            p.drawText(M.translated(0, importantStatusNumber_ != 0 ? 1 : 0), Qt::AlignCenter | Qt::TextSingleLine, N);
            layout_.badgeRect = M;
            layout_.badgeRadius = r;
            // Keeps the texts off the capsules: they end 5 points, less the 2 point margin, before
            // the leftmost one.
            RW = RW + 5;
        }
    }

    // 12. The texts.
    const qreal X0 = F.x() + IW + G;
    // With a frame 200 wide at x 0 and an icon 16 wide, F starts at 1 and is 199 wide, so the
    // texts start at 22 and have 178 points when nothing stands at the right.
    const qreal TW = F.width() - IW - 5 - RW;
    const qreal CY = F.y() + F.height() / 2;
    // Two lines need more than 2 points to spare: heights of 14 and 11 stay on one line in a row
    // of 27 and split in a row of 28. On one line the information text is dropped.
    const bool oneLine = (infoText_.isEmpty() && !mainText_.isEmpty()) || SM.height() + SI.height() >= F.height() - 2;
    if (oneLine) {
        if (F.height() >= SM.height()) {
            const QRectF rect(X0, CY - SM.height() / 2, TW, measure(mainText_, main.font).height());
            drawText(p, rect, mainText_, main, Qt::ElideRight, alignment_);
            layout_.mainTextRect = rect;
        }
    } else if (!mainText_.isEmpty() && !infoText_.isEmpty() && F.height() >= SM.height()) {
        const QRectF mainRect(X0, CY - SM.height() + 1.5, TW, measure(mainText_, main.font).height());
        // The information text starts its own regular height below the main text's top. With
        // heights 14 and 11 and the centre at 17, the tops are 4.5 and 15.5.
        const QRectF infoRect(X0, CY + SI.height() - SM.height() + 1.5, TW, measure(infoText_, info.font).height());
        drawText(p, mainRect, mainText_, main, lineBreakMode_, alignment_);
        drawText(p, infoRect, infoText_, info, lineBreakMode_, alignment_);
        layout_.mainTextRect = mainRect;
        layout_.infoTextRect = infoRect;
    }

    // 13. The status image, centred vertically, 2 points from the right edge.
    if (!statusImage_.isNull()) {
        const QSizeF size = KTControlImage::pointSize(statusImage_);
        // A status image taller than the row is not drawn, though its width stays reserved.
        if (size.height() <= F.height()) {
            const QPointF at(F.right() - RW, F.y() + F.height() / 2 - size.height() / 2);
            p.save();
            p.setOpacity(enabled_ ? 1.0 : disabledFraction);
            KTControlImage::draw(p, at, statusImage_);
            p.restore();
            layout_.statusImageRect = QRectF(at, size);
        }
    }
}
