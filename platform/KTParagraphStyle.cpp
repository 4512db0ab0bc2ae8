/*
 * Turns a text block's format into a paragraph style and back, and brings a style's numbers into
 * range. A style counts both indents from the left edge, while a block format holds a left margin
 * and a first-line offset from it, so the conversions add and subtract. Indent steps are folded
 * into the margin and do not come back as steps. Neither conversion checks ranges: bounded() does
 * that on a copy, before a style read from outside is used.
 */
#include "platform/KTParagraphStyle.h"

#include <QTextFormat>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLargest = 10000.0;  // points

double bound(double value, double lowest)
{
    // Infinity becomes 0 like NaN, not the nearest limit. The test comes first because clamp()
    // would let NaN through.
    return std::isfinite(value) ? std::clamp(value, lowest, kLargest) : 0.0;
}

}  // namespace

KTParagraphStyle::Alignment KTParagraphStyle::alignmentFromNumber(qint64 number)
{
    // The range is tested on the full 64-bit number before the cast: 4294967296 gives Natural
    // instead of being cut down to 0, which is Left.
    return number >= Left && number <= Natural ? Alignment(number) : Natural;
}

KTParagraphStyle KTParagraphStyle::fromBlockFormat(const QTextBlockFormat& format, double indentWidth)
{
    KTParagraphStyle style;
    // alignment() answers left for a format that sets none, so only the property's presence tells
    // Natural from Left.
    if (format.hasProperty(QTextFormat::BlockAlignment)) {
        const Qt::Alignment a = format.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignJustify)
            style.alignment = Justified;
        else if (a & Qt::AlignHCenter)
            style.alignment = Center;
        else if (a & Qt::AlignRight)
            style.alignment = Right;
        else if (a & Qt::AlignLeft)
            style.alignment = Left;
    }
    style.headIndent = format.leftMargin() + format.indent() * indentWidth;
    // With a margin of 10, 2 steps of 40 and a text indent of -20, headIndent is 90 and the first
    // line starts at 70.
    style.firstLineHeadIndent = style.headIndent + format.textIndent();
    style.tailIndent = -format.rightMargin();
    style.paragraphSpacingBefore = format.topMargin();
    style.paragraphSpacing = format.bottomMargin();
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        style.lineHeightMultiple = format.lineHeight() / 100.0;
        break;
    case QTextBlockFormat::FixedHeight:
        // Equal limits are how blockFormat() recognises a fixed height.
        style.minimumLineHeight = style.maximumLineHeight = format.lineHeight();
        break;
    case QTextBlockFormat::MinimumHeight:
        style.minimumLineHeight = format.lineHeight();
        break;
    case QTextBlockFormat::LineDistanceHeight:
        style.lineSpacing = format.lineHeight();
        break;
    default:
        break;
    }
    return style;
}

QTextBlockFormat KTParagraphStyle::blockFormat() const
{
    QTextBlockFormat format;
    switch (alignment) {
    case Left: format.setAlignment(Qt::AlignLeft); break;
    case Right: format.setAlignment(Qt::AlignRight); break;
    case Center: format.setAlignment(Qt::AlignHCenter); break;
    case Justified: format.setAlignment(Qt::AlignJustify); break;
    case Natural: break;
    }
    if (headIndent != 0)
        format.setLeftMargin(headIndent);
    if (firstLineHeadIndent != headIndent)
        format.setTextIndent(firstLineHeadIndent - headIndent);
    if (tailIndent < 0)
        format.setRightMargin(-tailIndent);
    if (paragraphSpacingBefore != 0)
        format.setTopMargin(paragraphSpacingBefore);
    if (paragraphSpacing != 0)
        format.setBottomMargin(paragraphSpacing);
    // A block format holds a single line height rule, so the first that applies wins. A multiple
    // of 1.5 is written as 150 percent.
    if (lineHeightMultiple > 0)
        format.setLineHeight(lineHeightMultiple * 100.0, QTextBlockFormat::ProportionalHeight);
    else if (minimumLineHeight > 0 && minimumLineHeight == maximumLineHeight)
        format.setLineHeight(minimumLineHeight, QTextBlockFormat::FixedHeight);
    else if (minimumLineHeight > 0)
        format.setLineHeight(minimumLineHeight, QTextBlockFormat::MinimumHeight);
    else if (lineSpacing > 0)
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    return format;
}

KTParagraphStyle KTParagraphStyle::bounded() const
{
    KTParagraphStyle s = *this;
    s.firstLineHeadIndent = bound(s.firstLineHeadIndent, 0.0);
    s.headIndent = bound(s.headIndent, 0.0);
    // Distances from the right edge are negative, hence the negative lower limit.
    s.tailIndent = bound(s.tailIndent, -kLargest);
    s.paragraphSpacing = bound(s.paragraphSpacing, 0.0);
    s.paragraphSpacingBefore = bound(s.paragraphSpacingBefore, 0.0);
    s.lineSpacing = bound(s.lineSpacing, 0.0);
    // A factor, not points, so it has its own cap.
    s.lineHeightMultiple = std::isfinite(s.lineHeightMultiple) ? std::clamp(s.lineHeightMultiple, 0.0, 100.0) : 0.0;
    s.minimumLineHeight = bound(s.minimumLineHeight, 0.0);
    s.maximumLineHeight = bound(s.maximumLineHeight, 0.0);
    return s;
}

bool KTParagraphStyle::operator==(const KTParagraphStyle& o) const
{
    return alignment == o.alignment && firstLineHeadIndent == o.firstLineHeadIndent && headIndent == o.headIndent
           && tailIndent == o.tailIndent && paragraphSpacing == o.paragraphSpacing
           && paragraphSpacingBefore == o.paragraphSpacingBefore && lineSpacing == o.lineSpacing
           && lineHeightMultiple == o.lineHeightMultiple && minimumLineHeight == o.minimumLineHeight
           && maximumLineHeight == o.maximumLineHeight;
}
