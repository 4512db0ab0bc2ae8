/*
 * Turns one table into HTML markup in a single forward pass. exportTable opens a run that supplies
 * the columns, their types, a row reader and an output sink, then writes the head, the header row,
 * the data rows and the closing tags in that order. The head comes from a table of document types,
 * and each cell's text is picked by column type, by what is stored and by the formatting option.
 * Column names and cell text pass through htmlEntities on the way out.
 */
#include "exchange/DVHTMLImporterExporter.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "exchange/KTTableExportRun.h"
#include "platform/KTDateFormatter.h"

#include <QFile>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kReferenceOffset = 978307200;  // 1970-01-01 to 2001-01-01 in seconds

// The display text of a stored value. A number field whose format was never chosen shows its
// number in full (a style of whole numbers would show 2.5 as 2), and a date that no format
// names (neither the field's nor the user's setting) shows the medium date and time, as the
// application's own setting does by default; an empty cell would lose the value.
QString displayText(const KTFieldFormatting& formatting, const QString& type, bool formatChosen, const QString& stored)
{
    // Text that is no finite number, such as "abc" or "inf", still goes to the field's formatting,
    // so the cell shows what that makes of it.
    if (type == QLatin1String("Number") && !formatChosen) {
        bool ok = false;
        const double number = stored.trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? KTDatabase::decimalText(number) : formatting.textForStored(stored);
    }
    const QString text = formatting.textForStored(stored);
    // The fallback applies only when formatting gave nothing, so a format that yields text always
    // wins.
    if (text.isEmpty() && type == QLatin1String("Date")) {
        KTDateFormatter medium;
        medium.setDateStyle(KTDateFormatter::MediumStyle);
        medium.setTimeStyle(KTDateFormatter::MediumStyle);
        return medium.stringForObjectValue(KTDatabase::dateFromString(stored));
    }
    return text;
}

// One document type as writeHead prints it. Each entry below sets either xmlDeclaration or meta,
// so a page states its UTF-8 encoding in one way. htmlAttributes must begin with a space because
// it is joined directly to "<html".
struct Doctype {
    const char* name;
    bool xmlDeclaration;
    const char* root;
    const char* publicId;
    const char* systemId;
    const char* htmlAttributes;
    bool meta;
};

// The names are compared exactly, case included, with the value of the doctype option; changing
// one here sends pages with the old name to the strict fallback.
const Doctype kDoctypes[] = {
    {"HTML 4 Transitional", false, "HTML", "-//W3C//DTD HTML 4.01 Transitional//EN",
     "http://www.w3.org/TR/html4/loose.dtd", " lang=\"en\"", true},
    {"HTML 4 Strict", false, "html", "-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd",
     " lang=\"en\"", true},
    {"XHTML 1.0 Transitional", true, "html", "-//W3C//DTD XHTML 1.0 Transitional//EN",
     "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd",
     " xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\"", false},
    {"XHTML 1.1", true, "html", "-//W3C//DTD XHTML 1.1//EN", "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd",
     " xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\"", false},
};
// Kept outside the table because it is the fallback: its own name reaches it by matching no entry,
// just as an empty or unknown name does.
const Doctype kXhtmlStrict = {"XHTML 1.0 Strict", true, "html", "-//W3C//DTD XHTML 1.0 Strict//EN",
                              "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
                              " xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\"", false};

// The reference points to a constant that lives as long as the program, so callers may keep it.
const Doctype& doctypeNamed(const QString& name)
{
    for (const Doctype& d : kDoctypes) {
        if (name == QLatin1String(d.name))
            return d;
    }
    return kXhtmlStrict;
}

// Gives an empty string when the resource cannot be opened, and writeHead then leaves out the
// style element. At most 1048576 bytes are read.
QString stylesheet()
{
    QFile file(QStringLiteral(":/HTMLExportStyle.css"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(1 << 20));
}

// The title must arrive already escaped, since it goes unchanged into both the title element and
// the heading. The body and html elements opened here are closed by the last step of exportTable.
void writeHead(KTExportSink& out, const Doctype& d, const QString& title, bool withStylesheet)
{
    QByteArray head;
    if (d.xmlDeclaration)
        head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    head += QByteArray("<!DOCTYPE ") + d.root + " PUBLIC \"" + d.publicId + "\"\n\t\"" + d.systemId + "\">\n\n";
    head += QByteArray("<html") + d.htmlAttributes + ">\n";
    head += "<head>\n";
    if (d.meta)
        head += "\t<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n";
    head += "\t<title>" + title.toUtf8() + "</title>\n";
    if (withStylesheet) {
        const QString css = stylesheet();
        if (!css.isEmpty())
            head += "\n\t<style type=\"text/css\">\n" + css.toUtf8() + "\n\t</style>\n";
    }
    head += "</head>\n\n<!-- Valid (X)HTML -->\n\n<body>\n\t<h1 class=\"kttitle\">" + title.toUtf8() + "</h1>\n";
    out.append(head);
}

}  // namespace

QString DVHTMLImporterExporter::htmlEntities(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case ' ': out += QLatin1String("&nbsp;"); break;
        case '\t': out += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"); break;
        case '\n': out += QLatin1String("<br/>"); break;
        // Needs its own case, because the default branch would drop it as a control character. A
        // carriage return and line feed pair thus becomes the return followed by one break
        // element.
        case '\r': out += c; break;
        default:
            // Control characters and the two non-characters have no place in markup (an XML
            // reader refuses the page): they are left out.
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                break;
            // The loop sees UTF-16 units, so a character outside the basic plane passes here as
            // two halves, both kept in order.
            out += c;
        }
    }
    return out;
}

KTExportResult DVHTMLImporterExporter::exportTable(const QString& table, KTDatabase* database, const KTDict& options,
                                                   QIODevice* device, const KTExportProgress& progress)
{
    KTTableExportRun run(table, database, device);
    if (!run.isOpen())
        return run.result();
    const QStringList& columns = run.columns();
    const QStringList& types = run.types();
    // Display text as the grid shows it, each column's formatting made once.
    std::vector<KTFieldFormatting> formattings;
    // Runs parallel to columns, types and formattings: index i means the same column in all of
    // them and in the reader.
    std::vector<bool> formatChosen;
    for (const QString& column : columns) {
        formattings.emplace_back(*database, table, column);
        formatChosen.push_back(!database->fieldDesign(table, column).string(QStringLiteral("Format")).isEmpty());
    }

    const QString doctypeName = options.value(KTExportOptions::kHTMLDoctype).toString();
    // Decides both ends of the page: without the head, the closing step must not write the body
    // and html end tags either.
    const bool tableOnly = doctypeName == QLatin1String("Just <table>");
    const bool formatted = options.boolValue(KTExportOptions::kHTMLFormatData);

    KTExportSink& out = run.out();
    KTTableRowReader& reader = run.reader();
    if (!tableOnly)
        writeHead(out, doctypeNamed(doctypeName), htmlEntities(table),
                  options.boolValue(KTExportOptions::kHTMLAddStylesheet));

    QString header = QStringLiteral("\t<table class=\"kttable\">\n\t\t<tr>\n");
    for (const QString& column : columns)
        header += QStringLiteral("\t\t\t<th>") + htmlEntities(column) + QStringLiteral("</th>\n");
    header += QStringLiteral("\t\t</tr>\n");
    out.appendText(header);

    // Declared outside the lambda, which captures it by reference and starts it afresh for each
    // row.
    QString row;
    auto writeRow = [&] {
        row = QStringLiteral("\t\t<tr>\n");
        for (int i = 0; i < columns.size(); ++i) {
            row += QLatin1String("\t\t\t<td>");
            const QString& type = types[i];
            const bool binary = reader.isBinary(i);
            // Null is tested first, so the bytes or text of a null cell are not looked at here.
            const bool noValue = reader.isNull(i)
                || (binary ? reader.bytes(i).isEmpty() : KTTableRowReader::isNoValue(reader.utf8(i)));
            // Media is decided by the column's type before the stored form matters, so the bytes
            // never reach the page; a column without a value keeps an empty cell.
            if (KTTableExportRun::isMediaType(type)) {
                if (!noValue)
                    row += QLatin1String("&lt;") + type.toLower() + QLatin1String("&gt;");
            } else if (binary) {
                // Bytes stored in a field of text: shown by their size, never as markup.
                row += htmlEntities(QStringLiteral("<%1 bytes>").arg(reader.bytes(i).size()));
            } else if (noValue) {
                // A field without a value gives an empty cell.
            } else if (formatted) {
                row += htmlEntities(displayText(formattings[size_t(i)], type, formatChosen[size_t(i)], reader.text(i)));
            } else if (type == QLatin1String("Date")) {
                // Unformatted dates are stored as seconds since 2001 and written as whole seconds
                // since 1970: 86400 becomes 86400 + 978307200 = 978393600. The limit of 1e15 keeps
                // the sum well inside the range of llround, and text that fails the test is
                // written as stored.
                bool ok = false;
                const double since2001 = reader.text(i).trimmed().toDouble(&ok);
                if (ok && std::isfinite(since2001) && std::fabs(since2001) < 1e15)
                    row += QString::number(std::llround(since2001 + double(kReferenceOffset)));
                else
                    row += htmlEntities(reader.text(i));
            } else {
                row += htmlEntities(reader.text(i));
            }
            row += QLatin1String("</td>\n");
        }
        row += QLatin1String("\t\t</tr>\n");
        // The row is handed over whole, after its last cell is built.
        out.appendText(row);
    };
    return run.writeRows(progress, writeRow, [&](qint64) {
        out.append(QByteArrayView(tableOnly ? "\t</table>" : "\t</table>\n</body>\n</html>"));
    });
}

QByteArray DVHTMLImporterExporter::exportTable(const QString& table, KTDatabase* database, const KTDict& options)
{
    // The device argument selects the streaming overload; no progress callback is passed, so this
    // form cannot be cancelled.
    return KTExportResult::bytesOf([&](QIODevice* device) { return exportTable(table, database, options, device); });
}
