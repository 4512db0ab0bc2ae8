/*
 * Splits text into records with a state machine whose state lives in members, so a piece may end
 * anywhere, even between two quotes or between CR and LF. feed() gathers characters in field_,
 * endField() moves them into record_, and endRecord() passes that to the handler. A field that is
 * too long, a quote still open at the end or a refusing handler sets stopped_, after which feed()
 * and finish() answer false. Bytes become text beforehand in Decoder, which picks the encoding
 * with isUtf8().
 */
#include "exchange/DVCSVParser.h"

DVCSVParser::DVCSVParser(QChar delimiter)
    : DVCSVParser(delimiter, Limits())
{
}

DVCSVParser::DVCSVParser(QChar delimiter, Limits limits)
    : delimiter_(delimiter)
    , limits_(limits)
{
}

bool DVCSVParser::fieldTooLong()
{
    error_ = quoting_ ? QStringLiteral("A field of the file is longer than %1 characters: the quote that opens it on "
                                       "line %2 may never close.")
                            .arg(limits_.maxFieldLength)
                            .arg(quoteLine_)
                      : QStringLiteral("A field of the file is longer than %1 characters.").arg(limits_.maxFieldLength);
    stopped_ = true;
    return false;
}

bool DVCSVParser::append(QChar c)
{
    if (field_.size() >= limits_.maxFieldLength)
        return fieldTooLong();
    field_.append(c);
    return true;
}

void DVCSVParser::countLines(QStringView run)
{
    // afterCR_ outlives the call, so a CR that ends one run and the LF that begins the next count
    // as one line.
    for (const QChar c : run) {
        const bool cr = c == QLatin1Char('\r');
        if (cr || (c == QLatin1Char('\n') && !afterCR_))
            ++line_;
        afterCR_ = cr;
    }
}

// With maxFields 2, the record a,b,,c keeps a and b; the empty third field goes silently and c
// sets lostFields_.
bool DVCSVParser::endField()
{
    // The field takes the place of the same field of the last record, whose text buffer then
    // holds the next field: unless the handler kept the record, no field allocates.
    if (fields_ < limits_.maxFields) {
        if (fields_ < record_.size())
            record_[fields_].swap(field_);
        else
            record_.append(std::move(field_));
        ++fields_;
    } else if (!field_.isEmpty()) {
        lostFields_ = true;  // a field past the last one kept held something
    }
    field_.resize(0);
    fieldStarted_ = false;
    return true;
}

bool DVCSVParser::endRecord()
{
    endField();
    ++records_;
    // After a record of five fields, one of three still has two old fields behind it, which the
    // handler must not see.
    if (record_.size() > fields_)
        record_.resize(fields_);
    // records_ already counts this record and lostFields_ still describes it, so the handler can
    // ask for both. record_ is reused afterwards: a handler that keeps the record must copy it.
    const bool go = handler_ ? handler_(record_) : true;
    fields_ = 0;
    lostFields_ = false;
    recordStarted_ = false;
    quoting_ = afterClosingQuote_ = pendingQuote_ = false;
    if (!go)
        stopped_ = true;
    return go;
}

bool DVCSVParser::feed(QStringView text)
{
    if (stopped_)
        return false;
    const QChar quote = QLatin1Char('"');
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QChar c = text[i];
        // Settles a quote held back earlier, perhaps in the last piece. A second quote makes the
        // pair one literal quote; any other character is handled below after the quote is added,
        // so a delimiter after 5'10" still ends the field.
        if (pendingQuote_) {
            pendingQuote_ = false;
            if (c == quote) {
                if (!append(quote))
                    return false;
                ++i;
                continue;
            }
            // A lone quote mid-value is the character itself (5'10" is five feet ten).
            if (!append(quote))
                return false;
        }
        if (quoting_) {
            // A run up to the next quote goes in at once.
            qsizetype end = text.indexOf(quote, i);
            if (end < 0)
                end = n;
            const qsizetype run = end - i;
            if (run > 0) {
                if (field_.size() + run > limits_.maxFieldLength)
                    return fieldTooLong();
                field_.append(text.mid(i, run));
                countLines(text.mid(i, run));
                i = end;
                continue;
            }
            // The run was empty, so c is a quote. It closes the section for now; a quote right
            // after it opens the section again.
            quoting_ = false;
            afterClosingQuote_ = true;
            // The closing quote bypasses countLines(): without this, a CR just before it and an LF
            // just after it would count as one line.
            afterCR_ = false;
            ++i;
            continue;
        }
        // A line break starts no record, so the LF of a CR LF yields nothing, while a line with a
        // lone delimiter gives two empty fields.
        recordStarted_ = recordStarted_ || (c != QLatin1Char('\n') && c != QLatin1Char('\r'));
        countLines(QStringView(&c, 1));  // a plain run after it holds no line break
        if (c == quote) {
            if (afterClosingQuote_) {  // "" inside a quoted value
                afterClosingQuote_ = false;
                if (!append(quote))
                    return false;
                quoting_ = true;
            } else if (!fieldStarted_) {
                quoting_ = true;
                quoteLine_ = line_;
            } else {
                pendingQuote_ = true;
            }
            fieldStarted_ = true;
            ++i;
            continue;
        }
        afterClosingQuote_ = false;
        if (c == delimiter_) {
            endField();
            ++i;
            continue;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (recordStarted_ && !endRecord())
                return false;
            ++i;
            continue;
        }
        // A run of plain characters goes in at once.
        qsizetype end = i + 1;
        while (end < n) {
            const QChar d = text[end];
            if (d == quote || d == delimiter_ || d == QLatin1Char('\n') || d == QLatin1Char('\r'))
                break;
            ++end;
        }
        // Tested before the run goes in, so a field of exactly the limit passes and field_ never
        // outgrows it.
        if (field_.size() + (end - i) > limits_.maxFieldLength)
            return fieldTooLong();
        field_.append(text.mid(i, end - i));
        fieldStarted_ = true;
        i = end;
    }
    return true;
}

bool DVCSVParser::finish()
{
    if (stopped_)
        return false;
    if (quoting_) {
        // The rest of the text went into the quoted field: the record is torn, not a record.
        error_ = QStringLiteral("The file’s quoting never closes: a quote opened on line %1 is not closed.").arg(quoteLine_);
        stopped_ = true;
        return false;
    }
    // No neighbour can follow now, so a quote that ends the text is kept as a character.
    if (pendingQuote_) {
        pendingQuote_ = false;
        if (!append(QLatin1Char('"')))
            return false;
    }
    if (recordStarted_)
        return endRecord();
    return true;
}

QList<QStringList> DVCSVParser::parseAll(QStringView text, QChar delimiter)
{
    QList<QStringList> records;
    DVCSVParser parser(delimiter);
    parser.setHandler([&records](const QStringList& record) {
        records.append(record);
        return true;
    });
    parser.feed(text);
    parser.finish();
    return records;
}

bool DVCSVParser::isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        // The lead byte tells how many bytes follow: 0xC3 one, 0xE2 two, 0xF0 three; a stray 0x80
        // gives -1.
        const int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (more < 0 || (more == 1 && c < 0xC2))
            return false;
        ++i;
        for (int k = 0; k < more; ++k, ++i) {
            if (i >= n)
                return true;
            // Latin-1 text usually fails here: 0xE9 before a plain letter announces two more
            // bytes, but the letter is not of the form 10xxxxxx.
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

QString DVCSVParser::Decoder::decode(const QByteArray& bytes)
{
    // The choice is made once, since text already handed out cannot be decoded again. decoder_
    // keeps a sequence cut off between pieces until its remaining bytes come.
    if (!chosen_) {
        chosen_ = true;
        if (!isUtf8(bytes))
            decoder_ = QStringDecoder(QStringConverter::Latin1);
    }
    return decoder_.decode(bytes);
}
