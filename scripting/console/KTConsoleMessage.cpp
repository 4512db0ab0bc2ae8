#include "scripting/console/KTConsoleMessage.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
struct KindName {
    KTConsoleMessageType type;
    const char* name;
};
constexpr KindName kKinds[] = {{KTConsoleMessageType::Normal, "message"},
                               {KTConsoleMessageType::Addition, "addition"},
                               {KTConsoleMessageType::ScriptError, "script_error"},
                               {KTConsoleMessageType::ParseError, "parse_error"}};

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString withAllowedCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate() || !allowedInXml(c.unicode())) {
            out.append(QChar(0xFFFD));
        } else {
            out.append(c);
        }
    }
    return out;
}
}  // namespace

const char* KTConsoleMessageElementName(KTConsoleMessageType type)
{
    for (const KindName& k : kKinds) {
        if (k.type == type)
            return k.name;
    }
    return "message";
}

std::optional<KTConsoleMessageType> KTConsoleMessageTypeForElement(QStringView name)
{
    for (const KindName& k : kKinds) {
        if (name == QLatin1String(k.name))
            return k.type;
    }
    return std::nullopt;
}

double KTConsoleNow()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - KTReferenceDateOffset;
}

KTConsoleMessage::KTConsoleMessage()
    : timestamp_(KTConsoleNow())
{
}

QString KTConsoleMessage::xmlstring() const
{
    const QString name = QString::fromLatin1(KTConsoleMessageElementName(type_));
    QString attributes;
    if (timestamp_)
        attributes += QStringLiteral(" timestamp=\"%1\"").arg(KTConsoleXML::number(*timestamp_));
    if (!line_.isEmpty())
        attributes += QStringLiteral(" line=\"%1\"").arg(KTConsoleXML::escaped(line_));
    return QStringLiteral("\t\t\t<") + name + attributes + QStringLiteral("><![CDATA[") + KTConsoleXML::cdata(message_)
        + QStringLiteral("]]></") + name + QLatin1Char('>');
}

std::optional<KTConsoleMessage> KTConsoleMessage::initWithXMLNode(QXmlStreamReader& reader)
{
    const auto type = KTConsoleMessageTypeForElement(reader.name());
    if (!type) {
        reader.skipCurrentElement();
        return std::nullopt;
    }
    KTConsoleMessage m;
    m.type_ = *type;
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString stamp = attributes.value(QLatin1String("timestamp")).toString();
    const QString line = attributes.value(QLatin1String("line")).toString();
    if (!stamp.isEmpty())
        m.timestamp_ = KTConsoleXML::leadingNumber(stamp);
    if (*type == KTConsoleMessageType::ParseError && !line.isEmpty())
        m.line_ = line;
    m.message_ = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    return m;
}

namespace KTConsoleXML {

QString cdata(const QString& text)
{
    QString out = withAllowedCharacters(text);
    out.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return out;
}

QString escaped(const QString& text)
{
    QString out = withAllowedCharacters(text);
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

QString number(double value)
{
    return QString::asprintf("%f", value);
}

double leadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace KTConsoleXML
