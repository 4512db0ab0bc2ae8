/*
 * Converts single designer values to text or bytes for storage and reads them back. Colours travel
 * through FDControlArchiver and images as TIFF, while numbers and geometry are plain text. Reading
 * is lenient: the geometry readers collect the numbers of the text in order and ignore the braces
 * and commas around them, so missing numbers become 0 and surplus ones are passed over.
 */
#include "core/data/FDSerializationServices.h"

#include "core/data/FDControlArchiver.h"

#include <QBuffer>
#include <QRegularExpression>
#include <climits>

namespace {

// Nine significant digits bring a float back unchanged; a longer double is rounded, so
// 1234567.8912 is written as 1234567.89.
QString number(double v)
{
    return QString::number(v, 'g', 9);
}

// The numbers of a text form, in order.
QList<double> numbers(const QString& text)
{
    // Braces, commas and spaces match nothing, so "{{1, 2}, {3.5, -4}}" gives 1, 2, 3.5 and -4.
    static const QRegularExpression re(
        QStringLiteral("[-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?"));
    QList<double> out;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        out.append(it.next().captured(0).toDouble());
    return out;
}

// The leading number of a text, as the text's own integer and float readings take it.
QString leadingNumber(const QString& text, bool fraction)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*([-+]?[0-9]+)"));
    static const QRegularExpression real(
        QStringLiteral("^\\s*([-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)"));
    const QRegularExpressionMatch m = (fraction ? real : integer).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QByteArray FDSerializationServices::serializeColor(const QColor& color)
{
    return FDControlArchiver::archiveControl(color);
}

QColor FDSerializationServices::unserializeColor(const QByteArray& data)
{
    const QVariant v = FDControlArchiver::unarchiveControl(data);
    // The stored type itself is checked, because a QVariant holding a colour's name as text would
    // also convert to a QColor.
    return v.typeId() == QMetaType::QColor ? v.value<QColor>() : QColor();
}

QString FDSerializationServices::serializeInt(int value)
{
    return QString::number(value);
}

int FDSerializationServices::unserializeInt(const QString& text)
{
    // The digits end at the first other character, so "12.7 cm" reads as 12.
    const QString digits = leadingNumber(text, false);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    if (!ok)  // beyond even 64 bits
        return digits.startsWith(u'-') ? INT_MIN : INT_MAX;
    // 3000000000 fits the 64-bit reading and is then limited to 2147483647.
    return int(qBound(qlonglong(INT_MIN), v, qlonglong(INT_MAX)));
}

QString FDSerializationServices::serializeFloat(float value)
{
    return QString::number(double(value), 'g', 9);
}

float FDSerializationServices::unserializeFloat(const QString& text)
{
    const QString n = leadingNumber(text, true);
    return n.isEmpty() ? 0.0f : n.toFloat();
}

QByteArray FDSerializationServices::serializeImage(const QImage& image)
{
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "TIFF"))
        return QByteArray();
    return tiff;
}

QImage FDSerializationServices::unserializeImage(const QByteArray& data)
{
    return QImage::fromData(data);
}

QString FDSerializationServices::serializeRect(const QRectF& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

QRectF FDSerializationServices::unserializeRect(const QString& text)
{
    const QList<double> n = numbers(text);
    // value() gives 0 past the end of the list, so "{{1, 2}}" becomes a rectangle at 1, 2 without
    // a size.
    return QRectF(n.value(0), n.value(1), n.value(2), n.value(3));
}

QString FDSerializationServices::serializeSize(const QSizeF& s)
{
    return QStringLiteral("{%1, %2}").arg(number(s.width()), number(s.height()));
}

QSizeF FDSerializationServices::unserializeSize(const QString& text)
{
    const QList<double> n = numbers(text);
    return QSizeF(n.value(0), n.value(1));
}

QString FDSerializationServices::serializePoint(const QPointF& p)
{
    return QStringLiteral("{%1, %2}").arg(number(p.x()), number(p.y()));
}

QPointF FDSerializationServices::unserializePoint(const QString& text)
{
    const QList<double> n = numbers(text);
    return QPointF(n.value(0), n.value(1));
}

QString FDSerializationServices::serializeRange(qint64 location, qint64 length)
{
    return QStringLiteral("{%1, %2}").arg(location).arg(length);
}

std::pair<qint64, qint64> FDSerializationServices::unserializeRange(const QString& text)
{
    const QList<double> n = numbers(text);
    // The cast cuts off a fraction: "{2.9, 3}" gives location 2 and length 3.
    return {qint64(n.value(0)), qint64(n.value(1))};
}
