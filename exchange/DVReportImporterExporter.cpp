#include "exchange/DVReportImporterExporter.h"

#include "core/data/KTDocumentServices.h"
#include "core/util/NSArray_ItemGetting.h"
#include "shell/window/KTReportEvaluation.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFragment>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DVReportImporterExporter", text);
}

// Points to twentieths of a point, the unit of RTF page measures.
QByteArray twips(double points)
{
    return QByteArray::number(qRound(qBound(0.0, points, 20000.0) * 20.0));
}

QByteArray cssPoints(double points)
{
    return QByteArray::number(qBound(0.0, points, 20000.0), 'g', 6) + "pt";
}

}  // namespace

DVReportImporterExporter::Format DVReportImporterExporter::formatForIndex(int index)
{
    return index >= 0 && index <= 4 ? Format(index) : Format::RTF;
}

QString DVReportImporterExporter::fileExtension(Format format)
{
    switch (format) {
    case Format::Word: return QStringLiteral("doc");
    case Format::RTF: return QStringLiteral("rtf");
    case Format::PlainText: return QStringLiteral("txt");
    case Format::OpenDocument: return QStringLiteral("odt");
    case Format::HTML: return QStringLiteral("html");
    }
    return QStringLiteral("rtf");
}

bool DVReportImporterExporter::isAvailable(Format format)
{
    return format != Format::Word;
}

QByteArray DVReportImporterExporter::exportReport(const QString& reportName, KTDocumentServices* document,
                                                  Format format, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!exportReport(reportName, document, format, &buffer, error))
        return QByteArray();
    return bytes;
}

bool DVReportImporterExporter::exportReport(const QString& reportName, KTDocumentServices* document, Format format,
                                            QIODevice* device, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!isAvailable(format))
        return fail(tr("Reports cannot be written as Word documents yet. Choose RTF, which Word opens."));
    if (!document || !document->database())
        return fail(tr("The report cannot be exported: no document is open."));
    const KTDict record = NSArray_ItemGetting::objectWithName(document->reports(), reportName);
    if (record.isNull())
        return fail(tr("The document has no report named \"%1\".").arg(reportName));
    const QVariant text = record.value(QStringLiteral("Attributed String"));
    if (!text.isValid() || text.isNull())
        return fail(tr("The report \"%1\" has no text to export.").arg(reportName));
    if (!KTReportEvaluation::hasEvaluator())
        return fail(tr("Reports cannot be evaluated in this program."));

    KTEvaluatedReport page;
    const std::unique_ptr<QTextDocument> output =
        KTReportEvaluation::evaluate(text, record.value(QStringLiteral("Print Info")),
                                     record.string(QStringLiteral("Content Table")), document->database(), &page);
    if (!output)
        return fail(tr("The report \"%1\" could not be evaluated.").arg(reportName));

    QByteArray bytes;
    switch (format) {
    case Format::PlainText: bytes = plainTextData(*output); break;
    case Format::RTF: bytes = rtfData(*output, page.paperSize, page.margins); break;
    case Format::HTML: bytes = htmlData(*output, page.paperSize, page.margins); break;
    case Format::OpenDocument: bytes = odfData(*output); break;
    case Format::Word: break;
    }
    if (bytes.isEmpty())
        return fail(tr("The report \"%1\" could not be written in this format.").arg(reportName));
    if (!device || !device->isWritable())
        return fail(tr("The file cannot be written."));
    if (device->write(bytes) != bytes.size())
        return fail(tr("The file could not be written: %1").arg(device->errorString()));
    return true;
}

QByteArray DVReportImporterExporter::plainTextData(const QTextDocument& text)
{
    QString characters = text.toPlainText();
    characters.prepend(QChar(0xFEFF));
    return QByteArray(reinterpret_cast<const char*>(characters.utf16()), characters.size() * qsizetype(sizeof(char16_t)));
}

QByteArray DVReportImporterExporter::rtfEscape(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\t': out += "\\tab "; continue;
        case u'\f': out += "\\page "; continue;
        case u'\n':
        case 0x2028: out += "\\line "; continue;
        case 0x2029: out += "\\par "; continue;
        case 0xFFFC: continue;  // an inline object (picture) has no text of its own
        default: break;
        }
        if (c < 0x20 || c == 0x7F)
            continue;
        if (c < 0x80) {
            out += char(c);
        } else {
            // A signed 16-bit number; a character beyond the basic plane as its two halves.
            out += "\\u" + QByteArray::number(int(qint16(c))) + '?';
        }
    }
    return out;
}

QByteArray DVReportImporterExporter::rtfData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins)
{
    QHash<QString, int> fonts;
    QList<QString> fontOrder;
    QHash<QRgb, int> colours;
    QList<QRgb> colourOrder;
    auto fontIndex = [&](const QString& family) {
        const QString name = family.isEmpty() ? text.defaultFont().family() : family;
        auto it = fonts.constFind(name);
        if (it != fonts.constEnd())
            return *it;
        fonts.insert(name, int(fontOrder.size()));
        fontOrder.append(name);
        return int(fontOrder.size() - 1);
    };
    auto colourIndex = [&](const QColor& colour) {
        const QRgb rgb = colour.rgb();
        auto it = colours.constFind(rgb);
        if (it != colours.constEnd())
            return *it;
        colourOrder.append(rgb);
        colours.insert(rgb, int(colourOrder.size()));  // index 0 is the automatic colour
        return int(colourOrder.size());
    };
    fontIndex(text.defaultFont().family());

    QByteArray body;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        body += "\\pard\\plain";
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            body += "\\qc";
        else if (align & Qt::AlignRight)
            body += "\\qr";
        else if (align & Qt::AlignJustify)
            body += "\\qj";
        else
            body += "\\ql";
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QFont font = format.font();
            QByteArray group = "{\\f" + QByteArray::number(fontIndex(font.family()));
            const double size = font.pointSizeF() > 0 ? font.pointSizeF() : text.defaultFont().pointSizeF();
            if (size > 0)
                group += "\\fs" + QByteArray::number(qRound(qBound(1.0, size, 1000.0) * 2));
            if (font.bold())
                group += "\\b";
            if (font.italic())
                group += "\\i";
            if (font.underline())
                group += "\\ul";
            if (font.strikeOut())
                group += "\\strike";
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                group += "\\cf" + QByteArray::number(colourIndex(format.foreground().color()));
            group += ' ';
            group += rtfEscape(fragment.text());
            group += '}';
            body += group;
        }
        body += "\\par\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    for (int i = 0; i < fontOrder.size(); ++i) {
        QString name = fontOrder[i];
        name.remove(QLatin1Char(';'));
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + rtfEscape(name) + ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QRgb rgb : colourOrder)
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
               QByteArray::number(qBlue(rgb)) + ';';
    out += "}\n";
    out += "\\paperw" + twips(paperSize.width()) + "\\paperh" + twips(paperSize.height()) + "\\margl" +
           twips(margins.left()) + "\\margr" + twips(margins.right()) + "\\margt" + twips(margins.top()) + "\\margb" +
           twips(margins.bottom()) + "\n";
    out += body;
    out += "}\n";
    return out;
}

QByteArray DVReportImporterExporter::htmlData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins)
{
    QByteArray html = text.toHtml().toUtf8();
    const QByteArray page = "<style type=\"text/css\">@page { size: " + cssPoints(paperSize.width()) + ' ' +
                            cssPoints(paperSize.height()) + "; margin: " + cssPoints(margins.top()) + ' ' +
                            cssPoints(margins.right()) + ' ' + cssPoints(margins.bottom()) + ' ' +
                            cssPoints(margins.left()) + "; }</style>";
    const qsizetype head = html.indexOf("<head>");
    if (head >= 0)
        html.insert(head + 6, page);
    else
        html.prepend(page);
    return html;
}

QByteArray DVReportImporterExporter::odfData(const QTextDocument& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "ODF");
    if (!writer.write(&text))
        return QByteArray();
    return bytes;
}
