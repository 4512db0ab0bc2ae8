/*
 * Searches a QPlainTextEdit for a literal string and replaces matches in it. A search reads the
 * whole text as a string, looks in a range derived from the current selection and selects what it
 * finds, so the selection is the state that carries one search to the next. Replace All first
 * builds the new text in a BoundedText, which gives up once a limit is passed, and only then
 * touches the document. A long result is cut into pieces that a PieceJob inserts from the end
 * backward through queued calls, with the view read-only meanwhile.
 */
#include "scripting/find/KTFileFindController_Normal.h"

#include "platform/KTEnvironment.h"
#include "platform/KTTextLimits.h"
#include "platform/KTTextLines.h"

#include <QTextCursor>
#include <QTextDocument>

int KTFileFindController_Normal::setFindString(const QString& find)
{
    // Kept before find_ is overwritten, since search() needs the old length to step back over the
    // present match. For the first find string it holds no value and there is no step back.
    const std::optional<QString> previous = find_;
    find_ = find;
    if (selectedTextOnly_)
        return 1;
    return search(true, previous);
}

Qt::CaseSensitivity KTFileFindController_Normal::compareOptions(bool) const
{
    return ignoreCase_ ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

KTFileFindController_Normal::Range KTFileFindController_Normal::searchRange(bool forward,
                                                                            const std::optional<QString>& oldSearch) const
{
    const QTextCursor c = text_->textCursor();
    const int location = c.selectionStart();
    const int length = c.selectionEnd() - location;
    if (selectedTextOnly_)
        return {location, location + length};
    // With "ab" selected at 10 to 12 and the field edited to "abc", start is 12 - 2 = 10, so the
    // same place can match again. Without an old string start is 12: forward goes on behind the
    // selection, backward ends at 12 - 2 = 10, before it.
    const int start = qMax(0, location + length - int(oldSearch ? oldSearch->size() : 0));
    // characterCount() includes the document's final paragraph separator, which toPlainText() does
    // not return.
    const int size = int(text_->document()->characterCount()) - 1;
    if (forward)
        return {qMin(start, size), size};
    return {0, qMax(0, start - length)};
}

int KTFileFindController_Normal::search(bool forward, const std::optional<QString>& oldSearch)
{
    if (!text_ || !find_ || find_->isEmpty()) {
        KTEnvironment::beep();
        return 0;
    }
    const QString text = text_->toPlainText();
    const Range range = searchRange(forward, oldSearch);
    const Qt::CaseSensitivity cs = compareOptions(forward);
    auto look = [&](int from, int to) -> qsizetype {
        if (to - from < find_->size())
            return -1;
        const QStringView part = QStringView(text).mid(from, to - from);
        const qsizetype at = forward ? part.indexOf(*find_, 0, cs) : part.lastIndexOf(*find_, part.size(), cs);
        return at < 0 ? -1 : from + at;
    };
    qsizetype at = look(range.from, range.to);
    // The wrap-around searches the whole text instead of just the part left out, so a match lying
    // across the start position, or a single match that is already selected, is found too.
    if (at < 0 && wrapAround_ && !selectedTextOnly_)
        at = look(0, int(text.size()));
    if (at < 0) {
        KTEnvironment::beep();
        return 0;
    }
    selectRange(int(at), int(at + find_->size()));
    return 1;
}

// Takes the selection as it is, without comparing it with the find string.
bool KTFileFindController_Normal::replace()
{
    if (!text_ || !text_->textCursor().hasSelection()) {
        KTEnvironment::beep();
        return false;
    }
    refusedTooLarge_ = false;
    const QTextCursor c = text_->textCursor();
    if (!mayReplace(c.selectionStart(), c.selectionEnd(), replace_)) {
        refusedTooLarge_ = true;
        KTEnvironment::beep();
        return false;
    }
    // Selecting the inserted text makes the next forward search start behind it, so a replacement
    // that contains the find string is not matched again at once.
    replaceSpan(c.selectionStart(), c.selectionEnd(), replace_, true);
    return true;
}

bool KTFileFindController_Normal::mayReplace(int from, int to, QStringView with) const
{
    const QTextDocument* document = text_->document();
    if (KTTextLines::fitsReplacing(document, from, to, with))
        return true;
    // Lines around that are past the bounds already (a text view given such a text) may stay so,
    // as long as the text stays within its length.
    QTextCursor old(text_->document());
    // Putting the old text back in its own place tests the present state: when even that does not
    // fit, the excess was there before this replacement.
    old.setPosition(from);
    old.setPosition(to, QTextCursor::KeepAnchor);
    const qsizetype length = document->characterCount() - 1 - (to - from) + with.size();
    return length <= KTTextLimits::maxScriptChars
           && !KTTextLines::fitsReplacing(document, from, to, old.selectedText());
}

namespace {
int& chunkChars()
{
    static int chars = 256 * 1024;
    return chars;
}
}  // namespace

int KTFileFindController_Normal::replaceChunkChars() { return chunkChars(); }
void KTFileFindController_Normal::setReplaceChunkChars(int chars) { chunkChars() = qMax(1, chars); }

struct KTFileFindController_Normal::PieceJob {
    QPointer<QPlainTextEdit> view;
    QString out;
    QList<std::pair<qsizetype, qsizetype>> pieces;  // (position in the old text, end in out)
    qsizetype next = 0;                             // the piece to put in next (going down)
    qsizetype expectedCount = 0;                    // the document's length after the last piece
    bool wasReadOnly = false;

    static void step(const std::shared_ptr<PieceJob>& job)
    {
        QPlainTextEdit* view = job->view;
        if (!view || job->next < 0)
            return;  // gone, or finished at once meanwhile
        QTextDocument* document = view->document();
        // Skipped for the first piece, as expectedCount is set only after an insertion. Later on,
        // a different length means that the remaining old positions no longer fit the document.
        if (job->next < qsizetype(job->pieces.size()) - 2 && document->characterCount() != job->expectedCount) {
            view->setReadOnly(job->wasReadOnly);  // the text was replaced meanwhile: stop
            job->next = -1;
            return;
        }
        const auto [oldFrom, newFrom] = job->pieces.at(job->next);
        const auto [oldTo, newTo] = job->pieces.at(job->next + 1);
        QTextCursor c(document);
        // Joining the edit block of the piece before makes all pieces one undo step; the read-only
        // view keeps the user's typing from coming between them.
        if (job->next == qsizetype(job->pieces.size()) - 2)
            c.beginEditBlock();
        else
            c.joinPreviousEditBlock();
        c.setPosition(int(oldFrom));
        c.setPosition(int(oldTo), QTextCursor::KeepAnchor);
        c.insertText(QStringView(job->out).mid(newFrom, newTo - newFrom).toString());
        c.endEditBlock();
        job->expectedCount = document->characterCount();
        if (--job->next < 0) {
            view->setReadOnly(job->wasReadOnly);
            return;
        }
        // The view is the context object, so the call is dropped if the view is destroyed first.
        // The captured pointer keeps the job alive until then.
        QMetaObject::invokeMethod(view, [job] { step(job); }, Qt::QueuedConnection);
    }
};

bool KTFileFindController_Normal::isReplacing() const
{
    const std::shared_ptr<PieceJob> job = job_.lock();
    return job && job->view && job->next >= 0;
}

void KTFileFindController_Normal::finishReplacing()
{
    const std::shared_ptr<PieceJob> job = job_.lock();
    // The steps run here also queue calls; those find next below 0 later on and return.
    while (job && job->view && job->next >= 0)
        PieceJob::step(job);
}

void KTFileFindController_Normal::replaceInPieces(qsizetype from, qsizetype to, BoundedText& out)
{
    QList<std::pair<qsizetype, qsizetype>>& pieces = out.pieces();
    // The last piece has to reach the end of the stretch, also when the final matches were too
    // short to end a piece of their own.
    if (pieces.isEmpty() || pieces.last().first != to)
        pieces.append({to, out.result().size()});
    if (pieces.size() <= 1) {
        replaceSpan(int(from), int(to), out.result(), false);
        return;
    }
    auto job = std::make_shared<PieceJob>();
    job->view = text_;
    job->out = std::move(out.result());
    // With from = 0 and pieces ending at (100, 50) and (200, 90) the list becomes (0, 0), (100,
    // 50), (200, 90). Going down, [100, 200) gets out[50, 90) first, then [0, 100) gets out[0,
    // 50). The earlier positions stay valid because only text behind them has changed.
    job->pieces.append({from, 0});
    job->pieces.append(pieces);
    job->next = job->pieces.size() - 2;
    job->wasReadOnly = text_->isReadOnly();
    text_->setReadOnly(true);
    job_ = job;
    PieceJob::step(job);  // the last piece now, the others on the following passes
}

void KTFileFindController_Normal::BoundedText::mark(qsizetype oldPos)
{
    // Enough built, or enough of the old text replaced, since the last piece.
    const qsizetype built = pieces_.isEmpty() ? 0 : pieces_.last().second;
    const qsizetype replaced = pieces_.isEmpty() ? start_ : pieces_.last().first;
    // Either measure ends a piece: replacing with nothing builds little, yet can still take out a
    // lot of old text.
    if (out_.size() - built >= chunkChars() || oldPos - replaced >= chunkChars())
        pieces_.append({oldPos, out_.size()});
}

KTFileFindController_Normal::BoundedText::BoundedText(const QString& text, qsizetype from)
    : text_(text)
    , start_(from)
{
    // The longest line there is now, so that a text with one longer than the bound may still
    // be replaced in without growing it further.
    qsizetype longest = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        longest = qMax(longest, end - start);
        start = end + 1;
    }
    lineBound_ = qMax(KTTextLines::maxLineChars, longest);
    // The guard matters at 0: lastIndexOf() takes a start of -1 as the last character and would
    // find a line break far behind.
    const qsizetype lineStart = from > 0 ? text.lastIndexOf(QLatin1Char('\n'), from - 1) + 1 : 0;
    line_ = from - lineStart;
}

bool KTFileFindController_Normal::BoundedText::add(QStringView piece)
{
    if (over_)
        return false;
    // The stretch built passes the bound alone: the whole text cannot fit.
    if (out_.size() + piece.size() > KTTextLimits::maxScriptChars) {
        over_ = true;
        return false;
    }
    // The line length runs on across calls: adding "ab" and then "c\nde" at a line's start brings
    // line_ to 3, back to 0 at the break, and to 2.
    for (qsizetype start = 0;;) {
        const qsizetype lineBreak = piece.indexOf(QLatin1Char('\n'), start);
        line_ += (lineBreak < 0 ? piece.size() : lineBreak) - start;
        if (line_ > lineBound_) {
            over_ = true;
            return false;
        }
        if (lineBreak < 0)
            break;
        line_ = 0;
        start = lineBreak + 1;
    }
    out_ += piece;
    return true;
}

bool KTFileFindController_Normal::BoundedText::finish(qsizetype to)
{
    if (over_)
        return false;
    qsizetype lineEnd = text_.indexOf(QLatin1Char('\n'), to);
    if (lineEnd < 0)
        lineEnd = text_.size();
    // The last line goes on after the stretch up to its end.
    return line_ + (lineEnd - to) <= lineBound_;
}

void KTFileFindController_Normal::replaceAll()
{
    refusedTooLarge_ = false;
    if (!text_ || !find_ || find_->isEmpty() || isReplacing())
        return;
    const QString text = text_->toPlainText();
    int from = 0;
    int to = int(text.size());
    if (selectedTextOnly_) {
        from = text_->textCursor().selectionStart();
        to = text_->textCursor().selectionEnd();
    }
    // One pass: the pieces between occurrences and the replacements are appended in order,
    // from the first occurrence on, and only while the result stays within the bounds.
    const QStringView range = QStringView(text).mid(from, to - from);
    const Qt::CaseSensitivity cs = compareOptions(true);
    qsizetype copied = 0;
    qsizetype first = range.indexOf(*find_, 0, cs);
    if (first < 0)
        return;
    BoundedText out(text, from + first);
    bool fits = true;
    // In "xaYaZ" with "a" replaced by "bb", first is 1 and out becomes "bb", then "bbY", then
    // "bbYbb", with copied ending at 4. Putting it in place of [1, 4) gives "xbbYbbZ". The search
    // runs over the old text, so replacements are not searched themselves.
    for (qsizetype at = first; at >= 0 && fits; at = range.indexOf(*find_, at + find_->size(), cs)) {
        fits = (at == first || out.add(range.mid(copied, at - copied))) && out.add(replace_);
        copied = at + find_->size();
        out.mark(from + copied);
    }
    if (!fits || !out.finish(from + copied)
        || text.size() - (copied - first) + out.result().size() > KTTextLimits::maxScriptChars
        || !mayReplace(from + int(first), from + int(copied), out.result())) {
        refusedTooLarge_ = true;
        KTEnvironment::beep();
        return;
    }
    // Only the stretch from the first to the last occurrence changes.
    replaceInPieces(from + first, from + copied, out);
}

void KTFileFindController_Normal::selectRange(int from, int to)
{
    QTextCursor c(text_->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    text_->setTextCursor(c);
    text_->ensureCursorVisible();
}

void KTFileFindController_Normal::replaceSpan(int from, int to, const QString& with, bool selectInserted)
{
    QTextCursor c(text_->document());
    c.beginEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.insertText(with);
    c.endEditBlock();
    if (selectInserted)
        selectRange(from, from + int(with.size()));
}
