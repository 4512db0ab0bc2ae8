// A value of twenty megabytes in one cell, as an import or a script may leave it: every view that
// shows the record draws what of it shows, at once and at every repaint (the grid and its column
// measure, the form's field and record bar, the quick search that finds it), the editors show its
// start read-only and write nothing back, and the value is kept whole through Save.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "forms/controls/FDTextField.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FEControl.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "platform/KTToolbar.h"
#include "queries/DVSearchMenuView.h"
#include "records/DVTableDataTableView.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "shell/datapanel/DVDataPanel.h"
#include "toolkit/controls/KTShownText.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

namespace {

class JourneyLongText : public Journey {
protected:
    // Words on one line, `megabytes` of them, a word found nowhere else at their end.
    static QString hugeText(const QString& first, int megabytes = 20)
    {
        QString text = first;
        text.reserve(qsizetype(megabytes) << 20);
        while (text.size() < (qsizetype(megabytes) << 20))
            text += QStringLiteral(" lorem ipsum dolor sit amet");
        return text + QStringLiteral(" needle");
    }

    static QString stored(KTDatabase* db, const QString& sql)
    {
        const DBCursorRef cursor = db->executeQuery(sql);
        return cursor && cursor->rowCount() > 0 ? cursor->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
    }

    // Whether the part of the widget, drawn now, holds text: the shades of its letters' edges
    // besides the background and lines.
    static bool drawsText(QWidget* widget, const QRect& part)
    {
        const QImage drawn = widget->grab(part).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                colours.insert(drawn.pixel(x, y));
        return colours.size() > 4;
    }

    static int columnNamed(QAbstractItemModel* model, const QString& name)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == name)
                return c;
        return -1;
    }

    // The grid of the table tab shown, its rows and column widths in.
    DVTableDataTableView* shownGrid(MyDocument* doc, int rows)
    {
        auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
        DVTableEditView* view = container ? container->activeEditor() : nullptr;
        if (!view)
            return nullptr;
        DVTableDataTableView* grid = view->tableView();
        grid->viewport()->grab();  // the first drawing asks for cells: the widths are measured then
        EXPECT_TRUE(settleUntil([&] { return grid->model()->rowCount() == rows && !view->needsRedisplay(); }));
        return grid;
    }
};

}  // namespace

TEST_F(JourneyLongText, ATwentyMegabyteValueShowsAtOnceInTheGridItsEditorsTheFormAndTheSearch)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    KTDatabase* db = doc->database();
    const QString huge = hugeText(QStringLiteral("Ada"));
    const QString length = QString::number(huge.size());
    db->executeQuery(QStringLiteral("UPDATE Contacts SET Name = ? WHERE id = 1"), {huge});
    ASSERT_EQ(stored(db, QStringLiteral("SELECT length(Name) FROM Contacts WHERE id = 1")), length);

    // The grid: the column is measured no wider than a column takes from its values, and the
    // cell draws its start, also scrolled to the column's far end and drawn again.
    openFromSourceList(doc, QStringLiteral("Contacts"));
    DVTableDataTableView* grid = shownGrid(doc, 4);
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    const int name = columnNamed(model, QStringLiteral("Name"));
    ASSERT_GE(name, 0);
    EXPECT_LE(grid->columnWidth(name), int(DVTableEditView::kWidestText) + 8);
    EXPECT_TRUE(drawsText(grid->viewport(), grid->visualRect(model->index(0, name))));
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    settle();
    grid->viewport()->grab();
    grid->horizontalScrollBar()->setValue(0);
    settle();
    EXPECT_TRUE(drawsText(grid->viewport(), grid->visualRect(model->index(0, name))));

    // The person has the Data window open: it follows the cell clicked, and like the cell's own
    // editor shows the start of the text, read-only; nothing typed or confirmed changes it.
    KTToolbarItem* data = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);
    data->sendAction();
    settle();
    DVDataPanel* panel = DVDataPanel::lazySharedManager();
    ASSERT_TRUE(panel && panel->panel()->isVisible());
    const QRect cell = grid->visualRect(model->index(0, name));
    QApplication::setActiveWindow(grid->window());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the cell's editor has the keys";
    EXPECT_TRUE(grid->isAncestorOf(editor));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(editor->text(), KTShownText::editorPreview(huge));
    auto* text = panel->panel()->findChild<QPlainTextEdit*>(QStringLiteral("textCtrl"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(panel->currentPaneName(), QStringLiteral("Text"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), KTShownText::editorPreview(huge));
    QTest::keyClicks(editor, QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    panel->complete();
    settle();
    EXPECT_EQ(stored(db, QStringLiteral("SELECT length(Name) FROM Contacts WHERE id = 1")), length);
    // The next contact's name is held whole and edited as ever.
    const QRect next = grid->visualRect(model->index(1, name));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, next.center());
    settle();
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Alan Turing"));
    data->sendAction();  // the Data window closes
    settle();

    // The form: the record bar draws the name's start, the Name field shows it read-only and
    // holds the name whole; the next record's name is editable again.
    openFromSourceList(doc, QStringLiteral("Contact Card"));
    auto* cards = qobject_cast<DVFormDataContainer*>(selectedController(doc));
    ASSERT_NE(cards, nullptr);
    DVFormDataController* form = cards->activeEditor();
    ASSERT_NE(form, nullptr);
    FESourceList* bar = form->recordBar();
    ASSERT_TRUE(settleUntil([&] { return bar->count() == 4; }));
    EXPECT_EQ(bar->displayTextAt(0), huge);
    EXPECT_TRUE(drawsText(bar->viewport(), bar->visualRect(bar->model()->index(0, 0))));
    FDTextField* nameField = nullptr;
    for (FEControl* control : form->feview()->controls())
        if (control->info().valuePath() == QLatin1String("Name"))
            nameField = dynamic_cast<FDTextField*>(control->NSControl());
    ASSERT_NE(nameField, nullptr);
    form->feview()->grab();
    EXPECT_EQ(form->shownRecord(), QStringLiteral("1"));
    EXPECT_TRUE(nameField->isReadOnly());
    EXPECT_TRUE(nameField->isEditable()) << "the form's design is not changed";
    EXPECT_EQ(nameField->text(), KTShownText::editorPreview(huge));
    EXPECT_EQ(nameField->stringValue(), huge);
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, Qt::NoModifier, bar->visualRect(bar->model()->index(1, 0)).center());
    settle();
    EXPECT_EQ(form->shownRecord(), QStringLiteral("2"));
    EXPECT_FALSE(nameField->isReadOnly());
    EXPECT_EQ(nameField->text(), QStringLiteral("Alan Turing"));

    // The quick search finds the word at the text's end and lists the table; chosen, it shows
    // the table's grid.
    QLineEdit* field = quickSearchField(doc);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("needle"));
    DVSearchMenuView* results = nullptr;
    std::optional<DVSearchMenuView::Row> hit;
    ASSERT_TRUE(settleUntil([&] {
        results = shownSearchResults();
        if (!results || results->dataSearchPending())
            return false;
        for (const DVSearchMenuView::Row& row : results->rows())
            if (row.kind == QLatin1String("Tables") && row.name == QLatin1String("Contacts"))
                hit = row;
        return hit.has_value();
    }));
    results->grab();
    const QPoint at(200, int(hit->top + DVSearchMenuView::heightOfItems / 2));
    QTest::mouseMove(results, at);
    QTest::mousePress(results, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(results, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::TableEdit; }));
    grid = shownGrid(doc, 4);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(drawsText(grid->viewport(), grid->visualRect(grid->model()->index(0, name))));

    // Kept whole.
    doc->updateChangeCount(KTDocumentBase::ChangeDone);
    choose(QStringLiteral("Save"));
    EXPECT_FALSE(doc->isDocumentEdited()) << shownAlertText().toStdString();
    EXPECT_EQ(committedAnswer(path(QStringLiteral("Sample.kelto/MainDatabase")),
                              QStringLiteral("SELECT length(Name) FROM Contacts WHERE id = 1")),
              length);
}

// File ▸ Import… of a file whose one field holds megabytes: the table is imported whole, and its
// grid opens and draws at once. (Two megabytes: drawn whole, as before, they took seconds; the
// sheet and the import read the file for their own part, which the value's length lengthens.)
TEST_F(JourneyLongText, AnImportedLongFieldOpensInTheGridAtOnce)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString huge = hugeText(QStringLiteral("Imported"), 2);
    QFile file(path(QStringLiteral("Notes.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Title,Body\nshort,one line\nhuge," + huge.toUtf8() + "\nlast,the end\n");
    file.close();

    choose(QStringLiteral("Import…"));
    QFileDialog* openPanel = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        return (openPanel = doc->window()->findChild<QFileDialog*>(QStringLiteral("ImportOpenPanel"))) != nullptr;
    }));
    auto* fileName = openPanel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(fileName, nullptr);
    QTest::keyClicks(fileName, file.fileName());
    QTest::keyClick(fileName, Qt::Key_Return);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        return (sheet = doc->window()->findChild<QDialog*>(QStringLiteral("Import"))) && sheet->isVisible();
    }));
    auto* import = sheet->findChild<QPushButton*>(QStringLiteral("import"));
    ASSERT_TRUE(settleUntil([&] { return import->isEnabled(); }));
    sheet->grab();
    const QPointer<QDialog> stays = sheet;
    import->click();
    ASSERT_TRUE(settleUntil([&] { return !stays || !stays->isVisible(); })) << shownAlertText().toStdString();
    ASSERT_TRUE(settleUntil([&] { return selectedTabType(doc) == DVTabType::TableEdit; }));

    DVTableDataTableView* grid = shownGrid(doc, 3);
    ASSERT_NE(grid, nullptr);
    const int body = columnNamed(grid->model(), QStringLiteral("Body"));
    ASSERT_GE(body, 0);
    EXPECT_LE(grid->columnWidth(body), qMax(int(DVTableEditView::kWidestText) + 8, grid->viewport()->width()))
        << "wider than its values may make it, or than the grid it fills";
    EXPECT_TRUE(drawsText(grid->viewport(), grid->visualRect(grid->model()->index(1, body))));
    grid->window()->grab();
    EXPECT_EQ(stored(doc->database(), QStringLiteral("SELECT length(Body) FROM Notes WHERE Title = 'huge'")),
              QString::number(huge.size()));
}

// A value of 234 characters in one column leaves every other column of the grid in sight: the
// column takes a bounded width from its values and its cell shows the value's start.
TEST_F(JourneyLongText, ALongValueLeavesTheOtherColumnsInSight)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QString value = QStringLiteral("Repaired the rear derailleur, ").repeated(8).left(234);
    ASSERT_EQ(value.size(), 234);
    doc->database()->executeQuery(QStringLiteral("UPDATE Contacts SET Email = ? WHERE id = 2"), {value});

    openFromSourceList(doc, QStringLiteral("Contacts"));
    DVTableDataTableView* grid = shownGrid(doc, 4);
    ASSERT_NE(grid, nullptr);
    QAbstractItemModel* model = grid->model();
    const int email = columnNamed(model, QStringLiteral("Email"));
    ASSERT_GE(email, 0);
    EXPECT_LE(grid->columnWidth(email), int(DVTableEditView::kWidestText) + 8);
    const int last = grid->horizontalHeader()->logicalIndex(model->columnCount() - 1);
    // The last column (a Yes/No box, 21 wide) shows whole.
    EXPECT_LE(grid->columnViewportPosition(last) + 21, grid->viewport()->width()) << "the last column is off the screen";
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(drawsText(grid->viewport(), grid->visualRect(model->index(1, email))));
}
