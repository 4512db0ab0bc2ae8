#include "scripting/find/KTFileFindController_Normal.h"

#include "platform/KTEnvironment.h"

#include <QTextCursor>

int KTFileFindController_Normal::setFindString(const QString& find)
{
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
    const int start = qMax(0, location + length - int(oldSearch ? oldSearch->size() : 0));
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
    if (at < 0 && wrapAround_ && !selectedTextOnly_)
        at = look(0, int(text.size()));
    if (at < 0) {
        KTEnvironment::beep();
        return 0;
    }
    selectRange(int(at), int(at + find_->size()));
    return 1;
}

bool KTFileFindController_Normal::replace()
{
    if (!text_ || !text_->textCursor().hasSelection()) {
        KTEnvironment::beep();
        return false;
    }
    const QTextCursor c = text_->textCursor();
    replaceSpan(c.selectionStart(), c.selectionEnd(), replace_, true);
    return true;
}

void KTFileFindController_Normal::replaceAll()
{
    if (!text_ || !find_ || find_->isEmpty())
        return;
    const QString text = text_->toPlainText();
    int from = 0;
    int to = int(text.size());
    if (selectedTextOnly_) {
        from = text_->textCursor().selectionStart();
        to = text_->textCursor().selectionEnd();
    }
    // One pass: the pieces between occurrences and the replacements are appended in order.
    const QStringView range = QStringView(text).mid(from, to - from);
    const Qt::CaseSensitivity cs = compareOptions(true);
    QString out;
    qsizetype copied = 0;
    qsizetype first = -1;
    for (qsizetype at = range.indexOf(*find_, 0, cs); at >= 0; at = range.indexOf(*find_, at + find_->size(), cs)) {
        if (first < 0)
            first = at;
        out += range.mid(copied, at - copied);
        out += replace_;
        copied = at + find_->size();
    }
    if (first < 0)
        return;
    // Only the stretch from the first to the last occurrence changes.
    replaceSpan(int(from + first), int(from + copied), out.sliced(first), false);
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
