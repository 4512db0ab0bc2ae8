#pragma once
// The paragraph attributes of rich text as archived rich text carries them (one paragraph
// style per paragraph): alignment, indents, spacing and line height, in points. It converts to
// and from the block format of a QTextDocument paragraph.

#include <QMetaType>
#include <QTextBlockFormat>

class KTParagraphStyle {
public:
    // The alignments in their archived numbers.
    enum Alignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
    // An archived number as an alignment; any other number is the natural alignment.
    static Alignment alignmentFromNumber(qint64 number);

    Alignment alignment = Natural;
    double firstLineHeadIndent = 0;  // from the left edge, first line
    double headIndent = 0;           // from the left edge, other lines
    double tailIndent = 0;           // 0 or negative: from the right edge
    double paragraphSpacing = 0;     // below the paragraph
    double paragraphSpacingBefore = 0;
    double lineSpacing = 0;          // added between lines
    double lineHeightMultiple = 0;   // 0: natural
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;    // 0: no limit

    // A paragraph's style; indentWidth is the document's width of one indent step.
    static KTParagraphStyle fromBlockFormat(const QTextBlockFormat& format, double indentWidth);
    // The style as a block format: only what differs from the natural style is set.
    QTextBlockFormat blockFormat() const;
    // Values read from outside input brought into the range this program lays out (finite,
    // none beyond a few metres).
    KTParagraphStyle bounded() const;

    bool operator==(const KTParagraphStyle& other) const;
    bool operator!=(const KTParagraphStyle& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(KTParagraphStyle)
