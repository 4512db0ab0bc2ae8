/*
 * Finds out which formatting the templates produce and takes it off a text by comparing values.
 * The constructor runs a sample through each template and collects the font families, sizes and
 * colours that come out; unstyled() clears the properties whose values are in those lists, and
 * unstyledCopy() applies that to a copy of a whole text. The lists pool all templates and are
 * matched separately, so a run may lose a size from one template and a colour from another.
 */
#include "reports/editor/DVReportTemplateStyle.h"

#include "platform/KTSealedTextDocument.h"
#include "reports/editor/DVReportView.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

DVReportTemplateStyle::DVReportTemplateStyle(const QStringList& templateHtmls)
{
    // A paragraph and a heading of each level restyled by the template, as a text is.
    QTextDocument sample;
    sample.setHtml(QStringLiteral("<p>x</p><h1>x</h1><h2>x</h2><h3>x</h3>"));
    const QString written = DVReportView::textHtml(sample);
    for (const QString& html : templateHtmls) {
        const std::optional<QString> restyled = DVReportView::restyledHtml(written, html);
        // A template that cannot restyle the sample adds nothing to the lists.
        if (!restyled)
            continue;
        KTSealedTextDocument probe;
        probe.setHtml(*restyled);
        for (QTextBlock block = probe.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // The family list is kept and compared as a whole, so a run with the same first
                // family but other fallbacks does not match.
                const QStringList families = format.fontFamilies().toStringList();
                if (!families.isEmpty() && !families_.contains(families))
                    families_.append(families);
                // An unset size reads as 0, so its presence is tested first to keep 0 out of the
                // list.
                if (format.hasProperty(QTextFormat::FontPointSize) && !sizes_.contains(format.fontPointSize()))
                    sizes_.append(format.fontPointSize());
                if (format.foreground().style() != Qt::NoBrush && !colours_.contains(format.foreground().color()))
                    colours_.append(format.foreground().color());
            }
        }
    }
}

QTextCharFormat DVReportTemplateStyle::unstyled(const QTextCharFormat& format) const
{
    QTextCharFormat plain = format;
    // Needs no test for an unset font, because the constructor never stores an empty family list.
    if (families_.contains(format.fontFamilies().toStringList())) {
        plain.clearProperty(QTextFormat::FontFamilies);
        plain.clearProperty(QTextFormat::FontFamily);
    }
    if (format.hasProperty(QTextFormat::FontPointSize) && sizes_.contains(format.fontPointSize()))
        plain.clearProperty(QTextFormat::FontPointSize);
    // Gradients and textures stay; a plain colour equal to a template's goes, whoever set it.
    if (format.foreground().style() == Qt::SolidPattern && colours_.contains(format.foreground().color()))
        plain.clearForeground();
    return plain;
}

std::unique_ptr<QTextDocument> DVReportTemplateStyle::unstyledCopy(const QTextDocument& text) const
{
    std::unique_ptr<QTextDocument> copy = KTSealedTextDocument::copyOf(text);
    // Found first, then changed: a change may join a run with its neighbour.
    struct Change {
        int position;
        int length;  // 0: the paragraph's own format, which a text typed into it empty takes
        QTextCharFormat format;
    };
    QList<Change> changes;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        if (const QTextCharFormat format = unstyled(block.charFormat()); format != block.charFormat())
            changes.append({block.position(), 0, format});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (const QTextCharFormat format = unstyled(fragment.charFormat()); format != fragment.charFormat())
                changes.append({fragment.position(), fragment.length(), format});
        }
    }
    QTextCursor cursor(copy.get());
    // Format changes move no characters, so the positions recorded above stay right throughout.
    for (const Change& change : std::as_const(changes)) {
        cursor.setPosition(change.position);
        if (change.length == 0) {
            cursor.setBlockCharFormat(change.format);
            continue;
        }
        // Selects the run: position 5 with length 3 selects 5 to 8.
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        // Sets the whole format; merging it in would leave the cleared properties standing.
        cursor.setCharFormat(change.format);
    }
    return copy;
}
