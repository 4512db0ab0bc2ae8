// File ▸ Export… of a table with a picture field, in each of the table formats: a row with a
// picture names it, and a row without one gives the empty text (SQL's NULL), in every format. An
// export onto a file another program writes while the panel asks to replace it asks again.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "exchange/DVExportController.h"

#include <QFileDialog>
#include <QLineEdit>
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

// File ▸ Export… onto a file that another program writes while the panel asks whether to replace
// it: Replace then asks again; Cancel keeps what the other program wrote, and Replace, asked
// again, writes the export over it.
TEST_F(JourneyExport, AnExportOntoAFileWrittenWhileAskedAsksAgain)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString file = path(QStringLiteral("contacts.csv"));
    const auto write = [&](const QByteArray& text) {
        QFile other(file);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write(text);
    };
    const auto contents = [&] {
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    };
    write("theirs");
    for (const QString second : {QStringLiteral("Cancel"), QStringLiteral("Replace")}) {
        SCOPED_TRACE(second.toStdString());
        QComboBox* objects = openExportSheet();
        ASSERT_NE(objects, nullptr);
        QPointer<QDialog> sheet = qobject_cast<QDialog*>(objects->window());
        ASSERT_TRUE(sheet);
        choosePopUp(objects, QStringLiteral("Contacts"));
        choosePopUp(sheet->findChild<QComboBox*>(QStringLiteral("miniFileFormat")), QStringLiteral("CSV (Comma Separated)"));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("miniNext")), Qt::LeftButton);
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (panel = sheet->findChild<QFileDialog*>(QStringLiteral("ExportSavePanel"))) != nullptr; }));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QApplication::setActiveWindow(panel);
        name->setFocus();
        name->setText(file);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return shownButton(QStringLiteral("Replace")) != nullptr; }));
        EXPECT_TRUE(shownAlertText().startsWith("“contacts.csv” already exists. Do you want to replace it?"));
        write("written meanwhile");
        ASSERT_TRUE(answer(QStringLiteral("Replace")));
        ASSERT_TRUE(settleUntil([&] {
            return shownAlertText().startsWith("“contacts.csv” was changed by another application or person after you chose to replace it.");
        })) << "replaced without asking again: " << shownAlertText().toStdString();
        EXPECT_EQ(contents(), "written meanwhile");
        ASSERT_TRUE(answer(second));
        if (second == QLatin1String("Cancel")) {
            EXPECT_EQ(contents(), "written meanwhile");
            ASSERT_TRUE(sheet && sheet->isVisible());
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("miniCancel")), Qt::LeftButton);
        } else {
            ASSERT_TRUE(settleUntil([&] { return contents().contains("Alan Turing"); })) << contents().left(60).toStdString();
        }
        ASSERT_TRUE(settleUntil([&] { return !sheet || !sheet->isVisible(); }));
    }
}
