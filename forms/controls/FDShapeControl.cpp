/*
 * Paints a decorative shape and moves its attributes in and out of the archive. Reading passes the
 * stored values through the helpers below, which bound them or drop them, so drawing can use them
 * without further checks. setTitle() decides whether a title is formatted and discards the cached
 * FDShapeTitle; the next draw() makes a new one through showFormattedTitle(), and its changed
 * signal asks for another paint. Until formatting can be shown, the title is drawn as plain
 * characters.
 */
#include "forms/controls/FDShapeControl.h"

#include "forms/controls/FDControlCoder.h"
#include "platform/KTList.h"
#include "toolkit/controls/KTShownText.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtMath>
#include <cmath>

namespace {

// A colour archives as a colour object; text in "#AARRGGBB" form is read too.
std::optional<QColor> colorFrom(const QVariant& v)
{
    if (v.typeId() == QMetaType::QColor) {
        const QColor c = v.value<QColor>();
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    }
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString();
    // The length is bounded before parsing. "#80FF0000" reads as half-transparent red, and the
    // colour names QColor knows are read as well.
    if (text.isEmpty() || text.size() > 32)
        return std::nullopt;
    const QColor c = QColor::fromString(text);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

// The picture's size is checked before any pixel is decoded.
QImage imageFrom(const QVariant& v)
{
    if (v.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = v.toByteArray();
    if (bytes.isEmpty() || bytes.size() > FDShapeControl::kMaxImageBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A picture whose format does not report a size up front is refused too, since its size could
    // not be bounded before decoding.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > FDShapeControl::kMaxImageSide || size.height() > FDShapeControl::kMaxImageSide)
        return {};
    return reader.read();
}

// Too many stops refuse the whole gradient, but a malformed stop is just skipped. With no usable
// stop left the result is none, and draw() falls back to the fill colour.
std::optional<QGradientStops> gradientFrom(const QVariant& v)
{
    if (v.typeId() != qMetaTypeId<KTList>())
        return std::nullopt;
    const KTList stops = v.value<KTList>();
    if (stops.count() == 0 || stops.count() > FDShapeControl::kMaxGradientStops)
        return std::nullopt;
    QGradientStops g;
    for (const QVariant& item : stops) {
        if (item.typeId() != qMetaTypeId<KTList>())
            continue;
        const KTList stop = item.value<KTList>();
        if (stop.count() != 2)
            continue;
        bool ok = false;
        const double at = stop.at(0).toDouble(&ok);
        const std::optional<QColor> c = colorFrom(stop.at(1));
        // QGradient ignores positions outside 0 to 1, so a stop stored at 1.5 is moved to 1.0
        // instead of being lost.
        if (ok && std::isfinite(at) && c)
            g.append({std::clamp(at, 0.0, 1.0), *c});
    }
    if (g.isEmpty())
        return std::nullopt;
    return g;
}

// A shadow keeps its numbers, texts and colours; anything else in it is dropped.
KTDict shadowFrom(const QVariant& v)
{
    // Too many keys drop the whole shadow, an unsuitable entry just itself. Nested lists and
    // dictionaries are among the kinds dropped, which keeps the result flat.
    if (v.typeId() != qMetaTypeId<KTDict>())
        return KTDict();
    const KTDict in = v.value<KTDict>();
    if (in.count() > FDShapeControl::kMaxShadowKeys)
        return KTDict();
    KTDict out = KTDict::make();
    for (const QString& key : in.keys()) {
        const QVariant value = in.value(key);
        const int type = value.typeId();
        if (type == QMetaType::QColor || type == QMetaType::Bool || type == QMetaType::Int
            || type == QMetaType::LongLong || type == QMetaType::Double
            || (type == QMetaType::QString && value.toString().size() <= 256))
            out.set(key, value);
    }
    return out;
}

// The title's first length characters (one less rather than half a character), with the runs
// over them. A title without runs of its own keeps its attributes: its HTML form is shown as
// plain text (see setTitle), so it is never read here either.
KTAttributedString leftOf(const KTAttributedString& title, qsizetype length)
{
    const QString text = title.string();
    if (text.size() <= length)
        return title;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    if (!title.hasOwnRuns())
        return KTAttributedString(text.left(length), title.attributes());
    QList<KTAttributedString::Run> kept;
    qsizetype covered = 0;
    for (const KTAttributedString::Run& run : title.runs()) {
        if (covered >= length)
            break;
        // The run that crosses the cut is shortened: runs of 3000 and 2000 characters cut at 4096
        // become 3000 and 1096, so they still add up to the text.
        kept.append({std::min(run.length, length - covered), run.attributes});
        covered += kept.last().length;
    }
    const std::optional<KTAttributedString> cut = KTAttributedString::withRuns(text.left(length), kept);
    return cut ? *cut : KTAttributedString(text.left(length));
}

// Text is refused even when it spells a number, and so are infinity and NaN; the fallback is
// returned instead. Callers can therefore clamp the result and convert it to an integer.
double numberFrom(const QVariant& v, double fallback)
{
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && std::isfinite(n) && v.typeId() != QMetaType::QString ? n : fallback;
}

}  // namespace

FDShapeControl::FDShapeControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    resize(60, 40);
}

// The inset centres a one-wide outline on whole pixels. A circle in a 60 by 40 view first becomes
// 40 by 40, then runs from 0.5 to 39.5 both ways.
QRectF FDShapeControl::pathRect(int type, const QSizeF& size)
{
    QRectF r(QPointF(0, 0), size);
    if (type == Square || type == Circle) {
        const qreal s = std::min(size.width(), size.height());
        r = QRectF(0, 0, s, s);
    }
    return r.adjusted(0.5, 0.5, -0.5, -0.5);
}

// Turns the direction round: 90 gives 270, and 270 gives 450, then 90. One subtraction is enough
// because reading keeps stored angles between -360 and 360; a negative result does no harm to the
// sine and cosine in draw().
float FDShapeControl::drawnGradientAngle(float angle)
{
    float a = angle + 180.0f;
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

// Paints at most one fill, a picture before a gradient before a colour, then the outline over it
// and the title last. The picture is stretched over the whole view, not clipped to the path. An
// unknown shape type leaves the path empty, so it gets no gradient, colour or outline, but still
// its picture and title.
void FDShapeControl::draw(QPainter& p, const QSizeF& size) const
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = pathRect(shapeType_, size);
    QPainterPath path;
    if (shapeType_ == Rectangle || shapeType_ == Square)
        path.addRect(r);
    else if (shapeType_ == Oval || shapeType_ == Circle)
        path.addEllipse(r);
    if (!backgroundImage_.isNull()) {
        p.drawImage(QRectF(QPointF(0, 0), size), backgroundImage_);
    } else if (fillGradient_ && !path.isEmpty()) {
        // The angle counts anticlockwise from the x axis, as on the screen upwards.
        const qreal rad = qDegreesToRadians(qreal(drawnGradientAngle(fillGradientAngle_)));
        const QPointF c = r.center();
        // Half the diagonal makes the gradient line reach past the shape at any angle. The default
        // angle of 90 is drawn at 270; with y growing downwards, d then points down, so the first
        // stop lies at the top and the last at the bottom.
        const qreal half = std::hypot(r.width(), r.height()) / 2;
        const QPointF d(std::cos(rad) * half, -std::sin(rad) * half);
        QLinearGradient g(c - d, c + d);
        g.setStops(*fillGradient_);
        p.fillPath(path, g);
    } else if (fillColor_ && !path.isEmpty()) {
        p.fillPath(path, *fillColor_);
    }
    // The width is tested because Qt draws a pen of width 0 as a one-pixel line, not as nothing.
    if (strokeColor_ && strokeWidth_ > 0 && !path.isEmpty()) {
        QPen pen(*strokeColor_);
        pen.setWidthF(strokeWidth_);
        p.strokePath(path, pen);
    }
    if (title_.string().isEmpty())
        return;
    if (title_.hasOwnRuns()) {
        const FDShapeTitle* formatted = showFormattedTitle();
        if (formatted->shown() == FDShapeTitle::Shown::Formatted || formatted->shown() == FDShapeTitle::Shown::Picture) {
            // What a run does not set is the shape's own font and text colour.
            formatted->draw(p, size, palette().color(QPalette::WindowText));
            return;
        }
    }
    // Plain, or formatted but not (yet) shown so: its characters in the shape's font.
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, shownTitle(size));
}

// What of the title the shape's room shows (a stored title may be megabytes long): no more lines
// than its height holds, each no wider than its width, a character counted at least a pixel wide.
QString FDShapeControl::shownTitle(const QSizeF& size) const
{
    // The extra line covers one that fits only in part: a height of 40 with a line spacing of 16
    // gives 2 + 1 lines.
    return KTShownText::cut(title_.string(), size.width(), int(size.height() / std::max(1, fontMetrics().lineSpacing())) + 1);
}

// Keeps one FDShapeTitle per title and font: setTitle() drops it, and a changed font is noticed
// here. The old connection is cut first, so a replaced title that lives on elsewhere no longer
// repaints this shape. The members are mutable because draw() is const.
FDShapeTitle* FDShapeControl::showFormattedTitle() const
{
    if (!formatted_ || formatted_->font() != font()) {
        QObject::disconnect(formattedShown_);
        formatted_ = FDShapeTitle::of(title_, font());
        auto* self = const_cast<FDShapeControl*>(this);
        formattedShown_ = connect(formatted_.get(), &FDShapeTitle::changed, self, [self] { self->update(); });
    }
    formatted_->read();
    return formatted_.get();
}

// Steps in only for a formatted title that ended up shown as plain; other tooltips take the usual
// path. Returning true keeps QWidget from showing the stored tooltip itself.
bool FDShapeControl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && formatted_ && formatted_->shown() == FDShapeTitle::Shown::Plain) {
        const QString stored = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           stored.isEmpty() ? formatted_->word() : formatted_->word() + QStringLiteral("\n\n") + KTShownText::forToolTip(stored),
                           this);
        return true;
    }
    return QWidget::event(event);
}

// Formatting counts only if at least one run sets an attribute and withRuns() accepts the runs;
// otherwise just the characters are kept. draw() and encodeWithCoder() then go by hasOwnRuns()
// alone. It does not repaint, so a caller that changes a visible shape must call update().
void FDShapeControl::setTitle(const KTAttributedString& title)
{
    // Runs that set nothing are plain text; so is the report editor's whole-text form.
    QList<KTAttributedString::Run> runs;
    if (title.hasOwnRuns() || (title.hasAttributes() && !title.attributes().contains(QStringLiteral("HTML"))))
        runs = title.runs();
    const bool formatted = std::any_of(runs.cbegin(), runs.cend(), [](const KTAttributedString::Run& run) {
        return !run.attributes.isNull() && !run.attributes.isEmpty();
    });
    const std::optional<KTAttributedString> styled =
        formatted ? KTAttributedString::withRuns(title.string(), runs) : std::nullopt;
    title_ = styled ? *styled : KTAttributedString(title.string());
    QObject::disconnect(formattedShown_);
    formatted_.reset();
}

void FDShapeControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw(p, size());
}

// A colour, gradient, picture, title or shadow that is not set leaves its key out, which
// initWithCoder() reads back as none.
void FDShapeControl::encodeWithCoder(KTDict& a) const
{
    a.set(QStringLiteral("Shape Type"), shapeType_);
    if (strokeColor_)
        a.set(QStringLiteral("Stroke Color"), *strokeColor_);
    a.set(QStringLiteral("Stroke Width"), int(strokeWidth_));
    if (fillColor_)
        a.set(QStringLiteral("Fill Color"), *fillColor_);
    if (fillGradient_) {
        KTList stops = KTList::make();
        for (const QGradientStop& s : *fillGradient_)
            stops.append(QVariant(KTList{s.first, s.second}));  // one list per stop
        a.set(QStringLiteral("Fill Gradient"), stops);
    }
    a.set(QStringLiteral("Fill Gradient Angle"), double(fillGradientAngle_));
    // The picture is written as PNG whatever format it was read from.
    if (!backgroundImage_.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        backgroundImage_.save(&buffer, "PNG");
        a.set(QStringLiteral("Background Image"), bytes);
    }
    if (title_.hasOwnRuns())
        a.set(QStringLiteral("Title"), QVariant::fromValue(title_));
    else if (!title_.string().isEmpty())
        a.set(QStringLiteral("Title"), title_.string());
    // The archive gets a dictionary of its own, so later changes to either do not reach the other.
    if (shadow_)
        a.set(QStringLiteral("Shadow"), shadow_.deepCopy());
}

void FDShapeControl::initWithCoder(const KTDict& a)
{
    // Clamped before the cast, as converting a double outside the range of int is undefined. An
    // unknown type such as 7 is kept and archived again as 7.
    shapeType_ = int(std::clamp(numberFrom(a.value(QStringLiteral("Shape Type")), 0), -1e6, 1e6));
    strokeColor_ = colorFrom(a.value(QStringLiteral("Stroke Color")));
    strokeWidth_ = unsigned(std::clamp(numberFrom(a.value(QStringLiteral("Stroke Width")), 0), 0.0, 1000.0));
    fillColor_ = colorFrom(a.value(QStringLiteral("Fill Color")));
    fillGradient_ = gradientFrom(a.value(QStringLiteral("Fill Gradient")));
    // Whole turns are removed and the sign stays: 450 becomes 90, -450 becomes -90.
    fillGradientAngle_ = float(std::fmod(numberFrom(a.value(QStringLiteral("Fill Gradient Angle")), 0), 360.0));
    backgroundImage_ = imageFrom(a.value(QStringLiteral("Background Image")));
    const QVariant title = a.value(QStringLiteral("Title"));
    if (title.typeId() == QMetaType::QString)
        setTitle(title.toString().left(kMaxTitleLength));
    else if (title.userType() == qMetaTypeId<KTAttributedString>())
        setTitle(leftOf(title.value<KTAttributedString>(), kMaxTitleLength));
    else
        setTitle(QString());
    shadow_ = shadowFrom(a.value(QStringLiteral("Shadow")));
    update();
}

// The copy passes through the same limits as any archive, so a stroke width of 5000 comes back as
// 1000. The cast gives null if the archive yields no shape.
FDShapeControl* FDShapeControl::copy() const
{
    return dynamic_cast<FDShapeControl*>(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(this)));
}
