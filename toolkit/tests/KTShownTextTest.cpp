/*
 * Checks that very long texts are cut before a cell, tooltip or editor has to lay them out, and
 * that the cut does not show. The first tests call KTShownText directly with tables of texts and
 * limits. The editor test then follows the read-only state through a long text and a short one.
 * The delegate tests draw real table views and compare the image with that of the standard
 * delegate, or measure a text of millions of characters. Limits are taken from the constants of
 * KTShownText where a case sits right at one.
 */
#include "platform/KTTextLines.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTShownTextDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

const QChar kEllipsis(0x2026);
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair

// Reserving the full size first lets the texts of many millions of characters be built without
// repeated reallocation.
QString repeated(const QString& part, int times)
{
    QString all;
    all.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

QString numberedLines(int count, int length)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1 ").arg(i).leftJustified(length, QLatin1Char('x'));
    return lines.join(QLatin1Char('\n'));
}

// True if a high surrogate has no low one after it, or a low one has no high one before it. The
// checks against the ends come first, so no index outside the text is read.
bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (text[i].isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

}  // namespace

TEST(KTShownText, CutsATextToWhatCanShow)
{
    const QString longLine(5000, QLatin1Char('a'));
    const QString emojis = repeated(kEmoji, 200);
    struct Case {
        const char* what;
        QString text;
        qreal width;
        int lines;
        bool wraps;
        QString shown;
    };
    // A line keeps one character more than its width in pixels, so width 100 keeps 101 and width 0
    // or NaN keeps 1. When wrapping, the lines share one allowance: (10 + 1) * 3 = 33 characters.
    // A cut that would split a surrogate pair drops the half: width 10 allows 11 units, which hold
    // 5 emojis of 2 units each. An ellipsis marks a cut line, and also the last shown line when
    // further lines are left out.
    const Case cases[] = {
        {"empty", QString(), 100, 1, false, QString()},
        {"short text", QStringLiteral("Ann Smith"), 100, 1, false, QStringLiteral("Ann Smith")},
        {"as long as a line shows", QString(101, QLatin1Char('b')), 100, 1, false, QString(101, QLatin1Char('b'))},
        {"long single line", longLine, 100, 1, false, QString(101, QLatin1Char('a')) + kEllipsis},
        {"room of no width", QStringLiteral("abc"), 0, 1, false, QStringLiteral("a") + kEllipsis},
        {"nan width", QStringLiteral("abc"), qQNaN(), 1, false, QStringLiteral("a") + kEllipsis},
        {"wider than any screen", longLine, 1e9, 1, false,
         QString(qsizetype(KTShownText::kWidest) + 1, QLatin1Char('a')) + kEllipsis},
        {"second line left out", QStringLiteral("first\nsecond"), 100, 1, false, QStringLiteral("first") + kEllipsis},
        {"a line ending in an ellipsis of its own", QStringLiteral("Wait\u2026\nmore"), 100, 1, false,
         QStringLiteral("Wait\u2026") + kEllipsis},
        {"lines that fit", QStringLiteral("one\ntwo\nthree"), 100, 3, false, QStringLiteral("one\ntwo\nthree")},
        {"many lines, three shown", numberedLines(1000, 8), 100, 3, false,
         QStringLiteral("0 xxxxxx\n1 xxxxxx\n2 xxxxxx") + kEllipsis},
        {"each line cut on its own", longLine + QLatin1Char('\n') + longLine + QStringLiteral("\nlast"), 10, 3, false,
         QString(11, QLatin1Char('a')) + kEllipsis + QLatin1Char('\n') + QString(11, QLatin1Char('a')) + kEllipsis
             + QStringLiteral("\nlast")},
        {"unicode line breaks", QStringLiteral("a\u2028b\u2029c\nd"), 100, 2, false, QStringLiteral("a\u2028b") + kEllipsis},
        {"carriage return stays in its line", QStringLiteral("ab\r\ncd"), 100, 1, false,
         QStringLiteral("ab\r") + kEllipsis},
        {"empty lines count", QStringLiteral("\n\n\nlast"), 100, 2, false, QStringLiteral("\n") + kEllipsis},
        {"wrapped lines share the room", longLine, 10, 3, true, QString(33, QLatin1Char('a')) + kEllipsis},
        {"wrapped short lines", QStringLiteral("ab\ncd\nef\ngh"), 10, 3, true, QStringLiteral("ab\ncd\nef") + kEllipsis},
        {"surrogate pair at the cut", emojis, 10, 1, false, repeated(kEmoji, 5) + kEllipsis},
        {"surrogate pair after one character", QStringLiteral("x") + emojis, 11, 1, false,
         QStringLiteral("x") + repeated(kEmoji, 5) + kEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = KTShownText::cut(c.text, c.width, c.lines, c.wraps);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(hasLoneSurrogate(shown));
    }
}

TEST(KTShownText, CutsAHugeTextToAFewCharacters)
{
    // 20 MiB on one line and on many: what a cell or a tooltip lays out stays small.
    const QString oneLine(20 << 20, QLatin1Char('z'));
    // 300 + 1 characters and the ellipsis.
    EXPECT_EQ(KTShownText::cut(oneLine, 300).size(), 302);
    const QString manyLines = repeated(QStringLiteral("0123456789\n"), 2 << 20);
    // Both shown lines fit the width, so the one ellipsis stands for the lines left out after
    // them.
    EXPECT_EQ(KTShownText::cut(manyLines, 300, 2), QStringLiteral("0123456789\n0123456789") + kEllipsis);
    // The tooltip may use the widest line, kWidest + 1 characters, plus its ellipsis.
    EXPECT_LE(KTShownText::forToolTip(oneLine).size(), qsizetype(KTShownText::kWidest) + 2);
    // No line here is long, so this bound holds only if the number of lines is limited too.
    EXPECT_LT(KTShownText::forToolTip(manyLines).size(), 10000);
}

TEST(KTShownText, TellsWhatAnEditorHoldsWhole)
{
    const QString paragraph(KTShownText::kEditorLine, QLatin1Char('p'));
    struct Case {
        const char* what;
        QString text;
        bool line;
        // The result expected for an editor of many paragraphs; the field before it is for a
        // single-line one.
        bool text_;
    };
    // The length limit counts per paragraph, so one character too many fails in both kinds of
    // editor. Many short paragraphs fail only the single-line editor until the total grows too
    // large: 5,000 paragraphs of 100 characters pass with 500,000, while 11,000 fail with
    // 1,100,000.
    const Case cases[] = {
        {"short text", QStringLiteral("Ann"), true, true},
        {"longest line", paragraph, true, true},
        {"one more", paragraph + QLatin1Char('p'), false, false},
        {"long text in short paragraphs", repeated(QString(99, QLatin1Char('x')) + QLatin1Char('\n'), 5000), false, true},
        {"too many paragraphs", QString(KTShownText::kEditorLines + 1, QLatin1Char('\n')) + paragraph, false, false},
        {"a long paragraph among short ones", QStringLiteral("a\nb\n") + paragraph + QStringLiteral("pp\nc"), false, false},
        {"too much text", repeated(QString(99, QLatin1Char('x')) + QLatin1Char('\n'), 11000), false, false},
        // Short, but costly to lay out (KTTextLines).
        {"alternating isolates", repeated(QStringLiteral("\u2067\u2066"), 10000), false, false},
        {"a letter and 30,000 accents", QStringLiteral("a") + repeated(QStringLiteral("\u0301"), 30000), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KTShownText::fitsEditor(c.text, false), c.line);
        EXPECT_EQ(KTShownText::fitsEditor(c.text, true), c.text_);
    }
    // The leading y puts each pair at an odd index, so a cut to an even number of units would fall
    // inside a pair. The ellipsis counts towards kPreview.
    const QString preview = KTShownText::editorPreview(QStringLiteral("y") + repeated(kEmoji, 40000));
    EXPECT_TRUE(preview.endsWith(kEllipsis));
    EXPECT_LE(preview.size(), KTShownText::kPreview);
    EXPECT_FALSE(hasLoneSurrogate(preview));
    EXPECT_EQ(KTShownText::editorPreview(QStringLiteral("abc")), QStringLiteral("abc"));
    // The preview of a text costly to lay out is as cheap as that of plain text.
    const QString accents = QStringLiteral("a") + repeated(QStringLiteral("\u0301"), 30000);
    const QString cheap = KTShownText::editorPreview(accents);
    EXPECT_TRUE(cheap.endsWith(kEllipsis));
    // Without its ellipsis the preview has to be an unchanged start of the text, not a simplified
    // form of it.
    EXPECT_TRUE(accents.startsWith(cheap.chopped(1)));
    EXPECT_LT(KTTextLines::layoutCost(cheap.chopped(1)), KTShownText::kPreview);
}

TEST(KTShownText, AnEditorShowsTheStartOfALongTextReadOnly)
{
    const QString huge(20 << 20, QLatin1Char('h'));
    QLineEdit line;
    QPlainTextEdit text;
    // The editor gets the preview, not the text, so holdsWhole tells a caller whether text() is
    // the real value. Storing the text of an editor that does not hold it whole would lose the
    // rest.
    KTShownText::showInEditor(&line, huge);
    KTShownText::showInEditor(&text, huge);
    EXPECT_TRUE(line.isReadOnly());
    EXPECT_TRUE(text.isReadOnly());
    EXPECT_FALSE(KTShownText::holdsWhole(&line));
    EXPECT_FALSE(KTShownText::holdsWhole(&text));
    EXPECT_EQ(line.text(), KTShownText::editorPreview(huge));
    EXPECT_EQ(text.toPlainText(), KTShownText::editorPreview(huge));

    // The next text that fits is held whole and can be edited again.
    KTShownText::showInEditor(&line, QStringLiteral("short"));
    KTShownText::showInEditor(&text, QStringLiteral("short"));
    EXPECT_FALSE(line.isReadOnly());
    EXPECT_FALSE(text.isReadOnly());
    EXPECT_TRUE(KTShownText::holdsWhole(&line));
    EXPECT_EQ(line.text(), QStringLiteral("short"));
    EXPECT_EQ(text.toPlainText(), QStringLiteral("short"));

    // An editor read-only of its own stays so.
    QLineEdit fixed;
    // Set before the first call, so the state to return to has to be remembered while the long
    // text makes the editor read-only for a reason of its own.
    fixed.setReadOnly(true);
    KTShownText::showInEditor(&fixed, huge);
    KTShownText::showInEditor(&fixed, QStringLiteral("short"));
    EXPECT_TRUE(fixed.isReadOnly());
}

namespace {

// A table of one cell on a screen of its own, drawn by the standard delegate or by ours.
QImage drawnCell(const QString& text, bool shown, bool wraps, const QSize& cell, int viewWidth)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), text);
    QTableView view;
    // A fixed style keeps the platform's own style out of the comparison.
    view.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    view.setModel(&model);
    view.setWordWrap(wraps);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    // A scroll bar under a cell wider than the view would take height from the viewport and cover
    // part of what is compared.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setColumnWidth(0, cell.width());
    view.setRowHeight(0, cell.height());
    view.resize(viewWidth, cell.height() + 10);
    // The view does not own a delegate set on it, so the delegate gets the view as its parent and
    // is deleted with it.
    if (shown)
        view.setItemDelegate(new KTShownTextDelegate(&view));
    // Only the viewport is grabbed, so the frame of the view is not part of the image.
    return view.viewport()->grab().toImage();
}

}  // namespace

TEST(KTShownTextDelegate, DrawsWhatTheStandardDelegateDraws)
{
    // Texts short enough for the standard delegate to draw whole in a moment: cut first, they
    // look the same, in a cell that shows whole and in one wider than its view.
    const QString emojis = repeated(kEmoji, 600);
    const QList<QString> texts = {
        QStringLiteral("Ann Smith"), QString(3000, QLatin1Char('a')), repeated(QStringLiteral("word "), 900),
        QStringLiteral("ab") + emojis,
        QStringLiteral("right to left \u05E9\u05DC\u05D5\u05DD ") + QString(2000, QLatin1Char('w')),
    };
    struct Room {
        QSize cell;
        int viewWidth;
        bool wraps;
    };
    // A cell that shows whole, a very narrow one, one ten times as wide as its view, and a high
    // one with wrapped lines.
    const Room rooms[] = {{{200, 19}, 300, false}, {{31, 19}, 300, false}, {{3000, 19}, 300, false},
                          {{200, 60}, 300, true}};
    for (const Room& room : rooms) {
        for (const QString& text : texts) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3")
                             .arg(room.cell.width())
                             .arg(room.cell.height())
                             .arg(text.left(12))
                             .toStdString());
            // The images are compared pixel by pixel, so a cut that moved the text or its ellipsis
            // even slightly would fail here.
            EXPECT_EQ(drawnCell(text, true, room.wraps, room.cell, room.viewWidth),
                      drawnCell(text, false, room.wraps, room.cell, room.viewWidth));
        }
    }
}

TEST(KTShownTextDelegate, MeasuresAndDrawsAHugeTextAtOnce)
{
    QStandardItemModel model(2, 1);
    // One row is a single line of about 21 million characters, the other has about 4 million short
    // lines, so both the width and the number of lines are put to the test.
    model.setData(model.index(0, 0), QString(20 << 20, QLatin1Char('m')));
    model.setData(model.index(1, 0), repeated(QStringLiteral("line\n"), 4 << 20));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new KTShownTextDelegate(&view));
    view.resize(400, 200);
    // Makes the view ask the delegate for its size hint, which is a different path from painting.
    view.resizeColumnToContents(0);
    EXPECT_LE(view.columnWidth(0), int(KTShownText::kWidest) + 8);
    // The column may grow past the 400 pixels of the view: the measure is bounded by kWidest, not
    // by the room on the screen.
    EXPECT_GT(view.columnWidth(0), 400);
    const QImage drawn = view.grab().toImage();
    EXPECT_FALSE(drawn.isNull());
}
