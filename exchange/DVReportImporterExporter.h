#pragma once
// Writes one report of a document as a document file: the report's text is evaluated exactly as
// the report preview evaluates it (mail merge over its content table, one page per row, pages
// joined by form feeds; variables; formulas) and the finished rich text is written as plain
// text, RTF, OpenDocument text, HTML or a Word document (Office Open XML, ".docx"). The report record itself is never changed.
//
// Plain text is the characters alone, UTF-16 in the machine's byte order after a byte-order
// mark. RTF, HTML, OpenDocument text and Word carry the report's paper size and margins; the
// OpenDocument text is Qt's own writer's, with the page setup added as the standard master page.
//
// The evaluation comes from the reports subsystem through KTReportEvaluation, which the
// application registers at start.

#include "shell/window/KTReportEvaluation.h"
#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringView>

class KTDocumentServices;
class QIODevice;
class QTextDocument;
class QThread;

class DVReportImporterExporter {
public:
    // In the order of the export window's report formats.
    enum class Format { Word = 0, RTF = 1, PlainText = 2, OpenDocument = 3, HTML = 4 };

    // The format of the export window's index (0 to 4); RTF for any other index.
    static Format formatForIndex(int index);
    // "docx", "rtf", "txt", "odt", "html".
    static QString fileExtension(Format format);
    // Whether the format can be written (every one of the five).
    static bool isAvailable(Format format);

    // Evaluates the report named so and writes it to the open device. NO, with a message for
    // the user in error, when the document has no such report, the report has no text, the
    // report language is not available, the format cannot be written or the device refuses
    // the bytes (nothing is then meant to be kept: write through a QSaveFile).
    // With a progress callback the report is evaluated and written off the window's thread, the callback
    // told of the progress; its false cancels the export (false, and no error).
    // A report the login may not open, or over a table it may not read, is refused before it
    // is evaluated; an evaluation whose statements the login's rights refused (a formula
    // reading such a table) or that stopped at its time limit writes nothing either. The
    // document tells the user of a refusal; refused says it was one.
    static bool exportReport(const QString& reportName, KTDocumentServices* document, Format format,
                             QIODevice* device, QString* error = nullptr,
                             const KTReportEvaluation::Progress& progress = {}, bool* refused = nullptr);
    // The document's bytes; empty when the export failed.
    static QByteArray exportReport(const QString& reportName, KTDocumentServices* document, Format format,
                                   QString* error = nullptr);

    // The writers of the finished text (paper size and margins in points).
    // The thread that wrote the last report exported with a progress (the window's stays free).
    static QThread*& writingThreadForTesting();
    static QByteArray plainTextData(const QTextDocument& text);
    static QByteArray rtfData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins);
    static QByteArray htmlData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins);
    static QByteArray odfData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins);
    // A Word document (Office Open XML): one package of stored entries with the text, its
    // character and paragraph styling and the page setup.
    static QByteArray wordData(const QTextDocument& text, const QSizeF& paperSize, const QMarginsF& margins);

    // Text as RTF: backslashes and braces escaped, tabs, line and page breaks as control
    // words, every character beyond ASCII as a Unicode control word with a "?" fallback,
    // other control characters left out.
    static QByteArray rtfEscape(QStringView text);
};
