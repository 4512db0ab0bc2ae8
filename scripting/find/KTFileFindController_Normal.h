#pragma once
// The plain-text search of the script editor's find bar: finds the find string in the text view,
// forward or backward, optionally only inside the selection, wrapping around at the ends, and
// replaces the selection or every occurrence. A replacement is one undo step of the text view.
//
// KTFileFindController_Regex answers the same operations with regular expressions.

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <optional>

class KTFileFindController_Normal {
public:
    virtual ~KTFileFindController_Normal() = default;

    void setTextView(QPlainTextEdit* text) { text_ = text; }
    QPlainTextEdit* textView() const { return text_; }

    // Stores the find string; unless only the selection is searched, searches forward from the
    // start of the previous find string's match (1 found, 0 not, -1 invalid). With Selected Text
    // Only it answers 1 and searches nothing.
    int setFindString(const QString& find);
    std::optional<QString> findString() const { return find_; }
    void setReplaceString(const QString& replace) { replace_ = replace; }
    QString replaceString() const { return replace_; }

    // 1 found and selected, 0 not found, -1 the find string is invalid (regular expressions).
    // oldSearch: the find string before an edit of the field, whose length the search start
    // steps back by so that a longer find string can keep a match in place.
    virtual int search(bool forward, const std::optional<QString>& oldSearch = std::nullopt);
    // Replaces the selection; false (and a beep) when it is empty.
    virtual bool replace();
    // Replaces every occurrence in the text (or the selection), as one undo step.
    virtual void replaceAll();

    void setWrapAround(bool on) { wrapAround_ = on; }
    bool wrapAround() const { return wrapAround_; }
    void setIgnoreCase(bool on) { ignoreCase_ = on; }
    bool ignoreCase() const { return ignoreCase_; }
    void setSelectedTextOnly(bool on) { selectedTextOnly_ = on; }
    bool selectedTextOnly() const { return selectedTextOnly_; }

    Qt::CaseSensitivity compareOptions(bool forward) const;

protected:
    // Where a search looks: the selection with Selected Text Only, else from the search start
    // forward, or from the text's start up to the selection backward.
    struct Range {
        int from = 0;
        int to = 0;
    };
    Range searchRange(bool forward, const std::optional<QString>& oldSearch) const;
    // Selects [from, to) and brings it into view.
    void selectRange(int from, int to);
    // Puts `with` in place of [from, to) as one undo step; selects the inserted text when asked.
    void replaceSpan(int from, int to, const QString& with, bool selectInserted);

    QPointer<QPlainTextEdit> text_;
    std::optional<QString> find_;
    QString replace_;
    bool wrapAround_ = true;
    bool ignoreCase_ = true;
    bool selectedTextOnly_ = false;
};
