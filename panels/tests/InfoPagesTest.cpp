/*
 * Drives the two pages of the info popover, the action menu and the inspector, against real
 * widgets, with every window built by a fixture. Menu tests send presses straight to the page and
 * step a manual clock, then read what the document recorded. Inspector tests compare the page's
 * keys, cells and title with a record, or edit notes and label and read the same record back. Cell
 * rectangles exist only after the page has been laid out, so InspectorPage grabs the page before a
 * test aims at a cell.
 */
#include "InfoPopoverSupport.h"

#include "core/data/KTDatabase.h"
#include "panels/info/KTInfoView.h"
#include "panels/info/KTInspectorLabelPickerCell.h"
#include "panels/info/KTInspectorNotesTextView.h"
#include "panels/info/KTInspectorTextCell.h"
#include "panels/info/KTInspectorView.h"
#include "platform/KTTextLines.h"
#include "toolkit/controls/KTControlFont.h"

#include <QAction>
#include <QDateTime>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// ---- the action-menu page --------------------------------------------------------------------

void press(QWidget* page, double y)
{
    // The page is 195 points wide, so x = 100 lies inside it and y alone picks what is hit.
    const QPointF at(100, y);
    QMouseEvent e(QEvent::MouseButtonPress, at, page->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &e);
}

// Holds the menu page open for the Customers table, on a clock that moves only through advance().
// The page pointer is borrowed from the controller.
struct MenuPage : PopoverFixture {
    KTInfoView* page;
    MenuPage()
    {
        RNAnimationClock::setManual(true);
        open("TABLES", record(doc.tables(), "Customers"));
        page = info->view();
    }
    // The clock mode is static, so leaving it manual would freeze animations in whatever test runs
    // next.
    ~MenuPage() { RNAnimationClock::setManual(false); }
    // Middle of a row, counted from the point below the header: with rows 16 high starting at 52,
    // row 3 gives 52 + 16 * 3.5 = 108. Row 5 is past the five rows and lands in the footer.
    double rowY(int row) const { return page->lastHeaderHeight() + 1 + page->lastRowHeight() * (row + 0.5); }
};

TEST(KTInfoView, IdealHeightHoldsHeaderRowsAndFooter)
{
    MenuPage f;
    const double rh = 2 + QFontMetricsF(KTInfoView::rowFont()).height();
    EXPECT_DOUBLE_EQ(f.page->idealSize().width(), 195);
    // The 85 is made of 52 above the rows and 33 of footer, the same edges that the hover cases
    // below probe.
    EXPECT_DOUBLE_EQ(f.page->idealSize().height(), 85 + 5 * rh);  // three entries, a separator, "Delete…"
    EXPECT_EQ(f.info->infoWindow()->size(), QSize(195, qRound(85 + 5 * rh)));
}

TEST(KTInfoView, HoverFollowsRowsFooterAndNothingOutsideThem)
{
    MenuPage f;
    const double rh = f.page->lastRowHeight(), ideal = f.page->idealSize().height();
    // Hover is the row number, -2 for the footer and -1 for nothing. Both sides of the edge at 52
    // are tried, and the separator, row 3, counts as a row here although clicking it does nothing.
    const struct {
        double y;
        int hover;
    } cases[] = {
        {10, -1}, {51.9, -1},  // the header
        {52, 0},  {52 + rh * 3.5, 3}, {52 + rh * 4.5, 4},
        {52 + rh * 5 + 1, -2}, {ideal - 0.5, -2},  // the footer
        {ideal + 1, -1},
    };
    for (const auto& c : cases) {
        f.page->hoverAtY(c.y);
        EXPECT_EQ(f.page->cursorHover(), c.hover) << c.y;
    }
}

TEST(KTInfoView, AClickBlinksTwiceThenPerformsTheRow)
{
    MenuPage f;
    press(f.page, f.rowY(0));  // "Design…"
    press(f.page, f.rowY(0));  // a second click during the blink starts no second one
    RNAnimationClock::advance(0.2);
    // At 0.2 seconds the four steps of the two blinks have been counted, but the action still
    // waits; it comes within the next 0.1 and closes the popover.
    EXPECT_TRUE(f.doc.calls.isEmpty());
    EXPECT_EQ(f.page->flashCount(), 4);
    RNAnimationClock::advance(0.1);
    EXPECT_EQ(f.doc.calls, QStringList{"switchToTableDesignView(Customers)"});
    EXPECT_EQ(f.page->flashCount(), 0);
    EXPECT_FALSE(f.shown());
    // Gives a second action time to arrive, had the second press queued one.
    RNAnimationClock::advance(1);
    EXPECT_EQ(f.doc.calls.count(), 1);
}

TEST(KTInfoView, SeparatorAndHeaderClicksDoNothingAndTheFooterShowsTheInspector)
{
    MenuPage f;
    // Half a second is longer than the 0.3 within which a real row performs its action, so an
    // unwanted one would show up by the checks below.
    for (double y : {f.rowY(3), 20.0}) {
        press(f.page, y);
        RNAnimationClock::advance(0.5);
    }
    EXPECT_TRUE(f.doc.calls.isEmpty());
    EXPECT_TRUE(f.shown());
    EXPECT_EQ(f.info->infoWindow()->contentView(), f.page);

    press(f.page, f.rowY(5));  // "Show Information"
    // The footer is marked at the press itself, before the clock moves; the page changes only
    // afterwards.
    EXPECT_EQ(f.page->cursorHover(), -2);
    RNAnimationClock::advance(0.5);
    EXPECT_EQ(f.info->infoWindow()->contentView(), f.info->inspectorView());
    EXPECT_TRUE(f.shown());
}

TEST(KTInfoView, UsedRectIsTheVisiblePixelsCountedFromTheBottom)
{
    QImage image(10, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 6; ++x)
            image.setPixelColor(x, y, Qt::red);
    // The red block covers x 2 to 6 and y 1 to 3. Its lowest row, 3, has 8 - 1 - 3 = 4 rows under
    // it, hence y = 4, with width 5 and height 3.
    EXPECT_EQ(KTInfoView::usedRectOfImage(image), QRect(2, 4, 5, 3));
    // RGB32 has no alpha, so each pixel counts as visible and the whole image is used.
    EXPECT_EQ(KTInfoView::usedRectOfImage(image.convertToFormat(QImage::Format_RGB32)), QRect(0, 0, 10, 8));
}

// ---- the inspector page ----------------------------------------------------------------------

QStringList texts(const KTInspectorView& page)
{
    QStringList list;
    // A null cell yields an empty string, which keeps this list in step with keys(), where a gap
    // between groups is an empty key.
    for (const auto& cell : page.cells())
        list << (cell ? cell->stringValue() : QString());
    return list;
}

TEST(KTInspectorView, FactsComeInThreeGroupsByKind)
{
    const QDateTime created(QDate(2026, 3, 1), QTime(9, 30));
    // The report text has 37 characters, line break and form feeds included. Its one newline makes
    // 2 paragraphs, and its two form feeds make 3 pages without starting paragraphs; empty text
    // still has 1 page. Paths are cut to their last part, so "/Users/ann/" gives "ann". A query's
    // "Table Name" appears under the key "Content Table".
    const struct {
        const char* heading;
        KTDict record;
        QStringList keys, values;
    } cases[] = {
        {"TABLES",
         KTDict{{"Name", "Customers"}, {"Meta: Creator", "/Users/ann/"}, {"Meta: Date Created", created}},
         {"Kind", "Creator", "Date Created", "Label"},
         {"Table", "ann", "*", ""}},
        {"REPORTS",
         KTDict{{"Name", "Monthly"},
                {"Attributed String", "Dear customer,\nthanks.\fPage two\fthree"},
                {"Content Table", "Customers"},
                {"Meta: Imported From", "/tmp/old/monthly.rtf"}},
         {"Kind", "Label", "", "Characters", "Words", "Paragraphs", "Pages", "", "Content Table", "Imported From"},
         {"Report", "", "", "37", "6", "2", "3", "", "Customers", "monthly.rtf"}},
        {"REPORTS", KTDict{{"Name", "Blank"}, {"Attributed String", ""}},
         {"Kind", "Label", "", "Characters", "Words", "Paragraphs", "Pages"},
         {"Report", "", "", "0", "0", "0", "1"}},
        {"QUERIES", KTDict{{"Name", "Big orders"}, {"Table Name", "Orders"}},
         {"Kind", "Label", "", "Content Table"},
         {"Query", "", "", "Orders"}},
        {"FORMS", KTDict{{"Name", "Card"}, {"Content Table", "Customers"}, {"Meta: Imported From", "x.kelto"}},
         {"Kind", "Label", "", "Content Table", "", "Imported From"},
         {"Form", "", "", "Customers", "", "x.kelto"}},
        {"SCRIPTS", KTDict{{"Name", "Remind"}}, {"Kind", "Label"}, {"Script", ""}},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, because an inspector page keeps its old title when the next
        // name is empty.
        PopoverFixture f;
        f.open(c.heading, c.record);
        f.info->showInspector();
        const KTInspectorView& page = *f.info->inspectorView();
        EXPECT_EQ(page.keys(), c.keys) << c.heading;
        QStringList values = texts(page);
        // Indexing is done only when the lists are equally long; otherwise the comparison below
        // fails and prints both.
        if (values.count() == c.values.count())
            for (int i = 0; i < values.count(); ++i)
                if (c.values[i] == "*")
                    values[i] = "*";  // a date in the user's own style
        EXPECT_EQ(values, c.values) << c.heading;
        EXPECT_EQ(page.title(), c.record.string("Name"));
        EXPECT_GT(page.idealHeight(), 62 + 118);
    }
}

// Dates are never cut: where the long style does not fit the page, a shorter style is shown.
TEST(KTInspectorView, DatesFitThePage)
{
    const QDateTime when(QDate(2026, 9, 30), QTime(23, 59));
    PopoverFixture f;
    f.open("TABLES", KTDict{{"Name", "Customers"}, {"Meta: Date Created", when}, {"Meta: Date Modified", when}});
    f.info->showInspector();
    const KTInspectorView& page = *f.info->inspectorView();
    // Measures with the font and size that the cells are asked to use, or the width comparison
    // would mean nothing.
    const QFontMetricsF metrics(KTControlFont::system(page.cellFontSize()));
    int dates = 0;
    for (int i = 0; i < page.keys().count() && i < page.cellFrames().count(); ++i) {
        if (!page.keys()[i].startsWith("Date"))
            continue;
        auto* cell = dynamic_cast<KTInspectorTextCell*>(page.cells()[i].get());
        ASSERT_TRUE(cell);
        const double width = page.cellFrames()[i].width();
        const QString shown = cell->textForWidth(width, KTControlFont::system(page.cellFontSize()));
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
        // The date style follows the user's locale, so only the day or a 9 is looked for.
        EXPECT_TRUE(shown.contains("30") || shown.contains("9")) << shown.toStdString();
        ++dates;
    }
    // Without this count the loop could pass by finding no date rows.
    EXPECT_EQ(dates, 2);
    // A wide frame shows the long form itself.
    KTInspectorTextCell cell("September 30, 2026 at 11:59 PM");
    cell.setShorterForms({"Sep 30, 2026, 11:59 PM", "9/30/26, 11:59 PM"});
    const QFont font = KTControlFont::system(11);
    EXPECT_EQ(cell.textForWidth(1000, font), cell.stringValue());
    // One point more than the shortest form needs leaves no room for the two longer ones, so the
    // last form is chosen.
    EXPECT_EQ(cell.textForWidth(QFontMetricsF(font).horizontalAdvance("9/30/26, 11:59 PM") + 1, font), "9/30/26, 11:59 PM");
}

TEST(KTInspectorView, TableShowsItsRowCountOnlyWhenItHasRows)
{
    QTemporaryDir dir;
    // Declared before the fixture, so the database outlives the document that is given its
    // address.
    KTDatabase db(dir.filePath("MainDatabase"));
    ASSERT_TRUE(db.open());
    db.executeQuery("CREATE TABLE Customers (Name TEXT)");
    db.executeQuery("CREATE TABLE Orders (Name TEXT)");
    for (int i = 0; i < 3; ++i)
        db.executeQuery("INSERT INTO Customers (Name) VALUES ('x')");
    PopoverFixture f;
    f.doc.setDatabase(&db);
    // A null count means that no "Row Count" is expected. Orders comes second on the same popover,
    // so a count left over from Customers would be caught.
    for (const auto& [name, count] : {std::pair<const char*, const char*>{"Customers", "3"}, {"Orders", nullptr}}) {
        f.open("TABLES", f.record(f.doc.tables(), name));
        f.info->showInspector();
        const QStringList keys = f.info->inspectorView()->keys();
        if (count) {
            // Skips "Kind" and "Label"; what remains is the gap and the count in a group of its
            // own.
            ASSERT_EQ(keys.mid(2), (QStringList{"", "Row Count"}));
            EXPECT_EQ(texts(*f.info->inspectorView()).last(), count);
        } else {
            EXPECT_EQ(keys, (QStringList{"Kind", "Label"}));
        }
    }
    f.doc.setDatabase(nullptr);
}

TEST(KTInspectorView, AnEmptyNameKeepsThePreviousTitle)
{
    PopoverFixture f;
    f.open("SCRIPTS", f.record(f.doc.scripts(), "Remind"));
    f.info->showInspector();
    // This record is not in the document's list; the inspector page is the same object as before,
    // so it still has "Remind" to keep.
    f.open("SCRIPTS", KTDict{{"Name", ""}});
    f.info->showInspector();
    EXPECT_EQ(f.info->inspectorView()->title(), "Remind");
}

TEST(KTInspectorView, LabelNamesMatchAnyCaseAndEverythingElseIsClear)
{
    // Indices count the coloured boxes from the left, with red as 0 and gray as 6. The clear
    // label, an unknown name and a missing value all give -1.
    const struct {
        QVariant label;
        int index;
    } cases[] = {{"red", 0}, {"Blue", 4}, {"GRAY", 6}, {"clear", -1}, {"pink", -1}, {QVariant(), -1}};
    for (const auto& c : cases)
        EXPECT_EQ(KTInspectorView::labelIndex(c.label), c.index) << c.label.toString().toStdString();
}

// Opens the inspector on the "Customer card" form, with label and notes already stored. KTDict
// copies share their contents, so form shows what the page writes even though record() returned it
// by value.
struct InspectorPage : PopoverFixture {
    KTInspectorView* page;
    KTDict form;
    KTInspectorLabelPickerCell* picker = nullptr;
    explicit InspectorPage(const QString& label = "Blue", const QString& notes = "Ask Ann first")
    {
        form = record(doc.forms(), "Customer card");
        // An empty label leaves the key out altogether instead of storing an empty string.
        if (!label.isEmpty())
            form.set("Meta: Label", label);
        form.set("Meta: Notes", notes);
        open("FORMS", form);
        info->showInspector();
        page = info->inspectorView();
        // The notes are hidden while the page is too narrow; 297 is a width at which they show.
        page->resize(297, qRound(page->idealHeight()));
        page->grab();  // lays the cells out
        // Gap entries are null, for which the cast simply gives null. The picker found belongs to
        // the page.
        for (const auto& cell : page->cells())
            if (auto* p = dynamic_cast<KTInspectorLabelPickerCell*>(cell.get()))
                picker = p;
    }
    // Centre of a label box in page coordinates: boxes are 18 apart and the first is centred at
    // 26, so index 2 gives 26 + 36 = 62. Any negative index means the clear box, at 8. Needs the
    // picker's rectangle from the layout.
    QPointF box(int index) const
    {
        const QRectF r = picker->lastRect();
        return QPointF(r.x() + (index < 0 ? 8 : 26 + 18 * index), r.center().y());
    }
};

TEST(KTInspectorView, FillingTheNotesWritesNothingAndTypingWritesEveryChange)
{
    InspectorPage f;
    EXPECT_EQ(f.page->textView()->toPlainText(), "Ask Ann first");
    // Must be checked before typing: it shows that putting the stored text into the view is not
    // taken for an edit.
    EXPECT_FALSE(f.doc.isDocumentEdited());
    f.page->textView()->moveCursor(QTextCursor::End);
    f.page->textView()->insertPlainText("!");
    EXPECT_EQ(f.form.string("Meta: Notes"), "Ask Ann first!");
    EXPECT_TRUE(f.doc.isDocumentEdited());
    f.page->textView()->clear();
    // Clearing the text keeps the key and stores an empty string.
    EXPECT_TRUE(f.form.contains("Meta: Notes"));
    EXPECT_EQ(f.form.string("Meta: Notes"), "");
}

// The object deleted while its page shows (another window's delete, a script's): notes typed and
// a label picked then reach no record, and the popover goes.
TEST(KTInspectorView, AnObjectDeletedWhileItsPageShowsTakesNothingFurther)
{
    InspectorPage f;
    ASSERT_TRUE(f.shown());
    KTList forms = f.doc.forms();
    // The list is a copy that shares the document's contents, so the record leaves the document
    // itself, while f.form keeps it readable for the checks below.
    ASSERT_TRUE(forms.removeIdentical(f.form));
    f.page->textView()->moveCursor(QTextCursor::End);
    f.page->textView()->insertPlainText("!");
    f.page->selectedLabel(2);
    EXPECT_EQ(f.form.string("Meta: Notes"), "Ask Ann first");
    EXPECT_EQ(f.form.string("Meta: Label"), "Blue");
    EXPECT_FALSE(f.doc.isDocumentEdited());
    EXPECT_FALSE(f.shown());
}

// Stored notes longer than the page shows (10 MB from a crafted document) are shown cut with a
// word that says so and cannot be edited there; the record keeps them whole. Notes up to the
// bound show whole and stay editable.
TEST(KTInspectorView, NotesBeyondTheBoundAreShownCutAndNeverWrittenBack)
{
    constexpr int bound = KTInspectorNotesTextView::maxShownCharacters;
    const QString line = QStringLiteral("Ask Ann first about the order. ");
    // Repeats the line once more than the division gives, then trims: 100 / 31 + 1 = 4 lines, 124
    // characters, cut to 100.
    auto notesOf = [&line](qsizetype size) {
        QString text = line.repeated(size / line.size() + 1);
        text.truncate(size);
        return text;
    };
    // The emoji takes two UTF-16 units, at bound - 1 and bound. Cutting at the bound would split
    // the pair, so one unit fewer is shown.
    QString surrogateAtCut = notesOf(bound + 10);
    surrogateAtCut.replace(bound - 1, 2, QString::fromUtf16(u"\U0001F600"));
    const QString isolates = QStringLiteral("\u2067\u2066").repeated(5000);
    const struct {
        const char* label;
        QString notes;
        bool cut;
        qsizetype shown;  // characters of the notes shown before the word
    } cases[] = {
        {"at the bound", notesOf(bound), false, bound},
        {"one past", notesOf(bound + 1), true, bound},
        {"10 MB", notesOf(10 * 1024 * 1024), true, bound},
        {"a pair at the cut", surrogateAtCut, true, bound - 1},
        // Short notes that cost much to lay out: cut where a view lays them out at once.
        {"alternating isolates", isolates, true, KTTextLines::startWithin(isolates, bound, true)},
    };
    for (const auto& c : cases) {
        InspectorPage f(QStringLiteral("Blue"), c.notes);
        KTInspectorNotesTextView* view = f.page->textView();
        const QString shown = view->toPlainText();
        EXPECT_EQ(view->notesCut(), c.cut) << c.label;
        EXPECT_EQ(view->isReadOnly(), c.cut) << c.label;
        EXPECT_TRUE(shown.startsWith(c.notes.left(c.shown))) << c.label;
        if (!c.cut) {
            EXPECT_EQ(shown, c.notes) << c.label;
            continue;
        }
        // The first character after the cut must not be the second half of a pair.
        EXPECT_FALSE(shown.at(c.shown).isLowSurrogate()) << c.label;
        EXPECT_TRUE(shown.endsWith(QStringLiteral("The notes go on: %L1 characters in all, of which the first %L2 are shown. "
                                                  "They cannot be edited here.")
                                       .arg(c.notes.size())
                                       .arg(c.shown)))
            << c.label;
        // Keys typed and text put in change nothing stored.
        for (const QChar c : QStringLiteral("more")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(view, &press);
        }
        view->moveCursor(QTextCursor::End);
        // A Qt text edit accepts this call even when read-only, so the view's text does change and
        // the record stays whole only because the page does not store it.
        view->insertPlainText(QStringLiteral("!"));
        EXPECT_EQ(f.form.string("Meta: Notes"), c.notes) << c.label;
        EXPECT_FALSE(f.doc.isDocumentEdited()) << c.label;
    }
}

TEST(KTInspectorView, LabelWriterStoresNamesClearOrNothing)
{
    InspectorPage f;
    EXPECT_EQ(f.picker->selectedIndex(), 4);
    // The cases run on one record. Index 7 is one past gray and leaves no label value, although
    // "clear" was stored just before.
    const struct {
        int index;
        QVariant stored;
    } cases[] = {{0, "red"}, {6, "gray"}, {-1, "clear"}, {7, QVariant()}};
    for (const auto& c : cases) {
        f.page->selectedLabel(c.index);
        EXPECT_EQ(f.form.value("Meta: Label"), c.stored) << c.index;
    }
    EXPECT_TRUE(f.doc.isDocumentEdited());
}

TEST(KTInspectorView, PickerChoosesTheBoxUnderThePointerAsItIsDragged)
{
    InspectorPage f("");
    ASSERT_NE(f.picker, nullptr);
    EXPECT_EQ(f.picker->selectedIndex(), -1);
    const QRectF r = f.picker->lastRect();
    // Offsets from the picker's left edge. Box i spans 21 + 18 * i up to, but not including, the
    // next box's start: 38.9 is still box 0, 39 is box 1, and 129 = 21 + 18 * 6 starts box 6,
    // which reaches to the right end.
    const struct {
        double dx;
        int index;
    } hits[] = {{0, -1}, {16.9, -1}, {21, 0}, {38.9, 0}, {39, 1}, {128.9, 5}, {129, 6}, {r.width() - 1, 6}};
    const double y = r.center().y();
    for (const auto& h : hits) {
        f.picker->mouseDown(QPointF(r.x() + h.dx, y), QRectF(), f.page);
        f.picker->mouseUp(QPointF(r.x() + h.dx, y), QRectF(), f.page, f.page);
        EXPECT_EQ(f.picker->selectedIndex(), h.index) << h.dx;
        EXPECT_EQ(KTInspectorView::labelIndex(f.form.value("Meta: Label")), h.index) << h.dx;
    }
    // The gap between the clear box and red changes nothing; a point off the row is ignored.
    f.picker->mouseDown(QPointF(r.x() + 19, y), QRectF(), f.page);
    // Offset 30 would choose box 0 if the point were on the row; being 20 below it, the selection
    // stays at the 6 left by the last hit.
    f.picker->mouseDragged(QPointF(r.x() + 30, r.bottom() + 20), QRectF(), f.page);
    EXPECT_EQ(f.picker->selectedIndex(), 6);

    // A drag across the boxes through the page writes each box at once.
    QStringList seen;
    // Unlike the direct calls above, these events pass through the page, which has to route them
    // to the picker. The stored label is noted after each event, so the release repeats "yellow".
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, f.page->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.page, &e);
        seen << f.form.string("Meta: Label");
    };
    send(QEvent::MouseButtonPress, f.box(0));
    send(QEvent::MouseMove, f.box(1));
    send(QEvent::MouseMove, f.box(2));
    send(QEvent::MouseButtonRelease, f.box(2));
    EXPECT_EQ(seen, (QStringList{"red", "orange", "yellow", "yellow"}));
}

TEST(KTInspectorView, NotesStayHiddenUntilThePopoverHasGrownToItsWidth)
{
    InspectorPage f;
    f.page->resize(200, 300);
    // isHidden() reports the view's own hidden state, whether or not its window is on screen. The
    // height stays at 300, so only the width differs between the two checks.
    EXPECT_TRUE(f.page->textView()->isHidden());
    f.page->resize(297, 300);
    EXPECT_FALSE(f.page->textView()->isHidden());
}

TEST(KTInspectorNotesTextView, RulingFadesFromTopToBottom)
{
    // The last argument is the weight of the first value: 1 gives the first, 0 the second.
    EXPECT_DOUBLE_EQ(KTInspectorInterpolate(0.8, 0.68, 1), 0.8);
    EXPECT_DOUBLE_EQ(KTInspectorInterpolate(0.8, 0.68, 0), 0.68);
    QImage paper(60, 118, QImage::Format_ARGB32);
    paper.fill(Qt::black);
    QPainter p(&paper);
    KTInspectorNotesTextView::drawViewBackgroundInRect(p, QRectF(0, 0, 60, 118));
    // Ends painting before the image's pixels are read.
    p.end();
    // Lines 17 points apart, the first the lightest.
    EXPECT_EQ(paper.pixelColor(40, 17).rgb(), QColor::fromRgbF(0.8, 0.8, 0.81).rgb());
    EXPECT_LT(paper.pixelColor(40, 17 * 6).redF(), paper.pixelColor(40, 17).redF());
    EXPECT_NE(paper.pixelColor(40, 16), paper.pixelColor(40, 17));
}

}  // namespace
