// The script text view: indentation kept on Return, closing braces lined up with their opening
// brace, Tab that never overwrites a selection, the gutter's line numbers and the drape that
// starts the naming of a new script.
#include "scripting/editor/KTScriptDrapeView.h"
#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptLineNumberView.h"
#include "platform/testing/KTTestWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// The text with "|" for the caret (or "[" and "]" around a selection) made into a view.
void load(KTScriptEditorTextView& view, QString marked)
{
    const int caret = int(marked.indexOf('|'));
    const int open = int(marked.indexOf('['));
    marked.remove('|');
    int close = -1;
    if (open >= 0) {
        marked.remove(open, 1);
        close = int(marked.indexOf(']'));
        marked.remove(close, 1);
    }
    view.setPlainText(marked);
    QTextCursor c(view.document());
    if (open >= 0) {
        c.setPosition(open);
        c.setPosition(close, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(caret >= 0 ? caret : int(marked.size()));
    }
    view.setTextCursor(c);
}

// The view's text with "|" at the caret (selections shown with "[" "]").
QString marked(const KTScriptEditorTextView& view)
{
    QString text = view.toPlainText();
    const QTextCursor c = view.textCursor();
    if (c.hasSelection()) {
        text.insert(c.selectionEnd(), ']');
        text.insert(c.selectionStart(), '[');
    } else {
        text.insert(c.position(), '|');
    }
    return text;
}

class Controller : public QObject {
    Q_OBJECT
public:
    int asked = 0;
    Q_INVOKABLE void beginAskForName(bool) { ++asked; }
};

}  // namespace

TEST(ScriptTextView, TypingKeepsIndentationAndLinesUpBraces)
{
    struct Case {
        const char* before;
        Qt::Key key;
        const char* after;
    };
    const Case cases[] = {
        {"    if (x) {|", Qt::Key_Return, "    if (x) {\n    \t|"},
        {"\tfoo {  |", Qt::Key_Return, "\tfoo {  \n\t\t|"},              // blanks after "{" still indent
        {"  \t|", Qt::Key_Return, "  \t\n  \t|"},                         // a line of blanks: no tab
        {"foo|bar", Qt::Key_Return, "foo\n|bar"},
        {"\tf() {\n\t\t|", Qt::Key_BraceRight, "\tf() {\n\t}|"},       // lined up with the opening line
        {"{\n\t\t|foo", Qt::Key_BraceRight, "{\n}|foo"},                // what followed stays behind
        {"a {\n  b {\n  }\n      |\nz", Qt::Key_BraceRight, "a {\n  b {\n  }\n}|\nz"},  // nested pairs skipped
        {"s = \"{\"\n   |", Qt::Key_BraceRight, "s = \"{\"\n}|"},        // a brace in a string counts
        {"{\n\tx |", Qt::Key_BraceRight, "{\n\tx }|"},                   // after text: where typed
        {"\t|", Qt::Key_BraceRight, "\t}|"},                              // no opening brace
        {"x|", Qt::Key_BraceLeft, "x{|"},                                 // no partner inserted
        {"x|", Qt::Key_ParenLeft, "x(|"},
        {"ab|", Qt::Key_Tab, "ab\t|"},
        {"  foo [bar]", Qt::Key_Tab, "  foo bar|"},                       // past the indentation: caret to the end
        {" [ foo]", Qt::Key_Tab, " [ foo]"},                               // within the indentation: nothing
    };
    KTScriptEditorTextView view;
    for (const Case& c : cases) {
        load(view, QString::fromUtf8(c.before));
        QTest::keyClick(&view, c.key, Qt::NoModifier);
        EXPECT_EQ(marked(view).toStdString(), c.after) << c.before;
    }
}

TEST(ScriptTextView, EachTypingAidIsOneUndoStep)
{
    KTScriptEditorTextView view;
    load(view, "\tif (a) {|");
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_BraceRight);
    EXPECT_EQ(marked(view), "\tif (a) {\n\t}|");
    view.undo();
    EXPECT_EQ(view.toPlainText(), "\tif (a) {\n\t\t");
    view.undo();
    EXPECT_EQ(view.toPlainText(), "\tif (a) {");
}

TEST(ScriptTextView, GutterNumbersTheVisibleLines)
{
    KTScriptEditorTextView view;
    view.resize(400, 200);
    view.show();
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    view.setPlainText(text);
    QCoreApplication::processEvents();
    const auto lines = view.visibleLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().number, 1);
    EXPECT_LT(lines.size(), 40);  // only what fits, not the whole script
    const int wide = view.gutterWidth();
    view.setPlainText("one");
    EXPECT_LT(view.gutterWidth(), wide);  // the gutter follows the number of digits
    EXPECT_EQ(view.gutter()->width(), view.gutterWidth());
    QImage image(view.gutter()->size(), QImage::Format_ARGB32);
    view.gutter()->render(&image);
    EXPECT_EQ(image.pixelColor(2, image.height() - 2).rgb(), QColor::fromRgbF(0.933f, 0.933f, 0.933f).rgb());
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 2).rgb(), QColor::fromRgbF(0.576f, 0.576f, 0.576f).rgb());
}

TEST(ScriptTextView, DrapeStartsTheNamingOnlyWhileShown)
{
    Controller controller;
    QWidget window;
    auto* drape = new KTScriptDrapeView;
    drape->setController(&controller);
    QElapsedTimer t;  // from the moment it enters the window, when its wait starts
    t.start();
    drape->setParent(&window);  // enters a window
    window.show();
    ASSERT_TRUE(KTTestWait::until([&] { return controller.asked > 0; }));
    EXPECT_EQ(controller.asked, 1);
    EXPECT_GE(t.elapsed(), KTScriptDrapeView::delayMs - 50);  // not before its wait

    drape->hide();
    drape->setParent(nullptr);  // leaves it, hidden: nothing
    // A timer longer than the drape's wait, started after it left: a naming that the leaving
    // started would come before it.
    bool past = false;
    QTimer::singleShot(KTScriptDrapeView::delayMs + 100, [&] { past = true; });
    KTTestWait::until([&] { return past; });
    EXPECT_EQ(controller.asked, 1);
    delete drape;
}

#include "ScriptTextViewTest.moc"
