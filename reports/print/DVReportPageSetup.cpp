/*
 * Checks, stores and converts a page's geometry, all in points. A setup read from a stored record
 * or taken from a QPageLayout goes through usable(), and one that fails is replaced by a copy of
 * the shared default. fromVariant() hands dictionaries to fromDict(), whose six keys are the ones
 * toDict() writes. The optional flag tells a record's own setup from the default put in its place.
 */
#include "reports/print/DVReportPageSetup.h"

#include <QRectF>
#include <cmath>

namespace {
constexpr double maxPaperSide = 14400.0;  // 200 inches
constexpr double minContentSide = 36.0;

bool usable(const DVReportPageSetup& setup)
{
    const QSizeF paper = setup.paperSize;
    const QMarginsF m = setup.margins;
    for (double v : {paper.width(), paper.height(), m.left(), m.top(), m.right(), m.bottom()}) {
        // NaN compares false with everything, so the sign test alone would let it through.
        if (!std::isfinite(v) || v < 0.0)
            return false;
    }
    if (paper.width() > maxPaperSide || paper.height() > maxPaperSide)
        return false;
    const QSizeF content = setup.contentSize();
    // Margins wider than the paper give a negative size and fail here too. Paper 100 wide with
    // side margins of 40 leaves 20, under 36, and is refused.
    return content.width() >= minContentSide && content.height() >= minContentSide;
}
}  // namespace

QSizeF DVReportPageSetup::contentSize() const
{
    return QSizeF(paperSize.width() - margins.left() - margins.right(),
                  paperSize.height() - margins.top() - margins.bottom());
}

DVReportPageSetup& DVReportPageSetup::applicationDefault()
{
    // Built on the first call and shared by reference: a change made through it reaches later
    // fallbacks, not setups already copied.
    static DVReportPageSetup setup;
    return setup;
}

void DVReportPageSetup::resetDefault()
{
    applicationDefault() = DVReportPageSetup();
}

KTDict DVReportPageSetup::toDict() const
{
    return KTDict{{QStringLiteral("Paper Width"), paperSize.width()},
                  {QStringLiteral("Paper Height"), paperSize.height()},
                  {QStringLiteral("Left Margin"), margins.left()},
                  {QStringLiteral("Top Margin"), margins.top()},
                  {QStringLiteral("Right Margin"), margins.right()},
                  {QStringLiteral("Bottom Margin"), margins.bottom()}};
}

DVReportPageSetup DVReportPageSetup::fromDict(const KTDict& dict, bool* valid)
{
    DVReportPageSetup setup;
    // Cleared first, so both returns of the default below report false.
    if (valid)
        *valid = false;
    if (dict.isNull() || !dict.contains(QStringLiteral("Paper Width")))
        return applicationDefault();
    setup.paperSize = QSizeF(dict.doubleValue(QStringLiteral("Paper Width")), dict.doubleValue(QStringLiteral("Paper Height")));
    setup.margins = QMarginsF(dict.doubleValue(QStringLiteral("Left Margin")), dict.doubleValue(QStringLiteral("Top Margin")),
                              dict.doubleValue(QStringLiteral("Right Margin")), dict.doubleValue(QStringLiteral("Bottom Margin")));
    if (!usable(setup))
        return applicationDefault();
    if (valid)
        *valid = true;
    return setup;
}

DVReportPageSetup DVReportPageSetup::fromVariant(const QVariant& value, bool* valid)
{
    if (value.canConvert<KTDict>())
        return fromDict(value.value<KTDict>(), valid);
    if (valid)
        *valid = false;
    return applicationDefault();
}

QPageLayout DVReportPageSetup::pageLayout() const
{
    // Paper wider than high is the paper upright turned: so the page setup panel shows it as
    // landscape (of A4, of Letter...), and its OK gives it back as it was.
    if (paperSize.width() > paperSize.height()) {
        // Landscape Letter, 792 by 612, becomes upright 612 by 792 plus the Landscape flag. The
        // margins are not turned: they already belong to the page as it lies.
        const QPageSize upright(paperSize.transposed(), QPageSize::Point, QString(), QPageSize::ExactMatch);
        return QPageLayout(upright, QPageLayout::Landscape, margins, QPageLayout::Point);
    }
    const QPageSize size(paperSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Point);
}

DVReportPageSetup DVReportPageSetup::fromPageLayout(const QPageLayout& layout)
{
    DVReportPageSetup setup;
    // fullRect() follows the orientation, so landscape Letter comes back as 792 by 612. An invalid
    // layout gives an empty rectangle, which usable() refuses.
    setup.paperSize = layout.fullRect(QPageLayout::Point).size();
    setup.margins = layout.margins(QPageLayout::Point);
    return usable(setup) ? setup : applicationDefault();
}
