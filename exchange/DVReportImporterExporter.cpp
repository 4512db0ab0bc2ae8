/*
 * Exports a report as Word, RTF, plain text, OpenDocument or HTML. exportReport takes over edits
 * from open report tabs, checks rights, has the report evaluated into a text document with paper
 * size and margins, and passes these to the writer of the format, on a second thread when there is
 * a progress callback. The bytes are built whole in memory and reach the device last, so an
 * earlier failure or Cancel leaves it untouched. Word and RTF are put together here block by
 * block; HTML and OpenDocument come from Qt and get page breaks and page setup added.
 */
#include "exchange/DVReportImporterExporter.h"

#include "core/data/KTDocumentRights.h"
#include "core/data/KTDocumentServices.h"
#include "core/util/NSArray_ItemGetting.h"
#include "platform/KTWorkHold.h"
#include "platform/KTSealedTextDocument.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"
#include "shell/window/KTReportEvaluation.h"

#include <QBuffer>
#include <algorithm>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QHash>
#include <QIODevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFragment>

#include <array>

namespace {

// These texts are looked up under one fixed context, which must stay the same as the one in the
// translation files.
QString tr(const char* text)
{
    return QCoreApplication::translate("DVReportImporterExporter", text);
}

// The report editors open in the document's tabs write what they show into their records, as
// they do before a save, so that an export carries the text the user sees.
void takePendingReportEdits(KTDocumentServices* document)
{
    for (QObject* controller : document->tabControllers()) {
        auto* tab = dynamic_cast<DVTabController*>(controller);
        DVIdentifiedView* view = tab ? tab->view() : nullptr;
        if (!view || view->identifier() != DVTabType::Report)
            continue;
        // The cast goes across from the controller to a second base class; a report tab whose
        // controller does not have that base is passed over.
        if (auto* editor = dynamic_cast<DVTabCleanUp*>(controller))
            editor->cleanUp();
    }
}

// The CRC-32 of a zip entry.
quint32 crc32(const QByteArray& data)
{
    // The table holds the remainder of each byte value for the bit-reversed CRC-32 polynomial, so
    // the loop below handles a byte in one step instead of eight. It is built at the first call,
    // and C++ makes sure that happens once even if two threads arrive together.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : data)
        crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    // Starting from all ones and inverting at the end are both part of the zip format's CRC. Empty
    // data gives 0, and the text "123456789" gives 0xCBF43926.
    return crc ^ 0xFFFFFFFFu;
}

// Zip numbers are little-endian whatever the machine: 0x0102 is written as the bytes 02 01.
void put16(QByteArray& out, quint32 v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(QByteArray& out, quint32 v)
{
    // Low half first, to keep the byte order: the signature 0x04034b50 comes out as 50 4b 03 04,
    // which starts with the letters PK.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip archive of stored (uncompressed) entries, names in ASCII, dated 1 January 1980.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // The archive is built in two strings at once: the local records with their data in one, the
    // central directory in the other. The directory is added behind the data at the end, when its
    // offset is known.
    QByteArray out;
    QByteArray directory;
    for (const auto& entry : entries) {
        // Plain references, not structured bindings: the lambda below captures them.
        const QByteArray& name = entry.first;
        const QByteArray& data = entry.second;
        // Taken before the local header is written, because the central record must point at the
        // start of that header and not at the data.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(data);
        // Both kinds of header list the same fields in the same order, and the central one has
        // more of them. Without the name, a local header is 30 bytes and a central one 46;
        // withPageSetup counts on the 46 when it steps through the directory made here.
        auto header = [&](QByteArray& to, bool central) {
            put32(to, central ? 0x02014b50u : 0x04034b50u);
            if (central)
                put16(to, 20);  // made by
            put16(to, 20);      // needed to extract
            put16(to, 0);       // flags
            put16(to, 0);       // stored
            put16(to, 0);       // time
            // A DOS date keeps the day in bits 0 to 4, the month in the next four and the years
            // since 1980 above: 1 + (1 << 5) + 0 = 0x21.
            put16(to, 0x21);    // date
            put32(to, crc);
            // Stored data has one size, so the compressed and the uncompressed size are equal.
            put32(to, quint32(data.size()));
            put32(to, quint32(data.size()));
            put16(to, quint32(name.size()));
            put16(to, 0);  // extra field
            if (central) {
                put16(to, 0);  // comment
                put16(to, 0);  // disk
                put16(to, 0);  // internal attributes
                put32(to, 0);  // external attributes
                put32(to, offset);
            }
            to += name;
        };
        header(out, false);
        out += data;
        header(directory, true);
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    // The end record is exactly 22 bytes, as its comment is empty. withPageSetup finds it by that
    // length.
    put32(out, 0x06054b50u);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

quint32 get16(const QByteArray& in, qsizetype at)
{
    // The casts to quint8 keep a byte such as 0xB0 from being widened as a negative number and
    // setting the upper bits. Nothing checks the position here: the caller must know that both
    // bytes lie inside the array.
    return quint32(quint8(in[at])) | quint32(quint8(in[at + 1])) << 8;
}

quint32 get32(const QByteArray& in, qsizetype at)
{
    return get16(in, at) | get16(in, at + 2) << 16;
}

QByteArray pointsText(double points)
{
    // The measure is held between 0 and 20000 points and written with a decimal point in any
    // locale, as XML needs: 595.2756 becomes "595.276pt".
    return QByteArray::number(qBound(0.0, points, 20000.0), 'g', 6) + "pt";
}

// Qt's OpenDocument package with the page setup added: its entries are copied as they are, a
// "styles.xml" whose standard master page has the paper size and margins joins them, and the
// manifest is written again to name it. Empty when the package cannot be read.
QByteArray withPageSetup(const QByteArray& zip, const QSizeF& paperSize, const QMarginsF& margins)
{
    // The end record is looked for only in the last 22 bytes, so a package that ends with an
    // archive comment is answered with an empty array. From its start, the number of entries is at
    // 10 and the offset of the directory at 16.
    const qsizetype end = zip.size() - 22;
    if (end < 0 || get32(zip, end) != 0x06054b50u)
        return QByteArray();
    const quint32 count = get16(zip, end + 10);
    const qsizetype directoryOffset = get32(zip, end + 16);
    if (directoryOffset > end)
        return QByteArray();
    struct Entry {
        QByteArray name;
        qsizetype central = 0;  // start of its central record
        qsizetype centralSize = 0;
        qsizetype local = 0;  // start of its local record
    };
    QList<Entry> entries;
    // A record's 46 fixed bytes must lie before the end record before its fields are read, and the
    // whole record must do so before the next step. At 28, 30 and 32 are the lengths of the name,
    // extra field and comment, at 42 the offset of the local record.
    for (qsizetype at = directoryOffset; quint32(entries.size()) < count;) {
        if (at + 46 > end || get32(zip, at) != 0x02014b50u)
            return QByteArray();
        Entry e;
        const qsizetype nameSize = get16(zip, at + 28);
        e.central = at;
        e.centralSize = 46 + nameSize + get16(zip, at + 30) + get16(zip, at + 32);
        e.local = get32(zip, at + 42);
        e.name = zip.mid(at + 46, nameSize);
        if (at + e.centralSize > end || e.local >= directoryOffset)
            return QByteArray();
        entries.append(e);
        at += e.centralSize;
    }
    // The directory need not list the entries in the order of their data, so the starts are sorted
    // on their own. The start of the next local record then tells where one ends, without reading
    // the local header or whatever may follow the data.
    QList<qsizetype> starts;
    for (const Entry& e : entries)
        starts.append(e.local);
    std::sort(starts.begin(), starts.end());

    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
        "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\""
        + pointsText(paperSize.width()) + "\" fo:page-height=\"" + pointsText(paperSize.height()) + "\" fo:margin-top=\""
        + pointsText(margins.top()) + "\" fo:margin-bottom=\"" + pointsText(margins.bottom()) + "\" fo:margin-left=\""
        + pointsText(margins.left()) + "\" fo:margin-right=\"" + pointsText(margins.right())
        + "\"/></style:page-layout></office:automatic-styles><office:master-styles>"
          "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
          "</office:document-styles>\n";
    // The manifest begins with the package itself and the new styles.xml; the loop below adds a
    // line for each copied entry.
    QByteArray manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
                          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
                          " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                          "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
                          " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n";

    // The copied entries first (the mimetype stays the first), then the two new ones.
    QByteArray out;
    QByteArray directory;
    quint32 written = 0;
    for (const Entry& e : entries) {
        // Both parts are written anew further down, and copying the old ones would put each name
        // into the archive twice.
        if (e.name == "META-INF/manifest.xml" || e.name == "styles.xml")
            continue;
        // The first start beyond this entry's own is where its record stops; the last record stops
        // at the directory. With starts 0, 80 and 300 and the directory at 900, the entry at 80
        // has 220 bytes and the one at 300 has 600.
        const auto next = std::upper_bound(starts.begin(), starts.end(), e.local);
        const qsizetype stop = next == starts.end() ? directoryOffset : *next;
        QByteArray central = zip.mid(e.central, e.centralSize);
        const quint32 offset = quint32(out.size());
        // Only the offset in the central record changes, since leaving out an entry moves the ones
        // behind it. The checksum, sizes and compression method still fit, because the data is
        // copied byte for byte.
        central[42] = char(offset & 0xFF);
        central[43] = char((offset >> 8) & 0xFF);
        central[44] = char((offset >> 16) & 0xFF);
        central[45] = char((offset >> 24) & 0xFF);
        out += zip.mid(e.local, stop - e.local);
        directory += central;
        ++written;
        // The mimetype entry gets no line in the manifest; the type of the package is already
        // given with the "/" entry. The other types are told by the extension of the name, with
        // plain bytes as the fallback.
        if (e.name != "mimetype") {
            const QByteArray type = e.name.endsWith(".xml") ? QByteArray("text/xml")
                                    : e.name.endsWith(".png") ? QByteArray("image/png")
                                    : e.name.endsWith(".jpg") ? QByteArray("image/jpeg")
                                                              : QByteArray("application/octet-stream");
            manifest += " <manifest:file-entry manifest:full-path=\"" + e.name + "\" manifest:media-type=\"" + type + "\"/>\n";
        }
    }
    manifest += "</manifest:manifest>\n";
    // The new entries as a package of their own, moved behind the copied ones.
    const QByteArray added = storedZip({{"styles.xml", styles}, {"META-INF/manifest.xml", manifest}});
    const qsizetype addedEnd = added.size() - 22;
    const qsizetype addedDirectory = get32(added, addedEnd + 16);
    // Offsets in the added package count from its own start, so each is raised by the length of
    // the copied part: with 5000 bytes copied, a record at 0 moves to 5000 and one at 1200 to
    // 6200.
    const quint32 shift = quint32(out.size());
    QByteArray addedCentral = added.mid(addedDirectory, addedEnd - addedDirectory);
    // The step is the fixed 46 bytes and the name, which is enough because storedZip writes no
    // extra fields and no comments.
    for (qsizetype at = 0; at + 46 <= addedCentral.size(); at += 46 + get16(addedCentral, at + 28)) {
        const quint32 offset = get32(addedCentral, at + 42) + shift;
        for (int k = 0; k < 4; ++k)
            addedCentral[at + 42 + k] = char((offset >> (8 * k)) & 0xFF);
    }
    // Only the local records are taken over. The added package's directory goes into the joint one
    // with its new offsets, and its end record is dropped in favour of the one written below.
    out += added.left(addedDirectory);
    directory += addedCentral;
    written += 2;
    const quint32 newDirectoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50u);
    put16(out, 0);
    put16(out, 0);
    put16(out, written);
    put16(out, written);
    put32(out, quint32(directory.size()));
    put32(out, newDirectoryOffset);
    put16(out, 0);
    return out;
}

// Text for an XML element or attribute: markup characters escaped, characters XML refuses left
// out.
QByteArray xmlText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A whole surrogate pair is copied here, before the test below drops lone halves. The
        // other way round, each character beyond the basic plane would be lost.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
            continue;
        // The double quote is escaped too, because wordData puts font names into attributes
        // delimited by double quotes.
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out.toUtf8();
}

// The runs of one fragment's text: tabs, line and page breaks as their elements.
QByteArray wordRuns(const QByteArray& properties, QStringView text)
{
    QByteArray out;
    qsizetype start = 0;
    // Writes the text waiting from start up to end, which is not included, and then steps over the
    // character at end. For "ab", a tab and "c", the call at 2 writes "ab" and sets start to 3,
    // and the last call at 4 writes "c". Two separators in a row leave nothing waiting, so no
    // empty run is written. The preserve mark keeps blanks at the edges of a run, which Word would
    // otherwise drop.
    auto flush = [&](qsizetype end) {
        if (end > start)
            out += "<w:r>" + properties + "<w:t xml:space=\"preserve\">" + xmlText(text.mid(start, end - start)) +
                   "</w:t></w:r>";
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Null means an ordinary character that stays in the waiting text. An empty string means a
        // character that ends the waiting text and is itself left out, as the placeholder of an
        // inline object (0xFFFC) is.
        const char* element = nullptr;
        if (u == u'\t')
            element = "<w:tab/>";
        else if (u == u'\f')
            element = "<w:br w:type=\"page\"/>";
        else if (u == u'\n' || u == 0x2028 || u == 0x2029)
            element = "<w:br/>";
        else if (u == 0xFFFC)
            element = "";
        if (!element)
            continue;
        flush(i);
        // The character properties are repeated for the break, since each run carries its own
        // formatting.
        if (*element)
            out += "<w:r>" + properties + element + "</w:r>";
    }
    flush(text.size());
    return out;
}

// A copy of the text in which each form feed (the evaluator's page separator, which the HTML and
// ODF writers drop or fold into white space) starts a paragraph that breaks the page before it.
std::unique_ptr<QTextDocument> withPageBreaks(const QTextDocument& text)
{
    // The breaks are worked into a copy, as the evaluated text is handed in as const.
    std::unique_ptr<QTextDocument> pages = KTSealedTextDocument::copyOf(text);
    // After the insertion the cursor stands at the start of the new paragraph and the search goes
    // on from there, so two form feeds in a row give two breaks.
    for (QTextCursor at = pages->find(QStringLiteral("\f")); !at.isNull(); at = pages->find(QStringLiteral("\f"), at)) {
        at.removeSelectedText();
        // The new paragraph starts from the format of the one it is split from, so its alignment
        // stays. For "a", a form feed and "b", the result is a paragraph "a" and a paragraph "b"
        // that begins a page.
        QTextBlockFormat next = at.blockFormat();
        next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        at.insertBlock(next, at.charFormat());
    }
    return pages;
}

// Points to twentieths of a point, the unit of RTF page measures.
QByteArray twips(double points)
{
    // An A4 width of 595.276 points gives 11905.52, rounded to 11906. wordData uses the same unit
    // for its page size and margins.
    return QByteArray::number(qRound(qBound(0.0, points, 20000.0) * 20.0));
}

QByteArray cssPoints(double points)
{
    return QByteArray::number(qBound(0.0, points, 20000.0), 'g', 6) + "pt";
}

}  // namespace

DVReportImporterExporter::Format DVReportImporterExporter::formatForIndex(int index)
{
    // The index is taken as the value of the enum itself, so the enum's numbering from 0 to 4 has
    // to match the order in which a caller lists the formats. Any other index means RTF.
    return index >= 0 && index <= 4 ? Format(index) : Format::RTF;
}

QString DVReportImporterExporter::fileExtension(Format format)
{
    switch (format) {
    case Format::Word: return QStringLiteral("docx");
    case Format::RTF: return QStringLiteral("rtf");
    case Format::PlainText: return QStringLiteral("txt");
    case Format::OpenDocument: return QStringLiteral("odt");
    case Format::HTML: return QStringLiteral("html");
    }
    // Reached only with a value that is none of the enum's names, such as one cast from a number.
    return QStringLiteral("rtf");
}

bool DVReportImporterExporter::isAvailable(Format format)
{
    // exportReport asks this first, so a Format cast from a stray number ends with a message there
    // instead of passing through the writer's switch without a match.
    return format == Format::Word || format == Format::RTF || format == Format::PlainText ||
           format == Format::OpenDocument || format == Format::HTML;
}

QByteArray DVReportImporterExporter::exportReport(const QString& reportName, KTDocumentServices* document,
                                                  Format format, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Neither progress nor the refused flag is passed on, so a caller of this form sees a refusal
    // as any other failure: an empty array and a message in error.
    if (!exportReport(reportName, document, format, &buffer, error))
        return QByteArray();
    return bytes;
}

bool DVReportImporterExporter::exportReport(const QString& reportName, KTDocumentServices* document, Format format,
                                            QIODevice* device, QString* error,
                                            const KTReportEvaluation::Progress& progress, bool* refused)
{
    // Failures go through here and leave a message; a Cancel returns false directly and leaves
    // error as it was. A caller can tell the two apart by starting with an empty error.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // The flag marks failures that come from missing rights. It is set here but never cleared, so
    // the caller has to start it at false.
    auto refuse = [&fail, refused](const QString& message) {
        if (refused)
            *refused = true;
        return fail(message);
    };
    if (!isAvailable(format))
        return fail(tr("This document format cannot be written."));
    if (!document || !document->database())
        return fail(tr("The report cannot be exported: no document is open."));
    // This must come before the record is looked up and its text read below, or the export could
    // carry the text from before the edits.
    takePendingReportEdits(document);
    const KTDict record = NSArray_ItemGetting::objectWithName(document->reports(), reportName);
    if (record.isNull())
        return fail(tr("The document has no report named \"%1\".").arg(reportName));
    // Only what the login may open leaves the program (the document says so when it may not).
    if (!KTDocumentRights::check(document, KTDocumentRights::Right::Open, QStringLiteral("Report"), reportName))
        return refuse(tr("You are not allowed to open the report \u201c%1\u201d.").arg(reportName));
    // The right to open the report is not enough when it shows a table: that table's rows would
    // leave the program with it. A report without a table skips this check.
    if (const QString table = KTDocumentRights::reportTable(document, record);
        !table.isEmpty() && !KTDocumentRights::check(document, KTDocumentRights::Right::Open, QStringLiteral("Table"), table))
        return refuse(tr("The report \u201c%1\u201d shows the table \u201c%2\u201d, which you are not allowed to read.")
                          .arg(reportName, table));
    const QVariant text = record.value(QStringLiteral("Attributed String"));
    if (!text.isValid() || text.isNull())
        return fail(tr("The report \"%1\" has no text to export.").arg(reportName));
    if (!KTReportEvaluation::hasEvaluator())
        return fail(tr("Reports cannot be evaluated in this program."));

    KTEvaluatedReport page;
    // Besides the text, the evaluation fills page with the paper size and margins the writers
    // need, and with a failure text when the result is incomplete.
    const std::unique_ptr<QTextDocument> output =
        KTReportEvaluation::evaluate(text, record.value(QStringLiteral("Print Info")),
                                     record.string(QStringLiteral("Content Table")), document->database(), &page, progress);
    // No output can mean a Cancel or an error. Asking progress once more decides: if it answers
    // false, the user cancelled and no message is set; otherwise, or without a progress callback,
    // the failure below is reported.
    if (!output && progress && !progress(1.0f))
        return false;  // cancelled
    if (!output)
        return fail(tr("The report \"%1\" could not be evaluated.").arg(reportName));
    // Text that falls short of the report (a refused table, the time limit) is not written.
    if (!page.failure.isEmpty())
        return page.refused ? refuse(page.failure) : fail(page.failure);

    QByteArray bytes;
    // The lambda works on the locals of this call by reference, so the call must not return while
    // a thread still runs it. The wait below sees to that.
    const auto write = [&bytes, &output, &page, format] {
        switch (format) {
        case Format::PlainText: bytes = plainTextData(*output); break;
        case Format::RTF: bytes = rtfData(*output, page.paperSize, page.margins); break;
        case Format::HTML: bytes = htmlData(*output, page.paperSize, page.margins); break;
        case Format::OpenDocument: bytes = odfData(*output, page.paperSize, page.margins); break;
        case Format::Word: bytes = wordData(*output, page.paperSize, page.margins); break;
        }
    };
    if (progress) {
        // Writing the evaluated text grows with its pages: off the window's thread too, the
        // window answering meanwhile. Nothing here touches the text until the writer is done;
        // a Cancel asked for meanwhile counts once it is.
        writingThreadForTesting() = nullptr;
        std::unique_ptr<QThread> writer(QThread::create([&write] {
            writingThreadForTesting() = QThread::currentThread();
            write();
        }));
        QEventLoop loop;
        // Connected before the thread starts, so that its end cannot be missed.
        QObject::connect(writer.get(), &QThread::finished, &loop, &QEventLoop::quit);
        // The document stays while the writer reads its evaluated text and the window answers.
        const KTWorkHold hold(document->documentBase());
        // The loop lives in the calling thread, so the finished signal reaches it as a queued
        // call. If the writer ends just after the test below, that call is still waiting when exec
        // starts and ends it at once.
        writer->start();
        if (!writer->isFinished())
            loop.exec(QEventLoop::AllEvents);
        // After this, bytes is complete and may be read here, and the thread object may be
        // destroyed, which Qt forbids while the thread runs.
        writer->wait();
        if (!progress(1.0f))
            return false;  // cancelled
    } else {
        write();
    }
    // An empty array is how odfData reports a failure. A report without any text is not mistaken
    // for one: even plain text has the two bytes of its byte order mark, and the other formats
    // have their frame.
    if (bytes.isEmpty())
        return fail(tr("The report \"%1\" could not be written in this format.").arg(reportName));
    if (!device || !device->isWritable())
        return fail(tr("The file cannot be written."));
    // A short write counts as a failure too; the device may then already hold a part of the bytes.
    if (device->write(bytes) != bytes.size())
        return fail(tr("The file could not be written: %1").arg(device->errorString()));
    return true;
}

QThread*& DVReportImporterExporter::writingThreadForTesting()
{
    // The pointer serves for comparison only: the thread object it names is destroyed before
    // exportReport returns.
    static QThread* thread = nullptr;
    return thread;
}

QByteArray DVReportImporterExporter::plainTextData(const QTextDocument& text)
{
    // The text is written as UTF-16 in the byte order of the machine, and the mark in front tells
    // a reader which one that is. The length is counted in bytes: "Hi" with its mark is 3 units,
    // so 6 bytes.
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
        // Each "continue" goes on with the next character of the text, so only characters without
        // a case of their own reach the tests below. The blank after a control word ends it and is
        // not shown as text.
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
        // Other control characters, among them a carriage return, are dropped.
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
    // RTF wants the font and colour tables before the text, but which entries they need is known
    // only after going through it. So the body is built first and gives out the indexes, and the
    // tables are written from the two order lists afterwards.
    QHash<QString, int> fonts;
    QList<QString> fontOrder;
    QHash<QRgb, int> colours;
    QList<QRgb> colourOrder;
    auto fontIndex = [&](const QString& family) {
        const QString name = family.isEmpty() ? text.defaultFont().family() : family;
        auto it = fonts.constFind(name);
        if (it != fonts.constEnd())
            return *it;
        // The size before the append is the new font's index: with two fonts known, the third gets
        // 2. A fragment without a family shares the entry of the default font.
        fonts.insert(name, int(fontOrder.size()));
        fontOrder.append(name);
        return int(fontOrder.size() - 1);
    };
    auto colourIndex = [&](const QColor& colour) {
        const QRgb rgb = colour.rgb();
        auto it = colours.constFind(rgb);
        if (it != colours.constEnd())
            return *it;
        // Here the append comes first, so the first colour gets 1. Index 0 belongs to the empty
        // entry that opens the colour table below.
        colourOrder.append(rgb);
        colours.insert(rgb, int(colourOrder.size()));  // index 0 is the automatic colour
        return int(colourOrder.size());
    };
    // Asked for before any text, so that the default font gets index 0, the one \deff0 in the
    // header names.
    fontIndex(text.defaultFont().family());

    QByteArray body;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        // Resets the paragraph and character formatting, which would otherwise carry over from the
        // paragraph before.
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
            // The braces confine the formatting to this fragment, so nothing has to be switched
            // off after it.
            QByteArray group = "{\\f" + QByteArray::number(fontIndex(font.family()));
            // A font sized in pixels reports -1 points; the default font's size stands in, and
            // without that the size is left out. RTF counts in half points: 10.5 becomes 21.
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
            // Only a colour set on the text itself is written. Without one, the text keeps the
            // automatic colour that \plain leaves in force.
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                group += "\\cf" + QByteArray::number(colourIndex(format.foreground().color()));
            // The blank ends the last control word. Without it, \b followed by the text "old"
            // would be read as the word \bold.
            group += ' ';
            group += rtfEscape(fragment.text());
            group += '}';
            body += group;
        }
        body += "\\par\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    for (int i = 0; i < fontOrder.size(); ++i) {
        // A semicolon ends an entry of the font table, so one inside a name would cut the entry
        // short.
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
    QByteArray html = withPageBreaks(text)->toHtml().toUtf8();
    // Qt writes the break after its own "-qt-" properties, where other readers (LibreOffice
    // among them) stop reading the style: the break goes first.
    static const QByteArray pageBreak = "page-break-before:always;";
    // The search goes on behind the place where the break stood. Since a break only moves towards
    // the front, the ones still to come are not skipped and a moved one is not met again.
    for (qsizetype at = html.indexOf(pageBreak); at >= 0; at = html.indexOf(pageBreak, at + pageBreak.size())) {
        const qsizetype style = html.lastIndexOf("style=\"", at);
        const qsizetype tagStart = html.lastIndexOf('<', at);
        // If no style attribute starts after the nearest opening bracket, there is none to move
        // the break into, and it stays where it is.
        if (style < 0 || style < tagStart)
            continue;
        // Seven is the length of the attribute's name, equals sign and opening quote, so this is
        // where its first property begins. A break already there needs no move.
        const qsizetype first = style + 7;
        if (at == first)
            continue;
        // The removal comes first: it lies behind the insertion point and so leaves that position
        // valid. The blank after the break goes with it and is put back behind the moved one, so
        // the properties stay separated.
        html.remove(at, pageBreak.size());
        if (at < html.size() && html.at(at) == ' ')
            html.remove(at, 1);
        html.insert(first, pageBreak + ' ');
    }
    // The four margins follow the order CSS gives the shorthand: top, right, bottom, left.
    const QByteArray page = "<style type=\"text/css\">@page { size: " + cssPoints(paperSize.width()) + ' ' +
                            cssPoints(paperSize.height()) + "; margin: " + cssPoints(margins.top()) + ' ' +
                            cssPoints(margins.right()) + ' ' + cssPoints(margins.bottom()) + ' ' +
                            cssPoints(margins.left()) + "; }</style>";
    // Six is the length of the head tag, so the page rule goes right behind it; without such a tag
    // it goes in front of everything.
    const qsizetype head = html.indexOf("<head>");
    if (head >= 0)
        html.insert(head + 6, page);
    else
        html.prepend(page);
    return html;
}

QByteArray DVReportImporterExporter::odfData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's writer gets the copy with real page breaks, which has to live until the write is done.
    const std::unique_ptr<QTextDocument> pages = withPageBreaks(text);
    QTextDocumentWriter writer(&buffer, "ODF");
    if (!writer.write(pages.get()))
        return QByteArray();
    // This adds the paper size and margins. Its empty answer is passed on as it is, like that of a
    // failed write above, and exportReport makes a message of it.
    return withPageSetup(bytes, paperSize, margins);
}

QByteArray DVReportImporterExporter::wordData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins)
{
    QByteArray body;
    // A block without text still gives a paragraph, so blank lines stay. Left-aligned paragraphs
    // get no alignment element, left being the default.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        body += "<w:p>";
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            body += "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
        else if (align & Qt::AlignRight)
            body += "<w:pPr><w:jc w:val=\"right\"/></w:pPr>";
        else if (align & Qt::AlignJustify)
            body += "<w:pPr><w:jc w:val=\"both\"/></w:pPr>";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QFont font = format.font();
            // The schema fixes the order of these elements: fonts, bold, italic, strike, colour,
            // size, underline. A new property has to go in at its own place in that order, not at
            // the end.
            QByteArray properties = "<w:rPr>";
            const QByteArray family = xmlText(font.family().isEmpty() ? text.defaultFont().family() : font.family());
            if (!family.isEmpty())
                properties += "<w:rFonts w:ascii=\"" + family + "\" w:hAnsi=\"" + family + "\" w:cs=\"" + family + "\"/>";
            if (font.bold())
                properties += "<w:b/>";
            if (font.italic())
                properties += "<w:i/>";
            if (font.strikeOut())
                properties += "<w:strike/>";
            // The colour's name is "#ff8000", for example, while the attribute takes the digits
            // alone: "FF8000".
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                properties += "<w:color w:val=\"" + format.foreground().color().name().mid(1).toUpper().toLatin1() + "\"/>";
            // The size is in half points, as in the RTF: 12 points become 24.
            const double size = font.pointSizeF() > 0 ? font.pointSizeF() : text.defaultFont().pointSizeF();
            if (size > 0)
                properties += "<w:sz w:val=\"" + QByteArray::number(qRound(qBound(1.0, size, 1000.0) * 2)) + "\"/>";
            if (font.underline())
                properties += "<w:u w:val=\"single\"/>";
            properties += "</w:rPr>";
            body += wordRuns(properties, fragment.text());
        }
        body += "</w:p>";
    }
    // The section properties with the page size and margins stand last in the body, where they
    // apply to the text as a whole.
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "<w:sectPr><w:pgSz w:w=\"" + twips(paperSize.width()) + "\" w:h=\"" + twips(paperSize.height()) +
        "\"/><w:pgMar w:top=\"" + twips(margins.top()) + "\" w:right=\"" + twips(margins.right()) + "\" w:bottom=\"" +
        twips(margins.bottom()) + "\" w:left=\"" + twips(margins.left()) +
        "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    // Each part of the package needs a declared type. The two extensions are covered by defaults;
    // the main document needs its own entry, as it is more than general XML.
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // A reader starts from this part to find the main document, so its target must match the entry
    // name given to storedZip below.
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    return storedZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", document}});
}
