#pragma once
// What the report style templates give the text they restyle. A template's style sheet sets the
// body's font families, size and colour (and its headings' colours); Qt reads those into every
// run of the text, where they stand inline once the text is written out again and outweigh the
// rules of the next template. Before a template restyles a text, what any template gave its
// runs and paragraphs is taken off them, so that the new template's rules apply; what the person
// chose (another font, size or colour) stays.

#include <QColor>
#include <QList>
#include <QStringList>
#include <memory>

class QTextCharFormat;
class QTextDocument;

class DVReportTemplateStyle {
public:
    // Reads what each template gives a paragraph and a heading of each level.
    explicit DVReportTemplateStyle(const QStringList& templateHtmls);

    // A copy of the text without what any of the templates gave its runs and paragraphs.
    std::unique_ptr<QTextDocument> unstyledCopy(const QTextDocument& text) const;

private:
    // The format without the properties whose values a template gives.
    QTextCharFormat unstyled(const QTextCharFormat& format) const;

    QList<QStringList> families_;
    QList<double> sizes_;
    QList<QColor> colours_;
};
