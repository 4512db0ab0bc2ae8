#pragma once
// One page of a mail merge kept as runs of characters with their formats instead of a text
// document: a page of a text made only of formatted paragraphs is filled and evaluated here and
// then written at the end of the result, which costs a few string operations per page instead
// of copying a whole document twice.
//
// A page answers the same characters and takes the same replacements as the document it stands
// for would (a replacement takes the format of the first character it replaces). What a page
// cannot keep (a replacement that crosses a paragraph end or brings paragraph ends of its own)
// it refuses; the evaluator then goes on with the page as a document (toDocument()).

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

class DVReportPlainPage {
public:
    // The page of a text; nothing when the text holds more than paragraphs of formatted
    // characters (tables, frames, lists, images or other objects).
    static std::optional<DVReportPlainPage> fromDocument(const QTextDocument& document);

    // The characters as the evaluator reads them: paragraph ends and line separators as line
    // breaks, one character per position.
    QString readableText() const;

    // Replaces characters by plain text in the format of the first character replaced. False
    // (nothing changed) when the range is empty, crosses or ends on a paragraph end, or the text
    // holds a line break, a carriage return, a paragraph or frame mark or an object character.
    bool replace(int start, int length, const QString& text);

    // One replacement of several made at once: the characters from start, of that length, by
    // the text.
    struct Replacement {
        int start = 0;
        int length = 0;
        QString text;
    };
    // Makes the replacements (in order of their starts, none overlapping another) as replace()
    // would make them one after another, in one pass over the page: all of them, or none when
    // replace() would refuse any.
    bool replaceAll(const std::vector<Replacement>& replacements);

    // Writes pages one after another at the end of a document, joining neighbouring characters
    // of one format into one insertion.
    class Writer {
    public:
        explicit Writer(QTextDocument* document);
        ~Writer();
        void append(const DVReportPlainPage& page);
        // A page that had to become a document.
        void appendDocument(const QTextDocument& page);
        void appendText(QStringView text, const QTextCharFormat& format);
        // Writes what is held back; needed before the document is read or written otherwise.
        void flush();
        QTextCursor& cursor() { return cursor_; }

    private:
        QTextCursor cursor_;
        QString pending_;
        QTextCharFormat pendingFormat_;
        bool written_ = false;  // anything written (the first paragraph takes the page's formats)
    };

    // The page as a document shaped like the given one (its document-wide settings).
    std::unique_ptr<QTextDocument> toDocument(const QTextDocument& like) const;

private:
    // The formats a page's runs name, shared by the pages of one text.
    struct Formats {
        std::vector<QTextCharFormat> chars;
        std::vector<QTextBlockFormat> blocks;
        QTextBlockFormat firstBlock;
        QTextCharFormat firstBlockChars;
    };
    // A run of characters in one format, or (block >= 0) the end of a paragraph: one character
    // followed by a paragraph of that block format whose own character format is the run's.
    struct Run {
        int length = 0;
        int format = 0;
        int block = -1;
    };
    int formatIndex(const QTextCharFormat& format);

    QString text_;  // paragraph ends as paragraph separators, line separators as they are
    std::vector<Run> runs_;
    std::shared_ptr<Formats> formats_;
};
