// File ▸ Export… of a table with a picture field, in each of the table formats: a row with a
// picture names it, and a row without one gives the empty text (SQL's NULL), in every format.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "exchange/DVExportController.h"

#include <QFileDialog>
#include <QPushButton>

class JourneyExport : public Journey {};

TEST_F(JourneyExport, AnEmptyPictureIsEmptyInEveryFormat)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTList fields = KTList::make();
    for (const auto& [name, type] : QList<std::pair<QString, QString>>{
             {"id", "Primary Key"}, {"Name", "Text"}, {"Photo", "Image"}})
        fields.append(KTDict{{"Name", name}, {"Type", type}});
    const KTDict design{{"Name", "Pets"}, {"Fields", fields}};
    ASSERT_TRUE(doc->database()->createTableFromDesign(design));
    doc->tables().append(design);
    // One pet with a picture; one never given one; one whose picture was taken out.
    doc->database()->executeQuery("INSERT INTO Pets (Name, Photo) VALUES ('Rex', 'aGk=')");
    doc->database()->executeQuery("INSERT INTO Pets (Name) VALUES ('Tom')");
    doc->database()->executeQuery("INSERT INTO Pets (Name, Photo) VALUES ('Kit', '')");

    struct Case {
        const char* format;
        const char* file;
        QStringList lines;  // the lines of the three pets, in order
    };
    const Case cases[] = {
        {"CSV (Comma Separated)", "pets.csv", {"1,Rex,<image>", "2,Tom,", "3,Kit,"}},
        {"TSV (Tab Separated)", "pets.tsv", {"1\tRex\t<image>", "2\tTom\t", "3\tKit\t"}},
        {"SQL Script", "pets.sql",
         {"'Rex', '<image>');", "'Tom', NULL);", "'Kit', NULL);"}},
        {"HTML Table", "pets.html",
         {"<td>Rex</td>\n\t\t\t<td>&lt;image&gt;</td>", "<td>Tom</td>\n\t\t\t<td></td>", "<td>Kit</td>\n\t\t\t<td></td>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QComboBox* objects = openExportSheet();
        ASSERT_NE(objects, nullptr);
        QPointer<QDialog> sheet = qobject_cast<QDialog*>(objects->window());
        ASSERT_TRUE(sheet);
        choosePopUp(objects, QStringLiteral("Pets"));
        choosePopUp(sheet->findChild<QComboBox*>(QStringLiteral("miniFileFormat")), QString::fromLatin1(c.format));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("miniNext")), Qt::LeftButton);
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (panel = sheet->findChild<QFileDialog*>(QStringLiteral("ExportSavePanel"))) != nullptr; }));
        const QString file = path(QString::fromLatin1(c.file));
        panel->selectFile(file);
        static_cast<QDialog*>(panel)->accept();  // as the Save button does
        ASSERT_TRUE(settleUntil([&] { return QFileInfo::exists(file); }));
        ASSERT_TRUE(settleUntil([&] { return !sheet || !sheet->isVisible(); }));
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        qsizetype at = 0;
        for (const QString& line : c.lines) {
            const qsizetype found = text.indexOf(line, at);
            EXPECT_GE(found, 0) << line.toStdString() << " is not in:\n" << text.toStdString();
            if (found >= 0)
                at = found + line.size();
        }
    }
}
