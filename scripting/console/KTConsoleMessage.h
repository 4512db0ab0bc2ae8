#pragma once
// One line of script console output: what a script logged, printed or raised, with its time.
// Instants are seconds since 2001-01-01 00:00:00 UTC, as the log file stores them.

#include <QString>
#include <optional>

class QXmlStreamReader;

enum class KTConsoleMessageType { Normal, Addition, ScriptError, ParseError };

// The element name of a kind in log.xml: "message", "addition", "script_error", "parse_error".
const char* KTConsoleMessageElementName(KTConsoleMessageType type);
// The kind of an element name; nothing for any other name.
std::optional<KTConsoleMessageType> KTConsoleMessageTypeForElement(QStringView name);

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
constexpr double KTReferenceDateOffset = 978307200.0;
// The current instant as seconds since the reference date.
double KTConsoleNow();

class KTConsoleMessage {
public:
    KTConsoleMessage();  // timestamp = now, kind Normal, no text

    std::optional<double> timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<double> t) { timestamp_ = t; }
    KTConsoleMessageType messageType() const { return type_; }
    void setMessageType(KTConsoleMessageType type) { type_ = type; }
    QString message() const { return message_; }
    void setMessage(const QString& message) { message_ = message; }
    // The script line of a parse error, as decimal text; empty for other kinds.
    QString line() const { return line_; }
    void setLine(const QString& line) { line_ = line; }

    // The message's fragment of log.xml.
    QString xmlstring() const;
    // Reads the element the reader stands on (its start tag) up to its end tag. Nothing when
    // the element's name is not one of the four kinds (the element is skipped).
    static std::optional<KTConsoleMessage> initWithXMLNode(QXmlStreamReader& reader);

private:
    std::optional<double> timestamp_;
    KTConsoleMessageType type_ = KTConsoleMessageType::Normal;
    QString message_;
    QString line_;
};

namespace KTConsoleXML {
// The text inside a CDATA section: every "]]>" split across two sections, and the characters
// XML 1.0 does not allow (most control characters, lone surrogates) replaced by U+FFFD, so
// that one message can never make the whole file unreadable.
QString cdata(const QString& text);
// Plain element text or attribute value: "&", "<", ">", '"' escaped, disallowed characters
// replaced as above. Generated values (uids, location words, digits) come out unchanged.
QString escaped(const QString& text);
// "%f": six digits after the point, no exponent.
QString number(double value);
// The leading decimal number of a text after white space; 0 when there is none.
double leadingNumber(const QString& text);
}  // namespace KTConsoleXML
