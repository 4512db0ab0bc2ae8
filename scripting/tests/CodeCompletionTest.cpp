// Completion in the script text view: the names offered for the word before the caret, the keys
// that move through the list, insert a name or close the list, and the scripting help pages
// (data.xml) behind the members of an object.
#include "scripting/completion/KTCodeSenseController.h"
#include "scripting/completion/KTCodeSenseView.h"
#include "scripting/completion/KTCodeSenseWindow.h"
#include "scripting/completion/KTScriptKnowledgeBase.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/runner/KTJavascriptRunController.h"

#include <QFile>
#include <QJSEngine>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString marked(const QPlainTextEdit& view)
{
    QString text = view.toPlainText();
    text.insert(view.textCursor().position(), u'|');
    return text;
}

// Types keys into the view: a character is typed as it is; ⏎ Return, ⇥ Tab, ⎋ Escape, ⌫
// Backspace and the arrows ↑ ↓ ← → are those keys.
void type(QWidget* view, const QString& keys)
{
    static const QHash<QChar, Qt::Key> special = {
        {u'⏎', Qt::Key_Return}, {u'⇥', Qt::Key_Tab},  {u'⎋', Qt::Key_Escape}, {u'⌫', Qt::Key_Backspace},
        {u'↑', Qt::Key_Up},     {u'↓', Qt::Key_Down}, {u'←', Qt::Key_Left},   {u'→', Qt::Key_Right},
    };
    for (const QChar c : keys) {
        if (special.contains(c))
            QTest::keyClick(view, special.value(c));
        else
            QTest::keyClicks(view, QString(c));
    }
}

class CodeCompletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(500, 300);
        view.show();
        controller = new KTCodeSenseController(&view);
    }
    // Starts from text with the caret at its end and the list closed.
    void start(const QString& text)
    {
        view.setPlainText(text);
        view.moveCursor(QTextCursor::End);
        controller->setShown(false);
    }
    QString shownList() const
    {
        return controller->isShown() ? controller->matches().join(QStringLiteral(", ")) : QStringLiteral("(hidden)");
    }

    KTScriptEditorTextView view;
    KTCodeSenseController* controller = nullptr;
};

}  // namespace

TEST_F(CodeCompletion, KeysOfferInsertAndCloseTheNames)
{
    struct Case {
        const char* before;  // text before the caret, the list closed
        const char* keys;
        const char* after;   // the text with "|" at the caret
        const char* list;    // the list shown then; "..." at its end: it begins so
        int selected;
    };
    const Case cases[] = {
        {"", "d", "d|", "Data, Document, default, delete, do", 0},
        {"", "D", "D|", "Data, Document", 0},
        {"x = ", "Doc", "x = Doc|", "Document", 0},
        {"", "Da⏎", "Data.|", "table(), tableNames(), fieldNames(), ...", 0},  // members at once
        {"", "Data.ta⇥", "Data.table(|)", "(hidden)", -1},                    // between the parens
        {"", "Data.ta→", "Data.table(|)", "(hidden)", -1},
        {"", "Data⏎", "Data|", "(hidden)", -1},                                // nothing, no line break
        {"", "Da⎋", "Da|", "(hidden)", -1},                                    // Escape changes nothing
        {"", "Da←", "Data|.", "(hidden)", -1},                                 // inserts, then moves
        {"", "Da⌫", "D|", "(hidden)", -1},                                     // closes, then deletes
        {"", "Da⌫o", "Do|", "Document", 0},                                    // the next key offers again
        {"", "doc⏎", "Document.|", "save(), ...", 0},                          // written as the name is
        {"", "d↑", "d|", "Data, Document, default, delete, do", 0},            // stays on the first
        {"", "d↓↓↓↓↓↓", "d|", "Data, Document, default, delete, do", 4},       // stays on the last
        {"", "d↓↓↓↓e", "de|", "default, delete", 1},                           // position kept, clamped
        {"", "d↓↓⏎", "default|", "(hidden)", -1},                              // the chosen one
        {"", "d↓↓⎋ d", "d d|", "Data, Document, default, delete, do", 0},      // a new list starts at the top
        {"my_", "Da", "my_Da|", "Data", 0},                                    // after an underscore
        {"f(", "", "f(|", "(hidden)", -1},
        {"s = \"", "", "s = \"|", "(hidden)", -1},
        {"x ", "", "x |", "(hidden)", -1},
        {"a..", "b", "a..b|", "break", 0},                                     // only the last word
        {"", ".", ".|", "(hidden)", -1},                                       // a bare dot: no word
        {"", "Ta", "Ta|", "(hidden)", -1},                                     // letter case counts
        {"", "window.KeltoController.knTableN⏎", "window.KeltoController.knTableNames(|)", "(hidden)", -1},
        {"", "KeltoController.knSa", "KeltoController.knSa|", "knSave()", 0},  // a shorter path is enough
        {"", "Scripts.Da", "Scripts.Da|", "(hidden)", -1},                     // the top is no parent
        {"", "Tools.", "Tools.|", "ShowAlert(), Log()", 0},
        {"", "Form.Co⏎", "Form.ControlNamed(|)", "(hidden)", -1},
    };
    for (const Case& c : cases) {
        start(QString::fromUtf8(c.before));
        type(&view, QString::fromUtf8(c.keys));
        const std::string where = std::string(c.before) + " + " + c.keys;
        EXPECT_EQ(marked(view).toStdString(), c.after) << where;
        QString list = QString::fromUtf8(c.list);
        if (list.endsWith(QLatin1String("...")))
            EXPECT_TRUE(shownList().startsWith(list.chopped(3))) << where << ": " << shownList().toStdString();
        else
            EXPECT_EQ(shownList().toStdString(), c.list) << where;
        if (controller->isShown())
            EXPECT_EQ(controller->selectedMatch(), c.selected) << where;
        EXPECT_EQ(controller->csWindow()->isVisible(), controller->isShown()) << where;
    }
}

TEST_F(CodeCompletion, AnInsertedNameIsOneUndoStepAndTheListHangsUnderTheCaret)
{
    start(QStringLiteral("var x = 1;\n"));
    type(&view, QStringLiteral("Da"));
    ASSERT_TRUE(controller->isShown());
    // The list's top-left corner is at the bottom-left of the caret's line.
    const QRect caret = view.cursorRect();
    const QPoint under = view.viewport()->mapToGlobal(caret.bottomLeft());
    EXPECT_EQ(controller->csWindow()->geometry().left(), under.x());
    EXPECT_NEAR(controller->csWindow()->geometry().top(), under.y(), 2);
    EXPECT_EQ(controller->csWindow()->height(), 4 + KTCodeSenseView::rowHeight * 1);
    EXPECT_FALSE(controller->csWindow()->isActiveWindow());

    type(&view, QStringLiteral("⏎"));
    EXPECT_EQ(view.toPlainText(), QStringLiteral("var x = 1;\nData."));
    view.undo();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("var x = 1;\nDa"));

    // Moving the caret by other means (a click elsewhere) closes the list.
    type(&view, QStringLiteral("t"));
    ASSERT_TRUE(controller->isShown());
    QTextCursor c = view.textCursor();
    c.setPosition(2);
    view.setTextCursor(c);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(CodeCompletion, AChangeToALockedTextOpensNoList)
{
    // As when an outside editor's save replaces the text while it is locked.
    start(QString());
    view.setReadOnly(true);
    QTextCursor c(view.document());
    c.select(QTextCursor::Document);
    c.insertText(QStringLiteral("x = Da"));
    view.moveCursor(QTextCursor::End);
    EXPECT_FALSE(controller->isShown());
    view.setReadOnly(false);
    type(&view, QStringLiteral("t"));
    EXPECT_EQ(shownList(), QStringLiteral("Data"));
}

TEST_F(CodeCompletion, ClickingARowSelectsItAndInsertsNothing)
{
    start(QString());
    type(&view, QStringLiteral("d"));
    ASSERT_TRUE(controller->isShown());
    KTCodeSenseView* list = controller->view();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 2 + KTCodeSenseView::rowHeight * 2 + 5));
    EXPECT_EQ(controller->selectedMatch(), 2);
    EXPECT_EQ(controller->selectedMatchString() + controller->selectedMatchRight(), QStringLiteral("default"));
    EXPECT_EQ(marked(view), QStringLiteral("d|"));
    type(&view, QStringLiteral("⇥"));
    EXPECT_EQ(marked(view), QStringLiteral("default|"));
}

// ---- The help pages ----------------------------------------------------------------------------

namespace {

QByteArray page(const char* title, const char* parent, const char* type = "Scripting Function")
{
    return QByteArray("<page><title>") + title + "</title><articleType>" + type + "</articleType><parent>" + parent
        + "</parent></page>";
}

}  // namespace

TEST(ScriptKnowledgeBase, MembersFollowTheirParentPages)
{
    const QByteArray xml = "<root>" + page("Scripts", "", "Scripting Overview") + page("Outer", "Scripts")
        + page("Data", "Outer", "Scripting Object") + page("xray()", "Data") + page("xenon", "Data", "Glossary")
        + page("xylo()", "Other") + page("x1()", "Missing") + page("Top", "Scripts") + page("xtop()", "Top")
        + page("Data", "Scripts") + page("xeno()", "Data") + "</root>";
    const KTScriptKnowledgeBase base(xml);
    ASSERT_FALSE(base.isEmpty());
    const struct {
        QStringList path;
        const char* titles;
    } cases[] = {
        // "Data" names the first page of that title, which is nested under Outer.
        {{"x", "Data"}, "xray(), xeno()"},
        {{"x", "Data", "Outer"}, "xray(), xeno()"},
        {{"x", "Data", "Scripts"}, ""},  // the top of the pages is no parent
        {{"", "Data"}, "xray(), xeno()"},
        {{"xr", "Data"}, "xray()"},
        {{"X", "Data"}, ""},
        {{"x", "Top"}, "xtop()"},
        {{"x"}, "xray(), xylo(), x1(), xtop(), xeno()"},  // a bare word: every such page
        {{}, ""},
        {{"x'", "Data"}, ""},      // not a plain word: never put into a query
        {{"x')]|//*[('", "Data"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base.suggestionsForPath(c.path).join(QStringLiteral(", ")).toStdString(), c.titles)
            << c.path.join(QLatin1Char('.')).toStdString();
}

TEST(ScriptKnowledgeBase, AFileThatBreaksTheRulesGivesNoPages)
{
    const QByteArray pages = page("Data", "Scripts") + page("table()", "Data");
    const QByteArray laughs = "<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                              "<root>" + page("Data", "Scripts") + page("t&b;()", "Data") + "</root>";
    const QByteArray external = "<!DOCTYPE root [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><root>"
        + page("Data", "Scripts") + page("t&e;()", "Data") + "</root>";
    const QByteArray big = "<root>" + pages + QByteArray(KTScriptKnowledgeBase::maxFileSize, ' ') + "</root>";
    const struct {
        const char* what;
        QByteArray xml;
    } cases[] = {
        {"no file", QByteArray()},
        {"not well formed", "<root>" + pages},
        {"another root", "<pages>" + pages + "</pages>"},
        {"entities", laughs},
        {"an outside entity", external},
        {"too large", big},
    };
    for (const auto& c : cases) {
        const KTScriptKnowledgeBase base(c.xml);
        EXPECT_TRUE(base.isEmpty()) << c.what;
        EXPECT_TRUE(base.suggestionsForPath({QString(), QStringLiteral("Data")}).isEmpty()) << c.what;
    }
    EXPECT_EQ(KTScriptKnowledgeBase("<root>" + pages + "</root>").suggestionsForPath({"t", "Data"}),
              QStringList{"table()"});
}

// Our own pages describe what scripts really have: every bridge operation under
// window.KeltoController, and every member of the library objects, each a function of the
// library that is placed before every script.
TEST(ScriptKnowledgeBase, TheHelpPagesDescribeTheBridgeAndTheLibrary)
{
    const KTScriptKnowledgeBase* base = KTScriptKnowledgeBase::sharedKnowledgeBase();
    ASSERT_FALSE(base->isEmpty());

    QStringList operations;
    for (const auto& op : KTJavascriptRunController::bridgeOperations())
        operations.append(op.first + QStringLiteral("()"));
    QStringList described = base->suggestionsForPath({QString(), QStringLiteral("KeltoController"), QStringLiteral("window")});
    described.sort();
    operations.sort();
    EXPECT_EQ(described, operations);

    QFile library(QStringLiteral(":/JavascriptBridge.js"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("window"), engine.globalObject());
    const QJSValue loaded = engine.evaluate(QString::fromUtf8(library.readAll()));
    ASSERT_FALSE(loaded.isError()) << loaded.toString().toStdString();
    for (const QString& object : KTCodeSenseController::classes()) {
        const QStringList members = base->suggestionsForPath({QString(), object});
        EXPECT_FALSE(members.isEmpty()) << object.toStdString();
        for (const QString& member : members) {
            const QString expression = QStringLiteral("typeof %1.%2").arg(object, member.chopped(2));
            EXPECT_EQ(engine.evaluate(expression).toString(), QStringLiteral("function")) << expression.toStdString();
        }
    }
}
