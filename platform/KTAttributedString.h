#pragma once
// Display text with attributes: the characters and a record of text attributes (font, colour
// and the like, as a field's "Text Attributes" holds them). Views apply the attributes they
// know when they draw the text.
//
// Rich text comes in two forms. The report editor keeps its text as the characters with an
// "HTML" attribute, the whole styled text as QTextDocument writes it. Rich text read from the
// Mac platform's archives comes as runs instead: stretches of characters, each with its own
// record of the platform's text attributes:
//   "NSFont"            QFont              "NSColor", "NSBackgroundColor"  QColor
//   "NSUnderline", "NSStrikethrough"  number, 0 for none
//   "NSSuperScript"     number: above 0 superscript, below 0 subscript
//   "NSKern"            number: points added between letters
//   "NSLink"            QUrl or text       "NSParagraphStyle"  KTParagraphStyle
// Other attributes ride along unread. Both forms give the runs (for archiving) and fill a
// QTextDocument (for showing and printing).

#include "platform/KTDict.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

class QTextDocument;

class KTAttributedString {
public:
    // A stretch of characters sharing one record of attributes.
    struct Run {
        qsizetype length = 0;
        KTDict attributes;
        bool operator==(const Run& other) const { return length == other.length && attributes == other.attributes; }
    };

    KTAttributedString() = default;
    explicit KTAttributedString(const QString& string, const KTDict& attributes = KTDict());
    // Rich text in runs; nothing when the runs' lengths do not add up to the characters'.
    static std::optional<KTAttributedString> withRuns(const QString& string, const QList<Run>& runs);

    QString string() const { return string_; }
    // The attributes of the whole text; a null record when the text has none (also for text in runs).
    KTDict attributes() const { return attributes_; }
    bool hasAttributes() const { return !attributes_.isNull() && !attributes_.isEmpty(); }
    // Whether the text is styled by runs of its own (see withRuns).
    bool hasOwnRuns() const { return !runs_.isEmpty(); }

    // The text as runs of attributes, in order and covering every character: the text's own
    // runs; for HTML rich text the platform's attributes of its styles (none when the HTML does
    // not hold these characters, or is past the bounds of KTSealedTextDocument); otherwise one
    // run of the whole text's attributes. Text without characters has no runs.
    QList<Run> runs() const;
    // The runs of a document's characters, when it holds length characters (none otherwise).
    static QList<Run> runsOf(const QTextDocument& document, qsizetype length);
    // The same HTML rich text, whose runs are known (a document read of its HTML gave them, or the
    // archive kept them beside it): runs() answers them without reading the HTML again.
    KTAttributedString withHtmlRuns(const QList<Run>& runs) const;

    // Replaces the document's contents with the text: HTML rich text as its HTML, runs with their
    // fonts, colours, underlines and paragraph styles, other text as plain characters. Text past
    // the bounds of KTSealedTextDocument (HTML past them, paragraphs longer than it lays out) goes
    // in as its plain characters, long paragraphs in pieces (setBoundedPlainText()), and the
    // answer is false. The HTML may name pictures and style sheets: give it a
    // KTSealedTextDocument, which reads none of them.
    bool writeToDocument(QTextDocument* document) const;
    // The same, except that a text past the bounds leaves the document as it is and its plain
    // characters, as they would go in, go to plainInstead.
    bool writeToDocument(QTextDocument* document, QString* plainInstead) const;

    bool operator==(const KTAttributedString& other) const;

private:
    QString string_;
    KTDict attributes_;
    QList<Run> runs_;
    std::optional<QList<Run>> htmlRuns_;
};

Q_DECLARE_METATYPE(KTAttributedString)
