/*
 * Paints a rectangle, square, oval or circle with optional fill, outline and title, and converts
 * it to and from a KTDict record. Painting runs from paintEvent through draw, which reads the
 * shape's fields and changes none of them. encodeWithCoder leaves out absent options, and
 * initWithCoder reads a missing entry as an absent option and limits what it accepts. Copying is
 * one followed by the other, so a new field must be added to both to survive storing and copying.
 */
#include "forms/inspector/FDShapeControl.h"

#include "platform/KTList.h"

#include <QBuffer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace {

// HexArgb keeps the alpha, so a half-transparent colour survives the round trip through colorFrom.
QVariant colorValue(const std::optional<QColor>& c)
{
    return c ? QVariant(c->name(QColor::HexArgb)) : QVariant();
}

std::optional<QColor> colorFrom(const QVariant& v)
{
    const QString text = v.toString().left(32);
    if (text.isEmpty())
        return std::nullopt;
    const QColor c = QColor::fromString(text);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

QImage imageFrom(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > FDShapeControl::kMaxImageBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded, so an oversized picture costs no large
    // allocation. The product is taken in 64 bits because 65536 by 65536 would overflow an int.
    // The limit is on the area: 8192 by 2048 still passes.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > 4096LL * 4096LL)
        return {};
    return reader.read();
}

}  // namespace

FDShapeControl::FDShapeControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    resize(60, 40);
}

// Squares and circles take the shorter side and sit at the top left, not in the centre. The
// half-point inset puts a one-point outline wholly inside the widget: a square in 60 by 40 gets
// the rectangle from 0.5 to 39.5 both ways.
QRectF FDShapeControl::pathRect(int type, const QSizeF& size)
{
    QRectF r(QPointF(0, 0), size);
    if (type == Square || type == Circle) {
        const qreal s = std::min(size.width(), size.height());
        r = QRectF(0, 0, s, s);
    }
    return r.adjusted(0.5, 0.5, -0.5, -0.5);
}

float FDShapeControl::drawnGradientAngle(float angle)
{
    // A half turn is added and wrapped once: 90 gives 270, and 270 gives 450, then 90. One
    // subtraction is enough because initWithCoder keeps stored angles below 360.
    float a = angle + 180.0f;
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

void FDShapeControl::draw(QPainter& p, const QSizeF& size) const
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = pathRect(shapeType_, size);
    QPainterPath path;
    if (shapeType_ == Rectangle || shapeType_ == Square)
        path.addRect(r);
    else if (shapeType_ == Oval || shapeType_ == Circle)
        path.addEllipse(r);
    // The first fill present wins: image, then gradient, then plain colour. The image covers the
    // whole widget and is not clipped to the path. An unknown shape type leaves the path empty, so
    // only the image and the title are drawn.
    if (!backgroundImage_.isNull()) {
        p.drawImage(QRectF(QPointF(0, 0), size), backgroundImage_);
    } else if (fillGradient_ && !path.isEmpty()) {
        // The angle counts anticlockwise from the x axis, as on the screen upwards.
        const qreal rad = qDegreesToRadians(qreal(drawnGradientAngle(fillGradientAngle_)));
        const QPointF c = r.center();
        // Half the diagonal makes the gradient line reach past the edges at every angle. For a 59
        // by 39 rectangle it is about 35.4 to each side of the centre.
        const qreal half = std::hypot(r.width(), r.height()) / 2;
        const QPointF d(std::cos(rad) * half, -std::sin(rad) * half);
        QLinearGradient g(c - d, c + d);
        g.setStops(*fillGradient_);
        p.fillPath(path, g);
    } else if (fillColor_ && !path.isEmpty()) {
        p.fillPath(path, *fillColor_);
    }
    if (strokeColor_ && strokeWidth_ > 0 && !path.isEmpty()) {
        QPen pen(*strokeColor_);
        pen.setWidthF(strokeWidth_);
        p.strokePath(path, pen);
    }
    if (!title_.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, title_);
    }
}

void FDShapeControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    draw(p, size());
}

KTDict FDShapeControl::encodeWithCoder() const
{
    KTDict a = KTDict::make();
    a.set(QStringLiteral("Shape Type"), shapeType_);
    if (strokeColor_)
        a.set(QStringLiteral("Stroke Color"), colorValue(strokeColor_));
    a.set(QStringLiteral("Stroke Width"), int(strokeWidth_));
    if (fillColor_)
        a.set(QStringLiteral("Fill Color"), colorValue(fillColor_));
    if (fillGradient_) {
        KTList stops = KTList::make();
        for (const QGradientStop& s : *fillGradient_)
            stops.append(QVariant(KTList{s.first, s.second.name(QColor::HexArgb)}));  // one item per stop
        a.set(QStringLiteral("Fill Gradient"), stops);
    }
    a.set(QStringLiteral("Fill Gradient Angle"), double(fillGradientAngle_));
    if (!backgroundImage_.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        backgroundImage_.save(&buffer, "PNG");
        a.set(QStringLiteral("Background Image"), bytes);
    }
    if (!title_.isEmpty())
        a.set(QStringLiteral("Title"), title_);
    if (shadow_)
        a.set(QStringLiteral("Shadow"), shadow_.deepCopy());
    a.set(QStringLiteral("Frame"), QRect(geometry()));
    return a;
}

FDShapeControl* FDShapeControl::initWithCoder(const KTDict& a, QWidget* parent)
{
    auto* s = new FDShapeControl(parent);
    const QRect frame = a.value(QStringLiteral("Frame")).toRect();
    // An empty or oversized frame is ignored and the constructor's 60 by 40 stays.
    if (frame.isValid() && frame.width() <= 100000 && frame.height() <= 100000)
        s->setGeometry(frame);
    s->shapeType_ = a.value(QStringLiteral("Shape Type")).toInt();
    s->strokeColor_ = colorFrom(a.value(QStringLiteral("Stroke Color")));
    // Clamped while still signed, since -1 turned into unsigned would become a huge width.
    s->strokeWidth_ = unsigned(std::clamp(a.value(QStringLiteral("Stroke Width")).toInt(), 0, 1000));
    s->fillColor_ = colorFrom(a.value(QStringLiteral("Fill Color")));
    s->fillGradient_.reset();
    const KTList stops = a.list(QStringLiteral("Fill Gradient"));
    if (stops && stops.count() > 0 && stops.count() <= 256) {
        QGradientStops g;
        for (int i = 0; i < stops.count(); ++i) {
            const KTList stop = stops.listAt(i);
            // A stop without a readable colour is dropped, and if none is left the shape has no
            // gradient.
            const std::optional<QColor> c = colorFrom(stop.at(1));
            if (c)
                g.append({std::clamp(stop.at(0).toDouble(), 0.0, 1.0), *c});
        }
        if (!g.isEmpty())
            s->fillGradient_ = g;
    }
    const double angle = a.value(QStringLiteral("Fill Gradient Angle")).toDouble();
    // 725 becomes 5 and -450 becomes -90, while an infinite or undefined angle becomes 0.
    s->fillGradientAngle_ = std::isfinite(angle) ? float(std::fmod(angle, 360.0)) : 0.0f;
    s->backgroundImage_ = imageFrom(a.value(QStringLiteral("Background Image")).toByteArray());
    s->title_ = a.string(QStringLiteral("Title")).left(4096);
    const KTDict shadow = a.dict(QStringLiteral("Shadow"));
    s->shadow_ = shadow ? shadow.deepCopy() : KTDict();
    return s;
}

// The copy has no parent, so it belongs to the caller. It passes through the same limits as a
// stored record.
FDShapeControl* FDShapeControl::copy() const
{
    return initWithCoder(encodeWithCoder());
}
