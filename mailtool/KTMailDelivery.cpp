/*
 * Turns a header list and a body into the bytes of a mail message and hands them to an SMTP
 * service through libcurl. Both deliverMessage overloads end in the one that takes a service: it
 * composes the message first, then reads the sender and recipients from the same headers, checks
 * them and the service address, and connects last. The helpers split address lists, encode header
 * values and body lines, and feed libcurl its data. A failure comes back as false or as an empty
 * message, with the reason in *error, which may be null.
 */
#include "mailtool/KTMailDelivery.h"

#include <QDateTime>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

const char* const kServerKey = "Mail Delivery Server";
const char* const kUserKey = "Mail Delivery User";
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kTransferTimeoutSeconds = 120;
constexpr int kLongestLine = 998;  // octets per line before the line end, for 7bit text

bool isAscii(const QByteArray& bytes)
{
    // Where char is signed, bytes above 0x7f are negative and would pass the comparison without
    // the cast.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7f)
            return false;
    return true;
}

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

// A header value may hold no line break and no other control character except a tab.
bool isSingleLine(const QString& value)
{
    for (QChar c : value) {
        const char16_t u = c.unicode();
        // CR and LF fall under the first test. U+2028, U+2029 and U+0085 are named separately
        // because they also mark line ends but lie above the ASCII control range.
        if ((u < 0x20 && u != '\t') || u == 0x7f || u == 0x2028 || u == 0x2029 || u == 0x85)
            return false;
    }
    return true;
}

// RFC 2047 encoded words for text outside ASCII, split on character boundaries so that each word
// stays within 75 characters, and folded onto continuation lines.
QByteArray encodedWords(const QString& text)
{
    QByteArrayList words;
    QByteArray chunk;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size();) {
        // The lead byte gives the length of the whole character, so a chunk never ends inside one:
        // 0xC3, which starts "é", gives 2.
        qsizetype len = 1;
        const auto lead = static_cast<unsigned char>(utf8.at(i));
        if (lead >= 0xf0) len = 4;
        else if (lead >= 0xe0) len = 3;
        else if (lead >= 0xc0) len = 2;
        const QByteArray ch = utf8.mid(i, len);
        // 45 bytes become 60 base64 characters, and the 12 characters of "=?UTF-8?B?" and "?="
        // make a word of 72, within the limit of 75. Multiples of three also avoid padding in full
        // chunks.
        if (chunk.size() + ch.size() > 45) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += ch;
        i += len;
    }
    // Empty text still gives one encoded word, with nothing in it, rather than no value at all.
    if (!chunk.isEmpty() || words.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    // Decoders drop white space between neighbouring encoded words, so the folds do not show up as
    // spaces in the text.
    return words.join("\r\n ");
}

// The mailboxes of an address list, split on the commas outside quotes, comments and angle
// brackets.
QStringList mailboxes(const QString& list)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    int angle = 0, comment = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        // The backslash and the character after it are copied together, so an escaped quote does
        // not end the quoted part.
        if (quoted && c == QLatin1Char('\\') && i + 1 < list.size()) {
            current += c;
            current += list.at(++i);
            continue;
        }
        // Quotes mean nothing inside a comment, and brackets mean nothing inside quotes. Comments
        // nest, and a stray closing bracket cannot take a counter below zero. So "a, b" <c>, d
        // splits only at its second comma, into "a, b" <c> and d.
        if (c == QLatin1Char('"') && comment == 0) quoted = !quoted;
        else if (!quoted && c == QLatin1Char('(')) ++comment;
        else if (!quoted && c == QLatin1Char(')') && comment > 0) --comment;
        else if (!quoted && comment == 0 && c == QLatin1Char('<')) ++angle;
        else if (!quoted && comment == 0 && c == QLatin1Char('>') && angle > 0) --angle;
        else if (!quoted && comment == 0 && angle == 0 && c == QLatin1Char(',')) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    parts.append(current.trimmed());
    // Doubled or trailing commas leave empty pieces, which a null QString compares equal to;
    // "a,,b," gives a and b.
    parts.removeAll(QString());
    return parts;
}

// Reduces one mailbox to its address. With angle brackets it is the text between the last '<' and
// the next '>', or to the end when that is missing. Without them, comments are cut out, so "a@b
// (home)" gives "a@b". Quotes and escapes are kept, because a quoted local part belongs to the
// address and isEnvelopeAddress looks for its opening quote.
QString bareAddress(const QString& mailbox)
{
    const qsizetype open = mailbox.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) {
        const qsizetype close = mailbox.indexOf(QLatin1Char('>'), open);
        return mailbox.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    }
    QString address;
    int comment = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < mailbox.size(); ++i) {
        const QChar c = mailbox.at(i);
        if (quoted && c == QLatin1Char('\\') && i + 1 < mailbox.size()) {
            address += c;
            address += mailbox.at(++i);
            continue;
        }
        if (c == QLatin1Char('"') && comment == 0) {
            quoted = !quoted;
            address += c;
        } else if (!quoted && c == QLatin1Char('(')) {
            ++comment;
        } else if (!quoted && c == QLatin1Char(')') && comment > 0) {
            --comment;
        } else if (comment == 0) {
            address += c;
        }
    }
    return address.trimmed();
}

// An address as it goes into an SMTP command: no control characters anywhere; outside a quoted
// local part ("a,b"@example.com, "first last"@example.com) no spaces, brackets, commas or quotes.
bool isEnvelopeAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    qsizetype i = 0;
    if (address.startsWith(QLatin1Char('"'))) {
        for (i = 1; i < address.size(); ++i) {
            const QChar c = address.at(i);
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
            if (c == QLatin1Char('\\')) {
                // Steps over the escaped character, so an escaped quote does not end the local
                // part; a backslash with nothing after it is refused.
                if (++i >= address.size() || address.at(i).unicode() < 0x20)
                    return false;
                continue;
            }
            if (c == QLatin1Char('"'))
                break;
        }
        // The closing quote must exist and be followed by '@'. In "a,b"@c the quote is at index 4,
        // so i moves on to 5, and the stricter loop below never sees the comma at index 2.
        if (i >= address.size() || i + 1 >= address.size() || address.at(i + 1) != QLatin1Char('@'))
            return false;
        ++i;
    }
    // An address without quotes is checked here from its first character. No '@' is asked for,
    // which lets composeMessage test a bare domain with the same function.
    for (; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

// A header value of plain ASCII text folded at its spaces onto continuation lines of at most 78
// characters where it can be; a word too long for any line makes the value encoded words,
// which may be split anywhere.
QByteArray foldedText(const QString& name, const QString& value)
{
    // No character is lost here, because encodedHeaderValue passes only ASCII values. The 2 added
    // to the name's length below stands for the ": " after it.
    const QByteArray text = value.toLatin1();
    if (name.size() + 2 + text.size() <= 78)
        return text;
    QByteArray out;
    qsizetype column = name.size() + 2;
    qsizetype i = 0;
    while (i < text.size()) {
        // The next piece: leading white space and one word.
        qsizetype j = i;
        while (j < text.size() && (text.at(j) == ' ' || text.at(j) == '\t'))
            ++j;
        while (j < text.size() && text.at(j) != ' ' && text.at(j) != '\t')
            ++j;
        const QByteArray piece = text.mid(i, j - i);
        // A break goes in front of the piece's own white space, which then starts the continuation
        // line, so removing the line breaks gives back the exact value. The first piece stays on
        // the line of the header name.
        if (!out.isEmpty() && column + piece.size() > 78 && (piece.startsWith(' ') || piece.startsWith('\t'))) {
            out += "\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
        // 78 is the length aimed at, and kLongestLine the one that must hold: a word of 500
        // characters stays whole on its line, but one past 998 drops what was folded so far and
        // encodes the entire value.
        if (column > kLongestLine)
            return encodedWords(value);
        i = j;
    }
    return out;
}

// Mailboxes joined by ", ", folded onto continuation lines so that long lists of recipients
// keep within the line length mail services accept.
QByteArray foldedList(const QByteArrayList& boxes, qsizetype column)
{
    QByteArray out;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QByteArray& box = boxes.at(i);
        // A box may already hold folded encoded words; only what follows its last line break then
        // counts for the column.
        const qsizetype width = box.contains('\n') ? box.size() - box.lastIndexOf('\n') : box.size();
        if (i > 0) {
            // The 2 is for the ", " in front. At column 60 a box of 20 would reach 82, so it goes
            // on a new line, where it starts after the one leading space and ends at column 21.
            if (column + 2 + box.size() > 76) {
                out += ",\r\n ";
                column = 1;
            } else {
                out += ", ";
                column += 2;
            }
        }
        out += box;
        column = box.contains('\n') ? width : column + box.size();
    }
    return out;
}

// Picks the form of a header value. ASCII text is folded at its spaces and other text becomes
// encoded words. Address headers are treated box by box, since encoding the whole value would hide
// the addresses from the mail service. Bcc is not among them, because composeMessage skips it
// before calling this.
QByteArray encodedHeaderValue(const QString& name, const QString& value)
{
    const bool addressHeader = name.compare(QLatin1String("From"), Qt::CaseInsensitive) == 0 ||
                               name.compare(QLatin1String("To"), Qt::CaseInsensitive) == 0 ||
                               name.compare(QLatin1String("Cc"), Qt::CaseInsensitive) == 0 ||
                               name.compare(QLatin1String("Reply-To"), Qt::CaseInsensitive) == 0;
    if (isAscii(value) && !addressHeader)
        return foldedText(name, value);
    if (isAscii(value) && name.size() + 2 + value.size() <= 76)
        return value.toLatin1();
    if (!addressHeader)
        return encodedWords(value);
    // Display names outside ASCII become encoded words; the addresses themselves stay as given.
    QByteArrayList encoded;
    for (const QString& box : mailboxes(value)) {
        const qsizetype open = box.lastIndexOf(QLatin1Char('<'));
        // An open of -1 or 0 means there is no display name in front of a bracket, so there is
        // nothing to encode and the box goes out as it is, in UTF-8 if need be.
        if (isAscii(box) || open <= 0) {
            encoded.append(box.toUtf8());
            continue;
        }
        // The surrounding quotes are syntax and not part of the name; inside an encoded word they
        // would be shown to the reader.
        QString display = box.left(open).trimmed();
        if (display.size() >= 2 && display.startsWith(QLatin1Char('"')) && display.endsWith(QLatin1Char('"')))
            display = display.mid(1, display.size() - 2);
        // When only the address is outside ASCII, the display name is taken from the box again, so
        // that its quotes are kept.
        encoded.append((isAscii(display) ? box.left(open).trimmed().toLatin1() : encodedWords(display)) + " " +
                       box.mid(open).toUtf8());
    }
    return foldedList(encoded, name.size() + 2);
}

QByteArrayList bodyLines(const QString& body)
{
    QByteArray text = body.toUtf8();
    // CRLF has to be replaced first: with the lone CR handled before it, each CRLF would turn into
    // two line breaks. An empty body still gives one empty line.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.split('\n');
}

// Encodes the lines as quoted-printable: printable ASCII stays as it is, while '=' and other bytes
// become "=" and two hex digits, so "é" is written =C3=A9. The last line gets no line end;
// composeMessage adds it.
QByteArray quotedPrintable(const QByteArrayList& lines)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QByteArray& line = lines.at(l);
        QByteArray encodedLine;
        qsizetype column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line.at(i));
            // A space or tab at the end of a line is written as =20 or =09, because mail services
            // may strip trailing white space. One before a soft break needs no such care, as the
            // "=" follows it.
            const bool last = i + 1 == line.size();
            QByteArray piece;
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, char(c));
            else
                piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
            // Stopping at 75 leaves room for the "=" of the soft break, which makes 76, the
            // longest line the encoding allows. A piece is never split across the break.
            if (column + piece.size() > 75) {
                encodedLine += "=\r\n";
                column = 0;
            }
            encodedLine += piece;
            column += piece.size();
        }
        out += encodedLine;
        if (l + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

// Used to decide whether a login must be encrypted. The IPv6 address is compared without square
// brackets, which is how QUrl::host() returns it.
bool isLoopbackHost(const QString& host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// Names format, scope and file outright, so the result does not depend on what the program set as
// its application name. QSettings cannot be copied; returning it like this works because the
// object is built directly in the caller's variable.
QSettings applicationSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kelto"), QStringLiteral("Kelto"));
}

// The message being sent and how much of it libcurl has taken; offset runs from 0 to data.size()
// and never past it.
struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

// Called by libcurl again and again until it returns 0, which marks the end of the message. With
// 100000 bytes and room for 65536, the calls return 65536, then 34464, then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->data.size() - upload->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Keeps just the protocol lines received from the service. The data is not null-terminated, so its
// size must be passed on, and libcurl expects 0 as the return value.
int collectServerLines(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type == CURLINFO_HEADER_IN)
        static_cast<QByteArray*>(user)->append(data, qsizetype(size));
    return 0;
}

// Whether the service (as the handle is set up) offers SMTPUTF8: a connection that only greets
// it and reads its extensions. Nothing (and *error) when it cannot be reached.
std::optional<bool> offersSmtpUtf8(CURL* configured, QString* error)
{
    // The duplicate carries over the address, login, encryption and time limits, while the options
    // set below leave the caller's handle as it was.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> probe(curl_easy_duphandle(configured), &curl_easy_cleanup);
    if (!probe) {
        setError(error, QStringLiteral("could not start the mail transfer"));
        return std::nullopt;
    }
    QByteArray lines;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(probe.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(probe.get(), CURLOPT_CONNECT_ONLY, 1L);
    // libcurl calls the debug function only while verbose output is on, so without this no lines
    // would be collected.
    curl_easy_setopt(probe.get(), CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(probe.get(), CURLOPT_DEBUGFUNCTION, &collectServerLines);
    curl_easy_setopt(probe.get(), CURLOPT_DEBUGDATA, &lines);
    const CURLcode result = curl_easy_perform(probe.get());
    if (result != CURLE_OK) {
        setError(error, QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)));
        return std::nullopt;
    }
    for (const QByteArray& line : lines.split('\n')) {
        const QByteArray text = line.trimmed().toUpper();
        // Extensions arrive as "250-NAME ..." with "250 NAME ..." as the last. Skipping four
        // characters drops the code and its separator, and the first word is compared, so
        // "250-SIZE 1000" gives SIZE and does not match.
        if (text.size() > 4 && text.startsWith("250") && text.mid(4).split(' ').value(0) == "SMTPUTF8")
            return true;
    }
    return false;
}

}  // namespace

// Each value is looked up on its own: the environment first, then the user's settings, then for
// the server a default on this machine. An empty environment variable counts as unset.
KTMailDelivery::Service KTMailDelivery::configuredService()
{
    Service service;
    const QSettings settings = applicationSettings();
    service.url = qEnvironmentVariable("KELTO_SMTP_URL");
    if (service.url.isEmpty())
        service.url = settings.value(QLatin1String(kServerKey)).toString();
    if (service.url.isEmpty())
        service.url = QStringLiteral("smtp://localhost");
    service.user = qEnvironmentVariable("KELTO_SMTP_USER");
    if (service.user.isEmpty())
        service.user = settings.value(QLatin1String(kUserKey)).toString();
    // The password has no fallback in the settings file, so a user name stored there without this
    // variable leads to a login with an empty password.
    service.password = qEnvironmentVariable("KELTO_SMTP_PASSWORD");
    return service;
}

// libcurl can be built without SMTP, so its null-terminated protocol list is searched. Nothing is
// contacted: true says nothing about whether the configured service can be reached.
bool KTMailDelivery::isAvailable()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info || !info->protocols)
        return false;
    for (const char* const* p = info->protocols; *p; ++p)
        if (std::strcmp(*p, "smtp") == 0)
            return true;
    return false;
}

// Returns addresses in list order with repeats left in and without checking their form;
// deliverMessage does both. A box with nothing between its brackets is dropped.
QStringList KTMailDelivery::addresses(const QString& list)
{
    QStringList result;
    for (const QString& box : mailboxes(list)) {
        const QString address = bareAddress(box);
        if (!address.isEmpty())
            result.append(address);
    }
    return result;
}

// Returns an empty array when a header is refused. A finished message always holds at least the
// Date line, so deliverMessage can take an empty result as failure.
QByteArray KTMailDelivery::composeMessage(const QString& body, const KTMailHeaders& headers, QString* error)
{
    QByteArray message;
    QString sender;
    for (const auto& [name, value] : headers) {
        if (!isSingleLine(name) || name.contains(QLatin1Char(':')) || name.isEmpty() || !isAscii(name)) {
            setError(error, QStringLiteral("refused a header name that is not a single word; nothing was sent"));
            return {};
        }
        // A line break in a value would start a header of its own. The test comes before Bcc is
        // skipped, so those values are checked as well.
        if (!isSingleLine(value)) {
            setError(error, QStringLiteral("refused the %1 header: its value holds a line break or control character; "
                                           "nothing was sent").arg(name));
            return {};
        }
        // The first From that yields an address counts. deliverMessage applies the same rule to
        // the envelope, so change both together.
        if (name.compare(QLatin1String("From"), Qt::CaseInsensitive) == 0 && sender.isEmpty())
            sender = addresses(value).value(0);
        // Blind copies are envelope recipients only.
        if (name.compare(QLatin1String("Bcc"), Qt::CaseInsensitive) == 0)
            continue;
        message += name.toLatin1() + ": " + encodedHeaderValue(name, value) + "\r\n";
    }

    // The part after the last '@' goes into the Message-ID. Without an '@', section() returns the
    // whole text, hence the separate test for it; a domain outside ASCII is replaced by localhost
    // too.
    QString domain = sender.section(QLatin1Char('@'), -1);
    if (!sender.contains(QLatin1Char('@')) || domain.isEmpty() || !isAscii(domain) || !isEnvelopeAddress(domain))
        domain = QStringLiteral("localhost");
    message += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
               domain.toLatin1() + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n";

    const QByteArrayList lines = bodyLines(body);
    bool plain = true;
    // One line that is longer than 998 bytes or not ASCII switches the whole body to
    // quoted-printable.
    for (const QByteArray& line : lines)
        plain = plain && line.size() <= kLongestLine && isAscii(line);
    if (plain) {
        message += "Content-Transfer-Encoding: 7bit\r\n\r\n";
        message += lines.join("\r\n");
    } else {
        message += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
        message += quotedPrintable(lines);
    }
    // Ends the last body line, which neither join() nor quotedPrintable() does.
    message += "\r\n";
    return message;
}

bool KTMailDelivery::deliverMessage(const QString& body, const KTMailHeaders& headers, const QString& format,
                                    const QString& protocol, QString* error)
{
    return deliverMessage(body, headers, format, protocol, configuredService(), error);
}

// Composes, checks and sends one message, connecting only after the headers, addresses and service
// address have passed. True means the service accepted the message, not that it reached a mailbox.
bool KTMailDelivery::deliverMessage(const QString& body, const KTMailHeaders& headers, const QString& format,
                                    const QString& protocol, const Service& service, QString* error)
{
    if (format != mimeFormat() || protocol != smtpProtocol()) {
        setError(error, QStringLiteral("unsupported message format or delivery protocol"));
        return false;
    }
    const QByteArray message = composeMessage(body, headers, error);
    if (message.isEmpty())
        return false;

    QString sender;
    QStringList recipients;
    for (const auto& [name, value] : headers) {
        if (name.compare(QLatin1String("From"), Qt::CaseInsensitive) == 0 && sender.isEmpty())
            sender = addresses(value).value(0);
        if (name.compare(QLatin1String("To"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Cc"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Bcc"), Qt::CaseInsensitive) == 0)
            recipients += addresses(value);
    }
    // An address given in both To and Cc is sent to once. The comparison is case-sensitive, so
    // spellings that differ in case stay separate.
    recipients.removeDuplicates();
    if (recipients.isEmpty()) {
        setError(error, QStringLiteral("the message has no recipient; nothing was sent"));
        return false;
    }
    for (const QString& address : recipients + QStringList(sender)) {
        // An empty sender is let through and gives "<>", the empty return path of SMTP. Recipients
        // cannot be empty here, as addresses() leaves those out.
        if (!address.isEmpty() && !isEnvelopeAddress(address)) {
            setError(error, QStringLiteral("\"%1\" is not a mail address; nothing was sent").arg(address));
            return false;
        }
    }

    QString url = service.url.trimmed();
    // Lets the service be given as a bare host; without a scheme QUrl would not find the host.
    if (!url.contains(QLatin1String("://")))
        url.prepend(QLatin1String("smtp://"));
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps"))) {
        setError(error, QStringLiteral("the mail service address is not an smtp:// or smtps:// address"));
        return false;
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        setError(error, QStringLiteral("could not start the mail transfer"));
        return false;
    }
    curl_slist* rcptList = nullptr;
    for (const QString& address : recipients)
        rcptList = curl_slist_append(rcptList, ("<" + address.toUtf8() + ">").constData());
    // libcurl copies each string into the list but does not copy the list itself, so it must stay
    // alive until the transfer is done.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(rcptList, &curl_slist_free_all);

    Upload upload{message, 0};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray from = "<" + sender.toUtf8() + ">";
    const QByteArray user = service.user.toUtf8();
    const QByteArray password = service.password.toUtf8();

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // This limit covers the whole transfer, connecting included. The SMTPUTF8 probe inherits it
    // for its own connection, so such a delivery may take up to twice as long.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // Without the upload flag, libcurl would send an SMTP command for the recipients instead of a
    // mail.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // The options are read as variadic arguments, so the type must match exactly; the cast here
    // and the long values elsewhere are needed.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // With a login over plain smtp to another host, CURLUSESSL_ALL makes the transfer fail when
    // encryption cannot be had, so the password is not sent in the clear. Otherwise TRY uses
    // encryption if offered and goes on without it. With smtps the connection is encrypted from
    // the start.
    const bool mustEncrypt = !user.isEmpty() && scheme == QLatin1String("smtp") && !isLoopbackHost(parsed.host());
    curl_easy_setopt(c, CURLOPT_USE_SSL, mustEncrypt ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));

    // Addresses outside ASCII travel only to a service that offers SMTPUTF8 (libcurl then asks
    // for it in MAIL FROM); the service's greeting is looked at first, on a connection of its own.
    bool utf8Envelope = !isAscii(sender);
    for (const QString& address : recipients)
        utf8Envelope = utf8Envelope || !isAscii(address);
    // The probe duplicates the handle, so it has to come after the options above. Only addresses
    // count here: a display name outside ASCII is already encoded and needs no extension.
    if (utf8Envelope) {
        QString why;
        const std::optional<bool> offered = offersSmtpUtf8(c, &why);
        if (!offered) {
            setError(error, why);
            return false;
        }
        if (!*offered) {
            setError(error, QStringLiteral("the mail service does not accept addresses outside ASCII (it does not "
                                           "offer SMTPUTF8); nothing was sent"));
            return false;
        }
    }

    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        // libcurl does not fill the buffer for every error, so the general text for the code
        // stands in when it is empty.
        setError(error, QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)));
        return false;
    }
    return true;
}
