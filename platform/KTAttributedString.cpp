/*
 * Converts styled text between runs of attributes, HTML and a QTextDocument. One set of helpers
 * turns a document's fragments into runs, the other turns a run's record into character and block
 * formats, and both use the same attribute keys. runs() answers from the text's own runs, then
 * from known HTML runs, and only then by reading the HTML into a sealed document.
 * writeToDocument() tries HTML first, then runs, then plain characters. Positions and lengths
 * count QChars of the string throughout.
 */
#include "platform/KTAttributedString.h"

#include "platform/KTParagraphStyle.h"
#include "platform/KTSealedTextDocument.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QString kFont = QStringLiteral("NSFont");
const QString kColor = QStringLiteral("NSColor");
const QString kBackgroundColor = QStringLiteral("NSBackgroundColor");
const QString kUnderline = QStringLiteral("NSUnderline");
const QString kStrikethrough = QStringLiteral("NSStrikethrough");
const QString kSuperScript = QStringLiteral("NSSuperScript");
const QString kKern = QStringLiteral("NSKern");
const QString kLink = QStringLiteral("NSLink");
const QString kParagraphStyle = QStringLiteral("NSParagraphStyle");
const QString kHtml = QStringLiteral("HTML");

// QChar::LineSeparator is not among them, so a soft line break stays inside its paragraph when the
// document is built.
bool isParagraphSeparator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// ---- Document -> runs -------------------------------------------------------------------------

KTDict attributesOfFormat(const QTextCharFormat& format, const QFont& documentFont, const QVariant& paragraph)
{
    KTDict attributes = KTDict::make();
    // A format holds only what was set on it. resolve() fills in the rest from the document's
    // default font, so a run carries a font that stands without the document.
    attributes.set(kFont, format.font().resolve(documentFont));
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        attributes.set(kColor, format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        attributes.set(kBackgroundColor, format.background().color());
    if (format.fontUnderline())
        attributes.set(kUnderline, 1);
    if (format.fontStrikeOut())
        attributes.set(kStrikethrough, 1);
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        attributes.set(kSuperScript, 1);
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        attributes.set(kSuperScript, -1);
    // Only absolute spacing is a number of points as "NSKern" wants it; percentage spacing is left
    // out.
    if (format.hasProperty(QTextFormat::FontLetterSpacing) && format.fontLetterSpacingType() == QFont::AbsoluteSpacing
        && format.fontLetterSpacing() != 0)
        attributes.set(kKern, format.fontLetterSpacing());
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        attributes.set(kLink, QUrl(format.anchorHref()));
    if (paragraph.isValid())
        attributes.set(kParagraphStyle, paragraph);
    return attributes;
}

// The document's characters in runs; nothing when they are not length characters.
QList<KTAttributedString::Run> runsOfDocument(const QTextDocument& document, qsizetype length)
{
    // The document's characters line up one to one with its plain text (paragraph ends,
    // table edges and pictures are one character each).
    if (document.characterCount() - 1 != length)
        return {};
    QList<KTAttributedString::Run> runs;
    qsizetype total = 0;
    auto add = [&](qsizetype n, const KTDict& attributes) {
        if (n <= 0)
            return;
        total += n;
        // Neighbours with equal attributes become one run: fragments of 3 and 2 characters in the
        // same style give a single run of 5.
        if (!runs.isEmpty() && runs.last().attributes == attributes)
            runs.last().length += n;
        else
            runs.append({n, attributes});
    };
    const QFont documentFont = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const KTParagraphStyle style = KTParagraphStyle::fromBlockFormat(block.blockFormat(), document.indentWidth());
        // A default paragraph style is left out of the record, so plain paragraphs carry no
        // "NSParagraphStyle" key.
        const QVariant paragraph = style == KTParagraphStyle() ? QVariant() : QVariant::fromValue(style);
        // An empty paragraph has no fragments, so its end is styled by the block's own character
        // format set here.
        KTDict last = attributesOfFormat(block.charFormat(), documentFont, paragraph);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            last = attributesOfFormat(fragment.charFormat(), documentFont, paragraph);
            add(fragment.length(), last);
        }
        // The paragraph's end takes the style of its last characters.
        if (block.next().isValid())
            add(1, last);
    }
    // Runs that miss or add a character would shift the styles after it, so a wrong total gives
    // none at all.
    return total == length ? runs : QList<KTAttributedString::Run>();
}

// ---- Runs -> document -------------------------------------------------------------------------

// A numeric attribute; 0 when it is missing, not a number or not finite.
double numberOf(const KTDict& attributes, const QString& key)
{
    const QVariant v = attributes.value(key);
    // The stored type decides, without conversion: a string such as "1" counts as 0.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return double(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return double(v.toULongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        return std::isfinite(d) ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QTextCharFormat formatOfAttributes(const KTDict& attributes)
{
    QTextCharFormat format;
    if (attributes.isNull())
        return format;
    const QVariant font = attributes.value(kFont);
    // Only the properties set on the font itself go into the format; the others still follow the
    // document's default font.
    if (font.typeId() == QMetaType::QFont)
        format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    const QVariant color = attributes.value(kColor);
    if (color.typeId() == QMetaType::QColor && color.value<QColor>().isValid())
        format.setForeground(color.value<QColor>());
    const QVariant background = attributes.value(kBackgroundColor);
    if (background.typeId() == QMetaType::QColor && background.value<QColor>().isValid())
        format.setBackground(background.value<QColor>());
    if (numberOf(attributes, kUnderline) != 0)
        format.setFontUnderline(true);
    if (numberOf(attributes, kStrikethrough) != 0)
        format.setFontStrikeOut(true);
    // Only the sign counts. A value of 2 becomes plain superscript, and reads back from the
    // document as 1.
    const double super = numberOf(attributes, kSuperScript);
    if (super > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (super < 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    const double kern = numberOf(attributes, kKern);
    // Larger spacing is ignored, not cut down: -1000 is applied, 1000.5 leaves the letters
    // unspaced.
    if (kern != 0 && std::abs(kern) <= 1000) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(kern);
    }
    const QVariant link = attributes.value(kLink);
    const QString href = link.typeId() == QMetaType::QUrl ? link.toUrl().toString()
                         : link.typeId() == QMetaType::QString ? link.toString()
                                                               : QString();
    if (!href.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(href);
    }
    return format;
}

QTextBlockFormat blockFormatOfAttributes(const KTDict& attributes)
{
    const QVariant style = attributes.isNull() ? QVariant() : attributes.value(kParagraphStyle);
    // A value of another type under this key gives the default block format.
    if (style.userType() == qMetaTypeId<KTParagraphStyle>())
        return style.value<KTParagraphStyle>().bounded().blockFormat();
    return QTextBlockFormat();
}

}  // namespace

KTAttributedString::KTAttributedString(const QString& string, const KTDict& attributes)
    : string_(string)
    , attributes_(attributes)
{
}

std::optional<KTAttributedString> KTAttributedString::withRuns(const QString& string, const QList<Run>& runs)
{
    qsizetype total = 0;
    QList<Run> kept;
    for (const Run& run : runs) {
        // total never exceeds the string's size, so comparing with what is left cannot overflow as
        // a sum of lengths could. For "abcd" with runs of 3 and 2, the second fails because 2 > 4
        // - 3.
        if (run.length < 0 || run.length > string.size() - total)
            return std::nullopt;
        total += run.length;
        // Empty runs are dropped so that each run starts at a later position than the one before;
        // writeToDocument() relies on this.
        if (run.length > 0)
            kept.append(run);
    }
    if (total != string.size())
        return std::nullopt;
    // The text gets no attributes here, so own runs and whole-text HTML never occur together.
    KTAttributedString text(string);
    text.runs_ = kept;
    return text;
}

QList<KTAttributedString::Run> KTAttributedString::runs() const
{
    if (string_.isEmpty())
        return {};
    if (!runs_.isEmpty())
        return runs_;
    const QString html = attributes_.isNull() ? QString() : attributes_.string(kHtml);
    // Known runs count only beside an HTML attribute. An empty list is also an answer, and saves
    // reading the HTML again.
    if (!html.isEmpty() && htmlRuns_)
        return *htmlRuns_;
    if (!html.isEmpty()) {
        const std::optional<QString> bounded = KTSealedTextDocument::boundedHtml(html);
        if (!bounded)
            return {};
        KTSealedTextDocument document;
        document.setHtml(*bounded);
        // The document is read afresh on each call, as nothing is stored here; withHtmlRuns() is
        // the way to keep the result. HTML that yields another number of characters than string_
        // gives no runs.
        return runsOfDocument(document, string_.size());
    }
    return {Run{string_.size(), hasAttributes() ? attributes_ : KTDict::make()}};
}

QList<KTAttributedString::Run> KTAttributedString::runsOf(const QTextDocument& document, qsizetype length)
{
    return runsOfDocument(document, length);
}

KTAttributedString KTAttributedString::withHtmlRuns(const QList<Run>& runs) const
{
    // The runs are taken as given, without checking their lengths against the characters.
    KTAttributedString text(*this);
    text.htmlRuns_ = runs;
    return text;
}

bool KTAttributedString::writeToDocument(QTextDocument* document) const
{
    QString plain;
    // On false the document is still untouched and plain holds what has to go in instead.
    if (writeToDocument(document, &plain))
        return true;
    document->setPlainText(plain);
    return false;
}

bool KTAttributedString::writeToDocument(QTextDocument* document, QString* plainInstead) const
{
    const QString html = attributes_.isNull() ? QString() : attributes_.string(kHtml);
    if (!html.isEmpty())
        return KTSealedTextDocument::setBoundedHtml(document, html, string_, plainInstead);
    // Attributes of the whole text other than HTML are not applied to the document. Empty text has
    // no runs and leaves here too, so length is at least 1 below.
    if (runs_.isEmpty() || KTSealedTextDocument::paragraphWork(string_) > KTSealedTextDocument::maxParagraphWork)
        return KTSealedTextDocument::setBoundedPlainText(document, string_, plainInstead);
    // Filling the document is not an edit to undo. The setting is put back at the end, after the
    // edit block is closed.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Run boundaries: run i covers [starts[i], starts[i + 1]).
    QList<qsizetype> starts{0};
    // There is one entry more than there are runs, the last being the text's length: runs of 3 and
    // 2 give 0, 3, 5.
    for (const Run& run : runs_)
        starts.append(starts.last() + run.length);
    QHash<qsizetype, QTextCharFormat> formats;  // by run
    auto runAt = [&](qsizetype position) {
        // Finds the first start beyond the position and steps back one. With starts 0, 3, 5,
        // position 3 finds the 5 at index 2 and so run 1; position 5 would give 2 and is held to
        // run 1.
        const auto it = std::upper_bound(starts.cbegin(), starts.cend(), position);
        return qBound(qsizetype(0), qsizetype(it - starts.cbegin()) - 1, runs_.size() - 1);
    };
    auto formatOf = [&](qsizetype run) {
        // Formats are built once per run, since one run may span many paragraphs.
        auto it = formats.find(run);
        if (it == formats.end())
            it = formats.insert(run, formatOfAttributes(runs_.at(run).attributes));
        return *it;
    };
    const qsizetype length = string_.size();
    qsizetype start = 0;
    bool first = true;
    // start may equal length, so that a final separator still opens an empty last paragraph, as
    // after "ab\n".
    while (start <= length) {
        qsizetype end = start;
        while (end < length && !isParagraphSeparator(string_.at(end)))
            ++end;
        // The paragraph's style is that of its first character, or of its end when it is empty.
        const qsizetype styled = qMin(start, length - 1);
        // After a final separator start is past the last character, so the separator's run styles
        // the empty paragraph: in "ab\n" that is position 2.
        const qsizetype run = runAt(styled);
        // A cleared document already has one block. The first paragraph takes it over; inserting a
        // block would leave an empty one in front.
        if (first) {
            cursor.setBlockFormat(blockFormatOfAttributes(runs_.at(run).attributes));
            cursor.setBlockCharFormat(formatOf(run));
            first = false;
        } else {
            cursor.insertBlock(blockFormatOfAttributes(runs_.at(run).attributes), formatOf(run));
        }
        // Inserts one piece per run: "abcde" with runs of 3 and 2 goes in as "abc" and "de". stop
        // is always beyond at because no run is empty, so the loop ends.
        for (qsizetype at = start; at < end;) {
            const qsizetype r = runAt(at);
            const qsizetype stop = qMin(end, starts.at(r + 1));
            cursor.insertText(string_.mid(at, stop - at), formatOf(r));
            at = stop;
        }
        // Must come before the separator is read, as end is then no valid index.
        if (end >= length)
            break;
        // "\r\n" ends one paragraph.
        start = end + 1;
        // In "a\r\nb" end is 1 and start moves from 2 to 3. Both characters still count in the run
        // positions, though the document gets a single paragraph end.
        if (string_.at(end) == QLatin1Char('\r') && start < length && string_.at(start) == QLatin1Char('\n'))
            ++start;
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    return true;
}

bool KTAttributedString::operator==(const KTAttributedString& other) const
{
    // htmlRuns_ is left out because it only repeats what the HTML says: a text equals its copy
    // from withHtmlRuns().
    return string_ == other.string_ && attributes_ == other.attributes_ && runs_ == other.runs_;
}
