// Syntax colouring: the categories of script text, lines that carry comments and strings into
// the next ones, incremental recolouring after edits, theme changes, the current-line highlight
// and the bracket flash.
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"
#include "platform/KTTextLines.h"
#include "core/data/FDControlArchiver.h"
#include "scripting/colouring/KTSyntaxHighlighterController.h"
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "scripting/colouring/SMLSyntaxColouring.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

struct Owner : SMLSyntaxColouringOwner {
    QPlainTextEdit* view = nullptr;
    bool coloured = true;
    QPlainTextEdit* firstTextView() const override { return view; }
    bool isSyntaxColoured() const override { return coloured; }
};

class Colouring : public ::testing::Test {
protected:
    void SetUp() override
    {
        SMLSyntaxColouring::registerEditorDefaults();
        ASSERT_TRUE(KTSyntaxPrefController::setStyleNamed("Cupertino"));
        owner.view = &view;
        engine = std::make_unique<SMLSyntaxColouring>(&owner);
    }
    void TearDown() override { KTEnvironment::setBeepOverride({}); }

    // One letter per character: . plain, k keyword, f function, c class, n number, r regular
    // expression, s string, / comment; lines joined by newlines.
    std::string categories()
    {
        engine->flush();
        std::string out;
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            std::string line(size_t(b.text().size()), '.');
            for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
                static const char letters[] = ".kfcnrs/";
                const int c = SMLSyntaxColouring::categoryOfFormat(r.format);
                for (int i = r.start; i < r.start + r.length && i < int(line.size()); ++i)
                    line[size_t(i)] = c >= 0 ? letters[c] : '?';
            }
            if (!out.empty() || b != view.document()->begin())
                out += '\n';
            out += line;
        }
        return out;
    }

    QPlainTextEdit view;
    Owner owner;
    std::unique_ptr<SMLSyntaxColouring> engine;
};

}  // namespace

TEST_F(Colouring, CategoriesOfSnippets)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"var x = 10;", "kkk.....nn."},
        {"Math.max(0x1F, .5e3)", "cccc.....nnnn..nnnn."},
        {"{a:true}", "...kkkk."},                                    // a word after ":" is still found
        {"x1abc return2 return", "..............kkkkkk"},          // words are whole words
        {"2return", ".kkkkkk"},                                     // a digit starts no word: "return" is one
        {"s = \"a//b\"; // c", "....ssssss..////"},                  // a comment marker inside a string
        {"url = \"http://x\"", "......ssssssssss"},
        {"'it\\'s' + \"Math\"", "sssssss...ssssss"},                 // escapes; names inside strings
        {"x = \"abc", "........"},                                 // no closing quote: no string
        {"alert(\"x\") // see http://a", "fffff.sss..///////////////"},
        {"/* var */ var", "/////////.kkk"},
        {"r = /a\\/b[/]c/gi.test(s)", "....rrrrrrrrrrrr........"},
        {"a / b / c", "........."},                                // divisions, not a regular expression
        {"return /x+/.test(s)", "kkkkkk.rrrr........"},
        {"a /* b\nc */ d", "..////\n////.."},                      // a comment over two lines
        {"s = 'ab\\\ncd' + 1", "....ssss\nsss...n"},               // a string continued by a backslash
        {"/* one\n\nvar two\n*/ var", "//////\n\n///////\n//.kkk"},
        {"\"at the start\"", "ssssssssssssss"},                     // a literal opening the text is coloured
    };
    for (const Case& c : cases) {
        view.setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(categories(), c.expected) << c.text;
    }
}

TEST_F(Colouring, EditsRecolourOnlyWhatChangedAndWhatFollowsWhileStatesChange)
{
    const std::string before = "kkk.....n.\nkkk.....n.\nkkk.....n.....kkk...\nkkk.....n.";
    view.setPlainText("var a = 1;\nvar b = 2;\nvar c = 3; */ var d;\nvar e = 4;");
    EXPECT_EQ(categories(), before);

    // Opening a comment at the top recolours the lines below up to its end.
    QTextCursor c(view.document());
    c.insertText("/* ");
    EXPECT_EQ(categories(), "/////////////\n//////////\n/////////////.kkk...\nkkk.....n.");
    // Closing it again brings the colours back.
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(categories(), before);

    // In a long text, a keystroke that changes no line's end state colours one line.
    QString big;
    for (int i = 0; i < 5000; ++i)
        big += QStringLiteral("var v%1 = \"text\"; // note %1\n").arg(i);
    view.setPlainText(big);
    engine->flush();
    const qint64 coloured = engine->linesColoured();
    QTextCursor middle(view.document()->findBlockByNumber(2500));
    middle.insertText("x");
    EXPECT_FALSE(engine->hasPendingWork());
    EXPECT_LE(engine->linesColoured() - coloured, 2);
    // A comment opened there reaches the last line, in slices or at once.
    middle.insertText("/*");
    engine->flush();
    const QTextBlock last = view.document()->lastBlock().previous();
    ASSERT_FALSE(last.layout()->formats().isEmpty());
    EXPECT_EQ(SMLSyntaxColouring::categoryOfFormat(last.layout()->formats().first().format), SMLSyntaxColouring::Comments);
    EXPECT_EQ(view.document()->findBlockByNumber(2499).layout()->formats().first().start, 0);
    EXPECT_NE(SMLSyntaxColouring::categoryOfFormat(view.document()->findBlockByNumber(2499).layout()->formats().first().format),
              SMLSyntaxColouring::Comments);
}

TEST_F(Colouring, OnlyTillTheEndOfLineEndsACommentWithoutEndMarkerAtItsLine)
{
    KTSettings::standard().setValue("OnlyColourTillTheEndOfLine", true);
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a /* open\nvar b", "..///////\nkkk.."},                      // no end anywhere: the line only
        {"a /* b\nc */ d", "..////\n////.."},                             // an end below: still over lines
        {"/* x */ y /* open\nvar z", "///////...///////\nkkk.."},       // the last opening has no end
        {"/* one\n/* two\nvar */ x\nvar", "//////\n//////\n//////..\nkkk"},
    };
    for (const Case& c : cases) {
        view.setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(categories(), c.expected) << c.text;
    }
    // Typing an end marker below runs the comment on to it; removing it ends the comment at its
    // line again.
    view.setPlainText("/* open\nvar a\nvar b");
    EXPECT_EQ(categories(), "///////\nkkk..\nkkk..");
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    end.insertText(" */");
    EXPECT_EQ(categories(), "///////\n/////\n////////");
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 3);
    end.removeSelectedText();
    EXPECT_EQ(categories(), "///////\nkkk..\nkkk..");
    // A marker made by joining its two halves, and one broken by a letter typed into it.
    end.movePosition(QTextCursor::End);
    end.insertText(" *x/");
    EXPECT_EQ(categories(), "///////\nkkk..\nkkk......");
    end.movePosition(QTextCursor::Left);
    end.deletePreviousChar();
    EXPECT_EQ(categories(), "///////\n/////\n////////");
    end.insertText("y");
    EXPECT_EQ(categories(), "///////\nkkk..\nkkk......");
    end.deletePreviousChar();
    EXPECT_EQ(categories(), "///////\n/////\n////////");
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 3);
    end.removeSelectedText();
    // Turned off, the same text is a comment to its end.
    KTSettings::standard().setValue("OnlyColourTillTheEndOfLine", false);
    EXPECT_EQ(categories(), "///////\n/////\n/////");
    KTSettings::standard().remove("OnlyColourTillTheEndOfLine");
}

TEST_F(Colouring, ThemeAndSwitchesRecolour)
{
    view.setPlainText("var x = \"s\";");
    engine->flush();
    KTSyntaxPrefController::setColor({0.0, 0.5, 0.0, 0.4}, "Keywords", true);
    engine->flush();
    const QTextLayout::FormatRange keyword = view.document()->begin().layout()->formats().first();
    EXPECT_EQ(keyword.format.foreground().color(), QColor::fromRgbF(0.0f, 0.5f, 0.0f, 1.0f));  // opaque always
    EXPECT_EQ(keyword.format.fontWeight(), QFont::Bold);
    EXPECT_EQ(view.palette().color(QPalette::Base), KTSyntaxPrefController::colorForTitle("Background", true).toQColor());

    KTSettings::standard().setValue("ColourStrings", false);
    EXPECT_EQ(categories(), "kkk.........");
    KTSettings::standard().remove("ColourStrings");
    owner.coloured = false;
    engine->pageRecolour();
    EXPECT_EQ(categories(), "............");
}

TEST_F(Colouring, CurrentLineAndBracketFlash)
{
    int beeps = 0;
    KTEnvironment::setBeepOverride([&beeps] { ++beeps; });
    view.setPlainText("f( [ )\n)\n>");
    ASSERT_FALSE(view.extraSelections().isEmpty());  // the caret's line is highlighted
    EXPECT_TRUE(view.extraSelections().first().format.property(QTextFormat::FullWidthSelection).toBool());

    struct Case {
        int from, to;
        int flashed;
        int beeps;
    };
    const Case cases[] = {
        {5, 6, 1, 0},    // the caret passed ")" to the right: "(" flashes, "[" is no partner
        {6, 5, 1, 0},    // moving left over it does the same
        {4, 6, -1, 0},   // a jump of two flashes nothing
        {7, 8, -1, 1},   // the ")" of line 2 has no partner left: a beep
        {9, 10, -1, 0},  // ">" without a partner: no beep
    };
    for (const Case& c : cases) {
        QTextCursor cursor(view.document());
        cursor.setPosition(c.from);
        view.setTextCursor(cursor);
        beeps = 0;
        cursor.setPosition(c.to);
        view.setTextCursor(cursor);
        EXPECT_EQ(engine->flashedBracket() >= 0 ? engine->flashedBracket() : -1, c.flashed) << c.from << "->" << c.to;
        EXPECT_EQ(beeps, c.beeps) << c.from << "->" << c.to;
    }
}

TEST_F(Colouring, AHighlighterControllerColoursItsViewWholeAndWritesItsColours)
{
    QPlainTextEdit other;
    other.setPlainText(QStringLiteral("var a = 'x';\n// note"));
    KTSyntaxHighlighterController controller(&other);
    controller.awakeFromNib();
    controller.highlight();
    EXPECT_EQ(FDControlArchiver::unarchiveControl(KTSettings::standard().value(QStringLiteral("KeywordsColourWell")).toByteArray())
                  .value<QColor>()
                  .name(),
              QColor::fromRgbF(0.604f, 0.004f, 0.043f).name());
    std::string seen;
    for (QTextBlock b = other.document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            seen += char('0' + SMLSyntaxColouring::categoryOfFormat(r.format));
    EXPECT_NE(seen.find(char('0' + SMLSyntaxColouring::Keywords)), std::string::npos) << seen;
    EXPECT_NE(seen.find(char('0' + SMLSyntaxColouring::Strings)), std::string::npos) << seen;
    EXPECT_NE(seen.find(char('0' + SMLSyntaxColouring::Comments)), std::string::npos) << seen;
}

TEST_F(Colouring, AVeryLongLineIsColouredOverItsHeadAndStillCarriesItsStateOn)
{
    // var, padding, a number just inside the limit, then past it a keyword and an open comment.
    const int limit = SMLSyntaxColouring::longLineLimit;
    QString line = QStringLiteral("var ") + QString(limit - 8, QLatin1Char(' ')) + QStringLiteral("12 ");
    line += QStringLiteral("var x; /* open");
    view.setPlainText(line + QStringLiteral("\nstill */ var"));
    const std::string got = categories();
    const std::string head = got.substr(0, 3);
    EXPECT_EQ(head, "kkk");
    EXPECT_EQ(got.substr(size_t(limit - 4), 2), "nn");
    const size_t newline = got.find('\n');
    EXPECT_EQ(got.substr(size_t(limit), newline - size_t(limit)).find_first_not_of('.'), std::string::npos)
        << "nothing past the limit is coloured";
    EXPECT_EQ(got.substr(newline + 1), "////////.kkk") << "the comment opened past the limit goes on";
}

// A line as long as the editor lays out is coloured in one pass over it, whatever it holds:
// string delimiters each escaped but the first, regular expressions that open a class and never
// close, comment openers and numbers by the thousand. (A scan from every delimiter to the line's
// end would take hours on such a line.) The state it hands on is the line's own.
TEST_F(Colouring, ALineAsLongAsTheEditorLaysOutIsColouredInOnePass)
{
    const struct {
        const char* what;
        QString start, unit;
        char head;  // the category of the line's first character
    } shapes[] = {
        {"a quote, then quotes each escaped", QStringLiteral("'"), QStringLiteral("\\'"), '.'},
        {"a double quote, then double quotes each escaped", QStringLiteral("\""), QStringLiteral("\\\""), '.'},
        {"regular expressions opening a class", QString(), QStringLiteral("(/["), '.'},
        {"comments", QString(), QStringLiteral("/* a */"), '/'},
        {"numbers", QString(), QStringLiteral("1.5e3 "), 'n'},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const QString line = shape.start + shape.unit.repeated((KTTextLines::maxLineChars - 1) / shape.unit.size());
        view.setPlainText(line + QStringLiteral("\nvar"));
        const std::string got = categories();
        EXPECT_EQ(got.front(), shape.head);
        EXPECT_EQ(got.substr(got.size() - 4), "\nkkk");
    }
    // After a regular expression that does not close, the line holds no other.
    view.setPlainText(QStringLiteral("(/[ (/x/"));
    EXPECT_EQ(categories(), "........");
    // Past the coloured start of a long line its numbers and words are not looked for, but its
    // strings, expressions and comments still decide how the next line begins.
    const QString numbers = QStringLiteral("1, ").repeated(SMLSyntaxColouring::longLineLimit);
    for (const auto& [tail, next] : {std::pair{QStringLiteral("'a /* b' /* open"), std::string("//////")},
                                     std::pair{QStringLiteral("\"a /* b\" x"), std::string("kkk...")}}) {
        SCOPED_TRACE(tail.toStdString());
        view.setPlainText(numbers + tail + QStringLiteral("\nvar */"));
        const std::string got = categories();
        EXPECT_EQ(got.substr(0, 3), "n..");
        EXPECT_EQ(got.substr(got.size() - 6), next);
    }
}
