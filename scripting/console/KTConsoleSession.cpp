#include "scripting/console/KTConsoleSession.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

KTConsoleSession::KTConsoleSession()
    : startDate_(KTConsoleNow())
{
}

QString KTConsoleSession::documentKey(const QString& filePath, const QString& displayName)
{
    if (!filePath.isEmpty())
        return filePath;
    QString name = displayName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

QString KTConsoleSession::xmlstring() const
{
    QString s = QStringLiteral("\t<session>");
    s += QStringLiteral("\n\t\t<start>%1</start>").arg(KTConsoleXML::number(startDate_));
    if (endDate_)
        s += QStringLiteral("\n\t\t<end>%1</end>").arg(KTConsoleXML::number(*endDate_));
    if (!uid_.isEmpty())
        s += QStringLiteral("\n\t\t<id>%1</id>").arg(KTConsoleXML::escaped(uid_));
    if (!documentPath_.isEmpty())
        s += QStringLiteral("\n\t\t<document><![CDATA[") + KTConsoleXML::cdata(documentPath_) + QStringLiteral("]]></document>");
    if (!scriptName_.isEmpty())
        s += QStringLiteral("\n\t\t<script><![CDATA[") + KTConsoleXML::cdata(scriptName_) + QStringLiteral("]]></script>");
    if (!location_.isEmpty())
        s += QStringLiteral("\n\t\t<location>%1</location>").arg(KTConsoleXML::escaped(location_));
    for (const KTConsoleMessage& m : messages_) {
        s += QLatin1Char('\n');
        s += m.xmlstring();
    }
    s += QStringLiteral("\n\t</session>");
    return s;
}

KTConsoleSessionRef KTConsoleSession::initWithXMLNode(QXmlStreamReader& reader)
{
    auto session = std::make_shared<KTConsoleSession>();
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("start") || name == QLatin1String("end")) {
            const bool start = name == QLatin1String("start");
            const double value = KTConsoleXML::leadingNumber(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            if (start)
                session->startDate_ = value;
            else
                session->endDate_ = value;
        } else if (name == QLatin1String("id")) {
            session->uid_ = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("document")) {
            session->documentPath_ = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("script")) {
            session->scriptName_ = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("location")) {
            session->location_ = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (KTConsoleMessageTypeForElement(name)) {
            if (auto m = KTConsoleMessage::initWithXMLNode(reader))
                session->messages_.append(*m);
        } else {
            reader.skipCurrentElement();
        }
    }
    return session;
}

QRegularExpression KTConsoleSession::patternForQuery(const QString& query)
{
    QString re = QStringLiteral("\\A.*");
    for (const QChar c : query) {
        if (c == QLatin1Char('*'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    re += QStringLiteral(".*\\z");
    return QRegularExpression(re, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                                      | QRegularExpression::UseUnicodePropertiesOption);
}

bool KTConsoleSession::matchesQuery(const QString& query) const
{
    return matchesQuery(patternForQuery(query));
}

bool KTConsoleSession::matchesQuery(const QRegularExpression& pattern) const
{
    for (const KTConsoleMessage& m : messages_) {
        if (!m.message().isEmpty() && pattern.match(m.message()).hasMatch())
            return true;
    }
    return false;
}
