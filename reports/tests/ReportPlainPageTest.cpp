// A mail-merge page kept as runs must come out exactly as the same page kept as a document:
// the same characters, formats and paragraphs after the same replacements, and the same result
// when pages are written one after another.
#include "reports/language/DVReportPlainPage.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

namespace {

struct Replacement {
    int start;
    int length;
    QString text;
};

// The replacement as the evaluator makes it in a document: the new text takes the format of
// the first character replaced.
void replaceInDocument(QTextDocument& document, const Replacement& r)
{
    QTextCursor cursor(&document);
    cursor.setPosition(r.start + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(r.start);
    cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
    cursor.insertText(r.text, format);
}

QString readable(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

const char* const kTemplates[] = {
    "plain <<A>> and <<B>>",
    "<p>one <b>bold <<A>></b> two <i><<B>></i></p><p align=center>second <<A>></p>",
    "<h1>Title <<A>></h1><p style='margin-left:20px'>body<br><<B>> after a line break</p><p></p><p>x</p>",
    "<p align=right><span style='color:red'><<A>> red</span> then</p><p align=center><b>last</b></p>",
};

TEST(ReportPlainPage, ReplacementsAsInADocument)
{
    for (const char* html : kTemplates) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        std::optional<DVReportPlainPage> page = DVReportPlainPage::fromDocument(document);
        ASSERT_TRUE(page) << html;
        EXPECT_EQ(page->readableText(), readable(document)) << html;
        std::unique_ptr<QTextDocument> expected(document.clone());
        // Every field and its neighbourhood replaced, from the end so positions stay put, with
        // longer, shorter and empty texts, some across format changes.
        const QString text = page->readableText();
        std::vector<Replacement> replacements;
        for (int at = int(text.lastIndexOf(QLatin1String("<<"))); at >= 0;
             at = at == 0 ? -1 : int(text.lastIndexOf(QLatin1String("<<"), at - 1))) {
            const int length = int(text.indexOf(QLatin1String(">>"), at)) + 2 - at;
            replacements.push_back({at, length, replacements.size() % 2 ? QString() : QStringLiteral("value é")});
        }
        replacements.push_back({0, 3, QStringLiteral("Start")});
        // The same replacements made at once, in the order of their starts.
        std::optional<DVReportPlainPage> atOnce = page;
        std::vector<DVReportPlainPage::Replacement> all;
        for (auto r = replacements.crbegin(); r != replacements.crend(); ++r)
            all.push_back({r->start, r->length, r->text});
        if (all.size() > 1 && all[0].start + all[0].length > all[1].start)
            all.erase(all.begin());  // "Start" overlaps the first field: made alone below
        for (const Replacement& r : replacements) {
            ASSERT_TRUE(page->replace(r.start, r.length, r.text)) << html << " at " << r.start;
            replaceInDocument(*expected, r);
        }
        EXPECT_EQ(page->readableText(), readable(*expected)) << html;
        EXPECT_EQ(page->toDocument(document)->toHtml(), expected->toHtml()) << html;

        std::unique_ptr<QTextDocument> expectedAtOnce(document.clone());
        for (auto r = all.crbegin(); r != all.crend(); ++r)
            replaceInDocument(*expectedAtOnce, {r->start, r->length, r->text});
        ASSERT_TRUE(atOnce->replaceAll(all)) << html;
        EXPECT_EQ(atOnce->readableText(), readable(*expectedAtOnce)) << html;
        EXPECT_EQ(atOnce->toDocument(document)->toHtml(), expectedAtOnce->toHtml()) << html;
    }
}

TEST(ReportPlainPage, PagesWrittenAsDocumentsAre)
{
    for (const char* html : kTemplates) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        const std::optional<DVReportPlainPage> page = DVReportPlainPage::fromDocument(document);
        ASSERT_TRUE(page);
        QTextDocument expected;
        QTextDocument written;
        {
            QTextCursor end(&expected);
            DVReportPlainPage::Writer out(&written);
            for (int i = 0; i < 3; ++i) {
                if (i > 0) {
                    end.insertText(QStringLiteral("\f"), QTextCharFormat());
                    out.appendText(QStringLiteral("\f"), QTextCharFormat());
                }
                end.insertFragment(QTextDocumentFragment(&document));
                // The middle page goes as a document, as a page that had to become one does.
                if (i == 1)
                    out.appendDocument(document);
                else
                    out.append(*page);
            }
        }
        EXPECT_EQ(written.toHtml(), expected.toHtml()) << html;
    }
}

TEST(ReportPlainPage, RefusesWhatOnlyADocumentKeeps)
{
    for (const char* html : {"<table><tr><td><<A>></td></tr></table>", "<ul><li><<A>></li></ul>",
                             "<p>x <img src='nothing.png'> <<A>></p>"}) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        EXPECT_FALSE(DVReportPlainPage::fromDocument(document)) << html;
    }
    QTextDocument document;
    document.setHtml(QStringLiteral("<p>ab</p><p>cd</p>"));
    std::optional<DVReportPlainPage> page = DVReportPlainPage::fromDocument(document);
    ASSERT_TRUE(page);
    const struct {
        Replacement r;
        bool taken;
    } cases[] = {
        {{1, 1, "x"}, true},
        {{1, 2, "x"}, false},    // across the end of a paragraph
        {{2, 1, "x"}, false},    // the end of a paragraph itself
        {{0, 1, "a\nb"}, false}, // paragraph ends of its own
        {{0, 1, "a\rb"}, false},
        {{0, 1, QString(QChar::ParagraphSeparator)}, false},
        {{4, 1, "x"}, true},
        {{4, 2, "x"}, false},    // past the end
        {{0, 0, "x"}, false},
    };
    for (const auto& c : cases) {
        std::optional<DVReportPlainPage> copy = page;
        EXPECT_EQ(copy->replace(c.r.start, c.r.length, c.r.text), c.taken) << c.r.start << "+" << c.r.length;
        if (!c.taken)
            EXPECT_EQ(copy->readableText(), "ab\ncd");
        // Made at once with one that is taken, it is refused with all the others.
        std::optional<DVReportPlainPage> together = page;
        std::vector<DVReportPlainPage::Replacement> both{{c.r.start, c.r.length, c.r.text}};
        if (c.r.start + c.r.length <= 3)
            both.push_back({3, 1, QStringLiteral("y")});
        else
            both.insert(both.begin(), {0, 1, QStringLiteral("y")});
        EXPECT_EQ(together->replaceAll(both), c.taken) << c.r.start << "+" << c.r.length;
        if (!c.taken)
            EXPECT_EQ(together->readableText(), "ab\ncd");
    }
    // Replacements out of order or overlapping are refused.
    for (const std::vector<DVReportPlainPage::Replacement>& wrong :
         {std::vector<DVReportPlainPage::Replacement>{{3, 1, "x"}, {0, 1, "y"}}, {{0, 2, "x"}, {1, 1, "y"}}}) {
        std::optional<DVReportPlainPage> copy = page;
        EXPECT_FALSE(copy->replaceAll(wrong));
        EXPECT_EQ(copy->readableText(), "ab\ncd");
    }
}

}  // namespace
