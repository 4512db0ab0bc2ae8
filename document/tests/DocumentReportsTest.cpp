// Reports in saved documents: new reports and the sample's report are saved and come back with
// the same styled text, and a report that is only looked at leaves the document unchanged.
#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "document/MyDocument.h"
#include "platform/KTAttributedString.h"
#include "reports/editor/DVReportView.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The report's text as every reader of reports sees it.
QString shown(const KTDict& report)
{
    QTextDocument text;
    DVReportView::readRecordText(report.value("Attributed String"), &text);
    return text.toHtml();
}

// Opens an editor on the report, lets it do what the callback does, then cleans up as switching
// away from its tab does.
void editReport(MyDocument& doc, const KTDict& report, const std::function<void(DVReportView&)>& edit)
{
    DVReportView editor(KTDocumentServices::of(&doc), doc.database(), nullptr, report);
    edit(editor);
    editor.cleanUp();
}

void nameNewReport(DVReportView& editor, const QString& name)
{
    editor.nameField()->setText(name);
    editor.nameSheetEnded();
}

}  // namespace

TEST(DocumentReports, NewAndSampleReportsSaveAndReopenWithTheirText)
{
    MyDocument doc;
    QString error;
    ASSERT_TRUE(doc.readFromPath(":/Sample.kelto", "Kelto", &error)) << error.toStdString();
    ASSERT_EQ(doc.reports().count(), 1);
    // Opening the sample's report, switching away and back, marks nothing changed.
    editReport(doc, doc.reports().dictAt(0), [](DVReportView& editor) {
        editor.cleanUp();
        editor.refresh();
    });
    EXPECT_FALSE(doc.isDocumentEdited());

    // A new report left empty (the first template's style only), and one written in with styles.
    KTDict empty = KTDict::make();
    doc.reports().append(empty);
    editReport(doc, empty, [](DVReportView& editor) { nameNewReport(editor, "Empty"); });
    KTDict styled = KTDict::make();
    doc.reports().append(styled);
    editReport(doc, styled, [](DVReportView& editor) {
        nameNewReport(editor, "Letter");
        QTextCursor cursor(editor.textView()->document());
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        QTextCharFormat heading;
        heading.setFontFamilies({"DejaVu Serif"});
        heading.setFontPointSize(20);
        heading.setFontWeight(QFont::Bold);
        heading.setForeground(QColor(120, 0, 0));
        cursor.insertText("Dear <<Name>>", heading);
        cursor.insertBlock(QTextBlockFormat());
        QTextCharFormat body;
        body.setFontItalic(true);
        cursor.insertText("Your order of @@Orders.count@@ items.", body);
    });
    EXPECT_TRUE(doc.isDocumentEdited());

    QStringList before;
    for (const KTDict& report : doc.reports().dicts())
        before << report.string("Name") + ": " + shown(report);
    QTemporaryDir dir;
    const QString package = dir.filePath("Reports.kelto");
    ASSERT_TRUE(doc.saveToPath(package, "Kelto", KTDocumentBase::SaveAs, &error)) << error.toStdString();

    MyDocument reopened;
    ASSERT_TRUE(reopened.readFromPath(package, "Kelto", &error)) << error.toStdString();
    QStringList after;
    for (const KTDict& report : reopened.reports().dicts())
        after << report.string("Name") + ": " + shown(report);
    EXPECT_EQ(after, before);
    for (int i = 0; i < doc.reports().count(); ++i)
        EXPECT_EQ(reopened.reports().dictAt(i).value("Attributed String").value<KTAttributedString>(),
                  doc.reports().dictAt(i).value("Attributed String").value<KTAttributedString>())
            << doc.reports().dictAt(i).string("Name").toStdString();
    // Looked at again after the reopen, the styled report is still unchanged.
    editReport(reopened, reopened.reports().dictAt(2), [](DVReportView&) {});
    EXPECT_FALSE(reopened.isDocumentEdited());
}
