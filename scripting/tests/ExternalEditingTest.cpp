// Editing a script in an outside editor: the text goes to a private folder under a safe file
// name (cut to the file systems' length), the editor starts without a shell, and every save comes
// back as one undo step; files that are not UTF-8 or too large are refused with a message, and a
// file that cannot be made is told.

#include "scripting/tests/ScriptTestSupport.h"

#include "platform/KTModalAlert.h"
#include "platform/KTTextLines.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

class ExternalEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid());
        // The fake outside editor appends a line to the file it is given, as a save would.
        fake = tools.filePath(QStringLiteral("fake editor"));
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '\\n// from outside\\n' >> \"$1\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedVisual = qgetenv("VISUAL");
        // The path holds a space: it reaches the program as one argument, never through a shell.
        qputenv("VISUAL", ("'" + fake + "'").toUtf8());
        fixture.addScript(QStringLiteral("../Count"), QStringLiteral("var a = 1;"));
        editor = std::make_unique<KTScriptViewController>(QStringLiteral("../Count"), &fixture.doc, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        qputenv("VISUAL", savedVisual);
    }
    QString visualChoice() const
    {
        for (const auto& choice : KTScriptViewController::editorChoices())
            if (choice.title.startsWith(QLatin1String("$VISUAL")))
                return choice.title;
        return {};
    }

    QTemporaryDir tools;
    QString fake;
    QByteArray savedVisual;
    TestScriptDocument fixture;
    std::unique_ptr<KTScriptViewController> editor;
};

}  // namespace

TEST(ExternalEditingNames, FileNamesAreSanitised)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Count", "Count"}, {"a/b\\c", "a_b_c"}, {"../up", "_up"}, {".hidden", "hidden"},
                 {"tab\there", "tab_here"}, {"", "script"}, {"...", "script"}};
    for (const auto& c : cases)
        EXPECT_EQ(KTScriptViewController::sanitisedFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
}

// A file name is cut by its bytes of UTF-8 (with ".js", the file systems' 255) and at most 100
// characters, always between two characters as shown.
TEST(ExternalEditingNames, LongNamesAreCutByBytesBetweenCharacters)
{
    const QString cjk = QString::fromUtf8("\u811a\u672c");       // 3 bytes each
    const QString emoji = QString::fromUtf8("\U0001F600");        // a surrogate pair, 4 bytes
    const QString accented = QString::fromUtf8("e\u0301\u0323");  // one character, 5 bytes
    const struct {
        const char* what;
        QString name;
        QString file;
    } cases[] = {
        {"100 CJK characters", cjk.repeated(50), cjk.repeated(42)},  // 84 characters, 252 bytes
        {"surrogate pairs", QStringLiteral("a") + emoji.repeated(70), QStringLiteral("a") + emoji.repeated(62)},
        {"accents kept with their letter", QStringLiteral("ab") + accented.repeated(60), QStringLiteral("ab") + accented.repeated(50)},
        {"150 letters", QString(150, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
        {"one character longer than a name", QString::fromUtf8("e") + QString::fromUtf8("\u0301").repeated(200), "script"},
    };
    for (const auto& c : cases) {
        const QString file = KTScriptViewController::sanitisedFileName(c.name);
        EXPECT_EQ(file, c.file) << c.what;
        EXPECT_LE((file + ".js").toUtf8().size(), KTScriptViewController::maxFileNameBytes) << c.what;
    }
}

TEST(ExternalEditingNames, EditorCommandsSplitIntoWordsWithoutAShell)
{
    const struct {
        const char* command;
        QStringList words;
    } cases[] = {{"vim", {"vim"}},
                 {"code  --wait", {"code", "--wait"}},
                 {"'/opt/my editor/bin' -n", {"/opt/my editor/bin", "-n"}},
                 {"\"a \\\"b\\\"\" c\\ d", {"a \"b\"", "c d"}},
                 {"ed; rm -rf x $(y)", {"ed;", "rm", "-rf", "x", "$(y)"}}};
    for (const auto& c : cases)
        EXPECT_EQ(KTScriptViewController::splitCommandWords(QString::fromUtf8(c.command)), c.words) << c.command;
}

TEST_F(ExternalEditing, AnOutsideSaveComesBackAsOneUndoStep)
{
    const QString choice = visualChoice();
    ASSERT_FALSE(choice.isEmpty());
    fixture.doc.setChanged(false);
    editor->externalEdit(choice);
    ASSERT_TRUE(editor->editingExternally());
    const QFileInfo file(editor->externPath());
    EXPECT_EQ(file.fileName(), QStringLiteral("_Count.js"));
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(editor->textView()->isReadOnly());
    EXPECT_FALSE(editor->findIsOpenable());

    ASSERT_TRUE(waitUntil([&] { return editor->textView()->toPlainText().contains(QStringLiteral("// from outside")); }));
    EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var a = 1;\n// from outside\n"));
    EXPECT_TRUE(fixture.doc.isDocumentEdited());
    editor->textView()->undo();
    EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var a = 1;"));

    // Stopping ends the watch; another edit gets a folder of its own.
    const QString first = editor->externPath();
    editor->cancelExternalEditDontAsk();
    EXPECT_FALSE(editor->textView()->isReadOnly());
    editor->externalEdit(choice);
    EXPECT_NE(QFileInfo(editor->externPath()).absolutePath(), QFileInfo(first).absolutePath());
}

// A script whose name is a hundred CJK characters (300 bytes) is edited under a name cut to the
// file systems' limit; when its file cannot be made at all an alert says so and nothing starts.
TEST_F(ExternalEditing, ALongNameIsEditedAndAFileThatCannotBeMadeIsTold)
{
    const QString name = QString::fromUtf8("\u811a\u672c").repeated(50);
    fixture.addScript(name, QStringLiteral("var b = 2;"));
    KTScriptViewController long_(name, &fixture.doc, nullptr);
    const QString choice = visualChoice();
    ASSERT_FALSE(choice.isEmpty());
    long_.externalEdit(choice);
    ASSERT_TRUE(long_.editingExternally());
    EXPECT_TRUE(name.startsWith(QFileInfo(long_.externPath()).completeBaseName()));
    EXPECT_LE(QFile::encodeName(QFileInfo(long_.externPath()).fileName()).size(), 255);
    ASSERT_TRUE(waitUntil([&] { return long_.textView()->toPlainText().contains(QStringLiteral("// from outside")); }));
    long_.cancelExternalEditDontAsk();

    // No temporary folder can be made: the person hears why.
    QStringList alerts;
    KTModalAlert::setResponder([&](const QString&, const QString& message, const QStringList& buttons) {
        alerts << message;
        return buttons.value(0);
    });
    QFile notAFolder(tools.filePath("not a folder"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    editor->externalEdit(choice);
    qputenv("TMPDIR", savedTemp);
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    KTModalAlert::setResponder({});
    EXPECT_FALSE(editor->editingExternally());
    EXPECT_EQ(alerts, QStringList{"The script cannot be edited externally."});
}

TEST_F(ExternalEditing, FilesThatAreNotUtf8OrTooLargeAreRefused)
{
    // An editor that changes nothing: the test writes the file itself.
    qputenv("VISUAL", "true");
    const QString choice = visualChoice();
    editor->externalEdit(choice);
    ASSERT_TRUE(editor->editingExternally());
    const struct {
        QByteArray bytes;
        const char* says;
    } cases[] = {{QByteArray("caf\xe9 = 1;"), "not UTF-8"},
                 {QByteArray(KTScriptViewController::maxExternalFileSize + 1, 'a'), "larger"}};
    for (const auto& c : cases) {
        QFile file(editor->externPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        editor->externFileChanged();
        EXPECT_EQ(editor->textView()->toPlainText(), QStringLiteral("var a = 1;")) << c.says;
        EXPECT_TRUE(editor->externMessage().contains(QLatin1String(c.says))) << editor->externMessage().toStdString();
    }
}

// An outside save that gives the script a line longer than the editor lays out comes back whole:
// the editor shows it read-only, the line cut, and keeps the file's text; a later save within the
// bounds is edited as ever once the outside editing stops.
TEST_F(ExternalEditing, AnOutsideSaveOfALineTooLongToLayOutComesBackWholeAndShownCut)
{
    qputenv("VISUAL", "true");
    editor->externalEdit(visualChoice());
    ASSERT_TRUE(editor->editingExternally());
    const QString longText = QStringLiteral("var a = '") + QString(KTTextLines::maxLineChars, QLatin1Char('a')) + QStringLiteral("';");
    for (const QString& text : {longText, QStringLiteral("var b = 2;")}) {
        QFile file(editor->externPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        editor->externFileChanged();
        editor->finishLoading();
        EXPECT_EQ(editor->currentText(), text);
        EXPECT_EQ(editor->showsCut(), text == longText);
        EXPECT_EQ(editor->textView()->toPlainText(), KTTextLines::shownText(text));
        EXPECT_TRUE(editor->textView()->isReadOnly());
    }
    editor->cancelExternalEditDontAsk();
    EXPECT_FALSE(editor->textView()->isReadOnly());
    if (auto* alert = editor->view()->findChild<QMessageBox*>(QStringLiteral("ScriptShownCutAlert")))
        alert->close();
}
