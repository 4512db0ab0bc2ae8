// The lines of a plain text as a text view lays them out: which texts a view takes, what a text it
// does not take shows, and where a place of that shown text stands in the text; a plain text view
// refuses a paste or drop that would pass the bounds, with a word, and changes nothing.

#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTTextLimits.h"
#include "platform/KTTextLines.h"
#include "platform/testing/KTTestWait.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

QList<qsizetype> linesOf(const QList<QStringView>& texts)
{
    QList<qsizetype> lengths;
    KTTextLines::eachLine(texts, [&](qsizetype length) {
        lengths.append(length);
        return true;
    });
    return lengths;
}

QString line(qsizetype length) { return QString(length, QLatin1Char('x')); }

// A document whose lines are not wrapped, as the script editor's: a long word weighs its length.
void unwrapped(QTextDocument* document)
{
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(option);
}

// The lines a text document makes of the text, as the view shows it.
QList<qsizetype> blocksOf(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    QList<qsizetype> lengths;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        lengths.append(b.length() - 1);
    return lengths;
}

QMessageBox* shownAlert()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

}  // namespace

// A line ends where a text document begins a block, also across the parts of a text given in
// pieces; a line separator does not end one.
TEST(KTTextLines, LinesAreTheBlocksATextDocumentMakes)
{
    const QString breaks = QStringLiteral("a\rbb\r\nccc\nd") + QChar(0x2029) + QStringLiteral("e") + QChar(0x2028)
                           + QStringLiteral("f") + QChar(0xFDD0) + QStringLiteral("g") + QChar(0xFDD1) + QStringLiteral("\n");
    EXPECT_EQ(linesOf({breaks}), blocksOf(breaks));
    EXPECT_EQ(linesOf({breaks}), (QList<qsizetype>{1, 2, 3, 1, 3, 1, 0, 0}));
    // In pieces: a line runs on into the next piece, "\r" and "\n" in two pieces end one line.
    EXPECT_EQ(linesOf({u"ab\r", u"\ncd", u"", u"e"}), (QList<qsizetype>{2, 3}));
    EXPECT_EQ(linesOf({u""}), QList<qsizetype>{0});
}

TEST(KTTextLines, AViewTakesATextWithinItsLineAndScreenBounds)
{
    const qsizetype most = KTTextLines::maxLineChars;
    const qsizetype perLine = KTTextLines::maxScreenChars / KTTextLines::screenLines;
    const struct {
        const char* what;
        QString text;
        bool fits;
    } cases[] = {
        {"a line at the bound", line(most), true},
        {"a line past it", line(most + 1), false},
        {"a line past it, with line separators in it", line(most) + QChar(0x2028) + QStringLiteral("x"), false},
        {"two long lines apart", line(most) + QStringLiteral("\n").repeated(KTTextLines::screenLines) + line(most), true},
        {"three long lines in a row", (line(most * 2 / 3 + 1) + QStringLiteral("\n")).repeated(3), false},
        {"a screen of lines at the bound", (line(perLine) + QStringLiteral("\n")).repeated(KTTextLines::screenLines * 3), true},
        {"a screen of lines just past it", (line(perLine + 1) + QStringLiteral("\n")).repeated(KTTextLines::screenLines), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KTTextLines::fits(c.text), c.fits);
        // The same text put in a document in its place: judged by the lines around only.
        QTextDocument empty;
        unwrapped(&empty);
        EXPECT_EQ(KTTextLines::fitsReplacing(&empty, 0, 0, c.text), c.fits);
    }
}

// A line is weighed by what its layout costs, not only by its length: alternating isolates,
// a letter with a long train of accents, and (where the view wraps) a long word weigh past the
// bound well within its length, while text in any language within the bound is taken.
TEST(KTTextLines, ALineIsWeighedByWhatItsLayoutCosts)
{
    const QString rli(QChar(0x2067)), lri(QChar(0x2066)), accent(QChar(0x0301));
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    const QString japanese = QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3002");
    const struct {
        const char* what;
        QString line;
        bool fits;         // in a view that does not wrap
        bool fitsWrapped;  // in one that does
    } cases[] = {
        {"120,000 alternating isolates", (rli + lri).repeated(60000), false, false},
        {"isolates around letters", (rli + QStringLiteral("a") + QChar(0x2069)).repeated(20000), false, false},
        {"letters alternating between Hebrew and Latin", (QStringLiteral("a") + QChar(0x05D0)).repeated(10000), false, false},
        {"'a' and 100,000 accents", QStringLiteral("a") + accent.repeated(100000), false, false},
        {"a run of 20,000 soft hyphens", QString(QChar(0x00AD)).repeated(20000), false, false},
        {"soft hyphens within words", QStringLiteral("hy\u00ADphen\u00ADation ").repeated(10000), true, true},
        {"a word of 130,000 letters", line(130000), true, false},
        {"plain words at the bound", QStringLiteral("word ").repeated(KTTextLines::maxLineChars / 5), true, true},
        {"a list of 40,000 numbers", QStringLiteral("12345,").repeated(40000), true, false},
        {"Hebrew and English words", (hebrew + QStringLiteral(" and ") + hebrew + QStringLiteral(" ")).repeated(1500), true, true},
        {"Russian prose", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 ").repeated(30000), true, true},
        {"Japanese prose", japanese.repeated(1500), true, true},
        {"letters with eight accents each", (QStringLiteral("a") + accent.repeated(8) + QStringLiteral(" ")).repeated(10000), true, true},
        {"tabs and letters", QStringLiteral("a\t").repeated(5000), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KTTextLines::fits(c.line), c.fits);
        EXPECT_EQ(KTTextLines::fits(c.line, true), c.fitsWrapped);
        EXPECT_GE(KTTextLines::layoutCost(c.line), c.line.size());
        // Weighed in parts (a part may end between the halves of a character), the same.
        KTTextLines::LineCost parts;
        for (qsizetype at = 0; at < c.line.size(); at += 7)
            parts.add(QStringView(c.line).mid(at, 7));
        EXPECT_EQ(parts.cost(), KTTextLines::layoutCost(c.line));
    }
}

// The start of a line within a weight: as long as the weight allows, never between the halves of
// a character, the whole line when it is within.
TEST(KTTextLines, TheStartWithinAWeightIsTheLongestThatFits)
{
    const struct {
        const char* what;
        QString line;
        qsizetype most;
    } cases[] = {
        {"plain letters", line(5000), 2000},
        {"a short line", QStringLiteral("short"), 2000},
        {"alternating isolates", (QString(QChar(0x2067)) + QChar(0x2066)).repeated(5000), 2000},
        {"faces, a pair of halves each", QString::fromUtf16(u"x\U0001F600").repeated(3000), 1001},
        {"a letter and accents", QStringLiteral("a") + QString(QChar(0x0301)).repeated(3000), 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype kept = KTTextLines::startWithin(c.line, c.most);
        ASSERT_LE(kept, c.line.size());
        EXPECT_LE(KTTextLines::layoutCost(QStringView(c.line).left(kept)), c.most);
        EXPECT_FALSE(kept > 0 && kept < c.line.size() && c.line[kept].isLowSurrogate());
        if (kept < c.line.size()) {
            const qsizetype next = kept + (c.line[kept].isHighSurrogate() ? 2 : 1);
            EXPECT_GT(KTTextLines::layoutCost(QStringView(c.line).left(next)), c.most);
        }
    }
    EXPECT_EQ(KTTextLines::startWithin(QStringLiteral("short"), 2000), 5);
    EXPECT_LT(KTTextLines::startWithin((QString(QChar(0x2067)) + QChar(0x2066)).repeated(5000), 2000), 100);
}

// A replacement is judged as the text it makes: its lines joined to the head and tail of the
// lines it lands in, within the screens around it, and the whole text's length.
TEST(KTTextLines, AReplacementIsJudgedByTheTextItMakes)
{
    const qsizetype most = KTTextLines::maxLineChars;
    QTextDocument text;
    unwrapped(&text);
    text.setPlainText(line(most - 10) + QStringLiteral("\nshort\n") + line(most / 2));
    const int secondLine = int(most - 10) + 1;
    const struct {
        const char* what;
        int from, to;
        QString with;
        bool fits;
    } cases[] = {
        {"ten characters at the long line's end", int(most - 10), int(most - 10), line(10), true},
        {"eleven", int(most - 10), int(most - 10), line(11), false},
        {"eleven over the line break", int(most - 10), secondLine, line(11), false},
        {"eleven with a line break in them", int(most - 10), int(most - 10), line(5) + QStringLiteral("\n") + line(6), true},
        {"the long lines joined", secondLine - 1, secondLine + 6, QString(), false},
        {"a third long line beside the others", secondLine, secondLine + 5, line(most / 2 + 20), false},
        {"the long line replaced", 0, int(most - 10), QStringLiteral("x"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KTTextLines::fitsReplacing(&text, c.from, c.to, c.with), c.fits);
    }
    // Past the longest text, however short its lines.
    QTextDocument full;
    full.setPlainText((line(1023) + QStringLiteral("\n")).repeated(KTTextLimits::maxScriptChars / 1024));
    EXPECT_FALSE(KTTextLines::fitsReplacing(&full, 0, 0, QStringLiteral("xy")));
    EXPECT_TRUE(KTTextLines::fitsReplacing(&full, 0, 2, QStringLiteral("xy")));
}

// A text a view does not take shows its lines in number and order, each long one cut to its
// start and an ellipsis (never between the halves of a character); a place in the shown text
// stands for the same place of the text, one in a cut-off part for its line's end.
TEST(KTTextLines, AShownTextKeepsTheLinesAndItsPlacesStandForTheText)
{
    const qsizetype cut = KTTextLines::shownLineChars;
    QString longLine = line(cut - 1) + QChar(0xD83D) + QChar(0xDE00) + line(5000);
    const QString text = QStringLiteral("first\r\n") + longLine + QStringLiteral("\rthird");
    const QString shown = KTTextLines::shownText(text);
    EXPECT_EQ(shown, QStringLiteral("first\n") + line(cut - 1) + QChar(0x2026) + QStringLiteral("\nthird"));
    EXPECT_EQ(blocksOf(shown).size(), blocksOf(text).size());
    const struct {
        int line, column;
        qsizetype at;
    } places[] = {
        {0, 0, 0},
        {0, 5, 5},
        {1, 0, 7},
        {1, int(cut - 1), 7 + cut - 1},
        {1, int(cut), 7 + longLine.size()},
        {2, 3, 7 + longLine.size() + 1 + 3},
        {5, 0, text.size()},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(QStringLiteral("line %1 column %2").arg(p.line).arg(p.column).toStdString());
        EXPECT_EQ(KTTextLines::positionInText(text, p.line, p.column), p.at);
    }

    // A short line that costs much to lay out is cut to a start that costs little.
    const QString isolates = (QString(QChar(0x2067)) + QChar(0x2066)).repeated(60000);
    const QString costly = QStringLiteral("var a;\n") + isolates + QStringLiteral("\nend");
    const qsizetype kept = KTTextLines::startWithin(isolates, cut);
    EXPECT_EQ(KTTextLines::shownText(costly), QStringLiteral("var a;\n") + isolates.left(kept) + QChar(0x2026) + QStringLiteral("\nend"));
    EXPECT_EQ(KTTextLines::positionInText(costly, 1, int(kept) - 1), 7 + kept - 1);
    EXPECT_EQ(KTTextLines::positionInText(costly, 1, int(kept) + 1), 7 + isolates.size());
}

// A line of four million characters pasted as Markdown, a shorter one that costs as much to lay
// out, or a word too long for a view that wraps, pasted or dropped into a plain text view does
// not go in: the view says so and its text stays as it was; a paste within the bounds goes in.
TEST(KTTextLines, APlainTextViewRefusesWhatWouldPassTheBoundsWithAWord)
{
    const struct {
        const char* what;
        bool wraps;
        QString mime;
        QByteArray data;
    } cases[] = {
        {"four million characters as Markdown", false, QStringLiteral("text/markdown"), QByteArray("word ").repeated(800000)},
        {"120,000 alternating isolates", false, QStringLiteral("text/plain"), QByteArray("\xE2\x81\xA7\xE2\x81\xA6").repeated(60000)},
        {"a letter and 100,000 accents", false, QStringLiteral("text/plain"), "a" + QByteArray("\xCC\x81").repeated(100000)},
        {"a word of 130,000 letters, wrapped", true, QStringLiteral("text/plain"), QByteArray(130000, 'w')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KTBoundedPlainTextEdit view;
        view.setLineWrapMode(c.wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        view.setPlainText(QStringLiteral("kept"));
        int refused = 0;
        QObject::connect(&view, &KTBoundedPlainTextEdit::insertRefused, [&refused] { ++refused; });
        auto* data = new QMimeData;
        data->setData(c.mime, c.data);
        QGuiApplication::clipboard()->setMimeData(data);
        view.moveCursor(QTextCursor::End);
        view.paste();
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(view.toPlainText(), QStringLiteral("kept"));
        EXPECT_FALSE(view.document()->isUndoAvailable());
        QMessageBox* alert = nullptr;
        ASSERT_TRUE(KTTestWait::until([&] { return (alert = shownAlert()) != nullptr; }));
        EXPECT_EQ(alert->text(), QStringLiteral("The text was not added."));
        EXPECT_EQ(alert->informativeText(), KTBoundedPlainTextEdit::refusalText());
        alert->close();

        QGuiApplication::clipboard()->setText(QStringLiteral(" and pasted"));
        view.paste();
        EXPECT_EQ(view.toPlainText(), QStringLiteral("kept and pasted"));
        EXPECT_EQ(refused, 1);
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(KTTestWait::until([] { return shownAlert() == nullptr; }));
    }
    // The long word goes into a view that does not wrap it.
    KTBoundedPlainTextEdit unwrapped;
    unwrapped.setLineWrapMode(QPlainTextEdit::NoWrap);
    QGuiApplication::clipboard()->setText(line(130000));
    unwrapped.paste();
    ASSERT_TRUE(KTTestWait::until([&] { return !unwrapped.isPasting(); }));
    EXPECT_EQ(unwrapped.toPlainText().size(), 130000);
    QGuiApplication::clipboard()->clear();
}

// An empty text on the clipboard, or one of no text at all, pasted or dropped into a plain text
// view changes nothing (Qt's own insertion read the first of no formats and crashed).
TEST(KTTextLines, AnEmptyPasteChangesNothing)
{
    KTBoundedPlainTextEdit view;
    view.setPlainText(QStringLiteral("kept"));
    view.selectAll();
    for (const QString& format : {QStringLiteral("text/plain"), QStringLiteral("text/markdown"), QStringLiteral("text/plain;charset=utf-8")}) {
        SCOPED_TRACE(format.toStdString());
        auto* data = new QMimeData;
        data->setData(format, QByteArray());
        QGuiApplication::clipboard()->setMimeData(data);
        view.paste();
        EXPECT_EQ(view.toPlainText(), QStringLiteral("kept"));
    }
    QGuiApplication::clipboard()->setText(QString());
    view.paste();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("kept"));
    QGuiApplication::clipboard()->clear();
}

// A long paste goes in a part at a time between the window's events, the view read-only
// meanwhile, as one edit that Undo takes back; losing the focus puts the rest in at once, and an
// Undo while it goes in ends it there.
TEST(KTTextLines, ALongPasteGoesInAPartAtATimeAsOneEdit)
{
    QString lines;
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("line %1\r\n").arg(i);
    QTextDocument expected;
    expected.setPlainText(QStringLiteral("head\n") + lines);
    enum End { Waited, FocusLost, Undone };
    for (const End end : {Waited, FocusLost, Undone}) {
        SCOPED_TRACE(int(end));
        QWidget window;
        auto* view = new KTBoundedPlainTextEdit(&window);
        window.show();
        view->setPlainText(QStringLiteral("head\ntail"));
        view->setFocus();
        QTextCursor tail = view->textCursor();
        tail.setPosition(5);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        view->setTextCursor(tail);
        int parts = 0;
        QObject::connect(view->document(), &QTextDocument::contentsChange, [&parts] { ++parts; });
        QGuiApplication::clipboard()->setText(lines);
        view->paste();
        EXPECT_TRUE(view->isPasting());
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_LT(view->toPlainText().size(), expected.toPlainText().size());
        switch (end) {
        case Waited:
            ASSERT_TRUE(KTTestWait::until([&] { return !view->isPasting(); }));
            EXPECT_GT(parts, 4);
            break;
        case FocusLost: {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(view, &out);
            EXPECT_FALSE(view->isPasting());
            break;
        }
        case Undone:
            view->undo();
            EXPECT_FALSE(view->isPasting());
            EXPECT_EQ(view->toPlainText(), QStringLiteral("head\ntail"));
            EXPECT_FALSE(view->isReadOnly());
            continue;
        }
        EXPECT_FALSE(view->isReadOnly());
        EXPECT_EQ(view->toPlainText(), expected.toPlainText());
        EXPECT_EQ(view->textCursor().position(), view->document()->characterCount() - 1);
        view->undo();
        EXPECT_EQ(view->toPlainText(), QStringLiteral("head\ntail"));
    }
    QGuiApplication::clipboard()->clear();
}
