/*
 * Holds a mail-merge page as one string plus a list of runs, each a length with a format index, so
 * that formulas can be replaced without editing a document. A page is read from a document, or
 * refused if it has anything beyond plain paragraphs; replacements then change string and runs
 * together, and a writer turns the runs back into document text. The run lengths must add up to
 * the string's length, since positions are found by counting through them. Edits that a run list
 * can't express are refused and leave the page as it was.
 */
#include "reports/language/DVReportPlainPage.h"

#include "platform/KTSealedTextDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

namespace {

// Characters that a document turns into paragraph or frame marks, or keeps as objects.
bool isStructural(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
           || c == QChar(0xFDD0) || c == QChar(0xFDD1) || c == QChar::ObjectReplacementCharacter;
}

}  // namespace

// Equal formats get the same index, so runs can be compared by number alone. Entries are appended
// and not moved, which keeps the indexes in existing runs valid.
int DVReportPlainPage::formatIndex(const QTextCharFormat& format)
{
    std::vector<QTextCharFormat>& chars = formats_->chars;
    for (size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == format)
            return int(i);
    chars.push_back(format);
    return int(chars.size()) - 1;
}

std::optional<DVReportPlainPage> DVReportPlainPage::fromDocument(const QTextDocument& document)
{
    // Tables and other nested frames can't be told as a row of paragraphs.
    if (!document.rootFrame()->childFrames().isEmpty())
        return std::nullopt;
    DVReportPlainPage page;
    page.formats_ = std::make_shared<Formats>();
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList())
            return std::nullopt;
        if (first) {
            page.formats_->firstBlock = block.blockFormat();
            page.formats_->firstBlockChars = block.charFormat();
            first = false;
        } else {
            page.formats_->blocks.push_back(block.blockFormat());
            // A paragraph end is a run of its own, one character long, whose block is an index
            // into the formats of the later paragraphs; text runs have -1 there. "ab", a paragraph
            // end and "cd" give runs of 2, 1 and 2 for a string of 5. The first paragraph has no
            // such run, so its formats are kept apart.
            page.runs_.push_back(Run{1, page.formatIndex(block.charFormat()), int(page.formats_->blocks.size()) - 1});
            page.text_ += QChar::ParagraphSeparator;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() || format.objectIndex() != -1 || format.objectType() != QTextFormat::NoObject)
                return std::nullopt;
            for (QChar c : text)
                if (isStructural(c))
                    return std::nullopt;
            if (text.isEmpty())
                continue;
            const int index = page.formatIndex(format);
            // Neighbouring fragments of one format grow a single run, but a paragraph end is left
            // alone even if its format matches.
            if (!page.runs_.empty() && page.runs_.back().block < 0 && page.runs_.back().format == index)
                page.runs_.back().length += int(text.size());
            else
                page.runs_.push_back(Run{int(text.size()), index, -1});
            page.text_ += text;
        }
    }
    return page;
}

// Both substitutions are one character for one, so a position found in this text is also a
// position in the page.
QString DVReportPlainPage::readableText() const
{
    QString text = text_;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// Answers false for an empty or outside range, for new text holding structural characters, and for
// a range that touches a paragraph end. These checks come before the first change.
bool DVReportPlainPage::replace(int start, int length, const QString& text)
{
    if (start < 0 || length <= 0 || start + length > text_.size())
        return false;
    for (QChar c : text)
        if (isStructural(c))
            return false;
    // The run holding the first character replaced, and the one holding the last.
    size_t first = 0;
    int firstAt = 0;
    while (first < runs_.size() && start >= firstAt + runs_[first].length)
        firstAt += runs_[first++].length;
    const int end = start + length;
    size_t last = first;
    int lastAt = firstAt;
    while (last < runs_.size()) {
        if (runs_[last].block >= 0)
            return false;
        if (end <= lastAt + runs_[last].length)
            break;
        lastAt += runs_[last++].length;
    }
    if (last >= runs_.size())
        return false;
    const int size = int(text.size());
    // The new text joins the head and so takes the format of the first replaced character. With
    // runs of 5 and 5, replacing 4 characters at 3 by "xy" gives a head of 3 - 0 + 2 = 5 and a
    // tail of 5 + 5 - 7 = 3, which matches the new text length of 8.
    const Run head{start - firstAt + size, runs_[first].format, -1};
    const Run tail{lastAt + runs_[last].length - end, runs_[last].format, -1};
    text_.replace(start, length, text);
    if (first == last && tail.format == head.format) {
        runs_[first].length = head.length + tail.length;
        if (runs_[first].length == 0)
            runs_.erase(runs_.begin() + qint64(first));
        return true;
    }
    runs_.erase(runs_.begin() + qint64(first), runs_.begin() + qint64(last) + 1);
    auto at = runs_.begin() + qint64(first);
    // The tail goes in first and the head before it at the same place. Empty ones are left out, so
    // no run of length 0 remains.
    if (tail.length > 0)
        at = runs_.insert(at, tail);
    if (head.length > 0)
        runs_.insert(at, head);
    return true;
}

bool DVReportPlainPage::replaceAll(const std::vector<Replacement>& replacements)
{
    // Starting from 0, this refuses negative starts as well as replacements that overlap or are
    // out of order.
    int end = 0;
    for (const Replacement& r : replacements) {
        if (r.start < end || r.length <= 0 || r.start + r.length > text_.size())
            return false;
        for (QChar c : r.text)
            if (isStructural(c))
                return false;
        end = r.start + r.length;
    }
    // The runs after the replacements: what is kept of each run, and each text in the format of
    // the run where its replacement begins; a replacement reaching into a paragraph end refuses
    // them all.
    std::vector<Run> runs;
    runs.reserve(runs_.size() + replacements.size());
    auto piece = [&runs](int length, int format) {
        if (length <= 0)
            return;
        if (!runs.empty() && runs.back().block < 0 && runs.back().format == format)
            runs.back().length += length;
        else
            runs.push_back(Run{length, format, -1});
    };
    size_t k = 0;
    int at = 0;
    for (const Run& run : runs_) {
        const int a = at;
        const int b = at + run.length;
        at = b;
        // Whether the current replacement covers something between the given position and the end
        // of this run.
        const auto overlaps = [&](int from) {
            return k < replacements.size() && replacements[k].start < b && replacements[k].start + replacements[k].length > from;
        };
        if (run.block >= 0) {
            if (overlaps(a))
                return false;
            runs.push_back(run);
            continue;
        }
        int p = a;
        while (p < b) {
            if (!overlaps(p)) {
                piece(b - p, run.format);
                break;
            }
            const Replacement& r = replacements[k];
            // The text is put in only by the run where the replacement begins; a later run it
            // reaches into just loses the covered characters. For runs of 5 and 5 and 4 characters
            // at 3 replaced by "xy", the first run gives 3 + 2 and the second skips to 7 and keeps
            // 3.
            if (r.start >= p) {
                piece(r.start - p, run.format);
                piece(int(r.text.size()), run.format);
            }
            if (r.start + r.length <= b) {
                p = r.start + r.length;
                // The next replacement is taken up only once this one ends within the run;
                // otherwise the following run goes on with it.
                ++k;
            } else {
                p = b;
            }
        }
    }
    if (k < replacements.size())
        return false;

    QString text;
    qsizetype size = text_.size();
    for (const Replacement& r : replacements)
        size += r.text.size() - r.length;
    text.reserve(size);
    int copied = 0;
    // Replacement starts refer to the old string, so the new one is built beside it and swapped in
    // at the end.
    for (const Replacement& r : replacements) {
        text += QStringView(text_).mid(copied, r.start - copied);
        text += r.text;
        copied = r.start + r.length;
    }
    text += QStringView(text_).mid(copied);
    text_ = std::move(text);
    runs_ = std::move(runs);
    return true;
}

std::unique_ptr<QTextDocument> DVReportPlainPage::toDocument(const QTextDocument& like) const
{
    std::unique_ptr<QTextDocument> document = KTSealedTextDocument::copyOf(like);
    document->setParent(nullptr);
    document->setUndoRedoEnabled(false);
    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    // Emptying the copy also makes the writer see an unwritten document, so the page's first
    // paragraph formats are applied.
    all.removeSelectedText();
    Writer writer(document.get());
    writer.append(*this);
    writer.flush();
    return document;
}

// ---- Writer ---------------------------------------------------------------------------------

DVReportPlainPage::Writer::Writer(QTextDocument* document) : cursor_(document)
{
    cursor_.movePosition(QTextCursor::End);
    written_ = !document->isEmpty();
}

// Text still held back goes in here, so the document must outlive the writer.
DVReportPlainPage::Writer::~Writer() { flush(); }

// Only a page that opens an empty document sets the first paragraph's formats. A later page adds
// no paragraph of its own in front: its text goes on in the document's last one.
void DVReportPlainPage::Writer::append(const DVReportPlainPage& page)
{
    const Formats& formats = *page.formats_;
    if (!written_) {
        // The first page gives the document's first paragraph its formats.
        cursor_.setBlockFormat(formats.firstBlock);
        cursor_.setBlockCharFormat(formats.firstBlockChars);
        written_ = true;
    }
    int position = 0;
    for (const Run& run : page.runs_) {
        if (run.block >= 0) {
            // Held-back text belongs before the paragraph end and must be in the document first.
            flush();
            cursor_.insertBlock(formats.blocks[size_t(run.block)], formats.chars[size_t(run.format)]);
        } else {
            appendText(QStringView(page.text_).mid(position, run.length), formats.chars[size_t(run.format)]);
        }
        position += run.length;
    }
}

void DVReportPlainPage::Writer::appendDocument(const QTextDocument& page)
{
    // Keeps the order of pages: text held back from earlier ones comes before the fragment.
    flush();
    cursor_.insertFragment(QTextDocumentFragment(&page));
    written_ = true;
}

void DVReportPlainPage::Writer::appendText(QStringView text, const QTextCharFormat& format)
{
    if (text.isEmpty())
        return;
    // Held back text goes in in pieces of bounded size, through one buffer.
    if (!pending_.isEmpty() && (!(format == pendingFormat_) || pending_.size() > 16384))
        flush();
    if (pending_.isEmpty())
        pendingFormat_ = format;
    pending_ += text;
    written_ = true;
}

// Does nothing when no text is held, so it may be called repeatedly.
void DVReportPlainPage::Writer::flush()
{
    if (pending_.isEmpty())
        return;
    cursor_.insertText(pending_, pendingFormat_);
    pending_.truncate(0);
}
