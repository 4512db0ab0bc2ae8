// The data panel: the pane per field type, the write rules (writes only while the panel is the
// active window, forced by a well's drop, never for an empty date or the not-applicable pane),
// stored-cell targets read and written through the validated write, and a refusal.

#include "core/data/DBCursor.h"
#include "core/data/DBRow.h"
#include "core/data/RNFileWrapper.h"
#include "core/tests/KTFullDisk.h"
#include "platform/KTEnvironment.h"
#include "platform/KTTargetAction.h"
#include "records/DVTableEditView.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/wells/RNAttachmentWell.h"
#include "toolkit/controls/RNArrayTableViewScrollView.h"
#include "toolkit/controls/RNFilePathWell.h"
#include "toolkit/controls/RNImageWell.h"
#include "toolkit/controls/RNMovieViewWell.h"
#include "RecordsTestSupport.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

class FormView : public QObject {
    Q_OBJECT
public:
    int reloads = 0;
    Q_INVOKABLE void reloadData()
    {
        ++reloads;
        DVDataPanel::sharedManager()->reloadData();
    }
};

struct Panel {
    Panel()
    {
        doc.addTable("Items", {"Name:Text", "When:Date", "Qty:Number", "Photo:Image", "Sound:Audio", "Tags:List",
                               "Path:File Path", "File:Attachment", "Code:Text"},
                     {{}, {}, {}, {}, {}, {}, {}, {}, {{"Unique", true}}});
        doc.addRows("Items", {"Name", "Qty", "Code"}, {{"old", "5", "A"}, {"two", "6", "B"}});
        view = std::make_unique<DVTableEditView>("Items", doc.db.get(), nullptr);
        view->refresh();
        view->view()->resize(600, 200);
        view->view()->show();
        DVDataPanel::resetSharedManagerForTesting();
        panel = DVDataPanel::sharedManager();
        panel->panel()->show();
        QApplication::processEvents();
        panel->windowDidResignKey();  // a known start: writes suspended
    }
    ~Panel() { DVDataPanel::resetSharedManagerForTesting(); }
    void point(const QString& column, int row = 0) { panel->startEditingForDatasource(view.get(), column, row); }
    QVariant stored(const QString& column, int row = 0) { return view->objectValue(column, row, false); }

    RecordsDocument doc;
    std::unique_ptr<DVTableEditView> view;
    DVDataPanel* panel = nullptr;
};

QImage solid(QColor colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(DataPanel, PanePerFieldType)
{
    Panel p;
    struct Case {
        const char* column;
        const char* pane;
    } cases[] = {{"Name", "Text"}, {"When", "Date"},        {"Photo", "Image"},           {"Sound", "Video"},
                 {"Tags", "List"}, {"Path", "File Path"}, {"File", "Attachment"}, {"Qty", "NA"}, {"id", "NA"}};
    for (const Case& c : cases) {
        p.point(c.column);
        EXPECT_EQ(p.panel->currentPaneName(), c.pane) << c.column;
    }
    p.point("Name", -1);
    EXPECT_EQ(p.panel->currentPaneName(), "NA");
    // Views that only find the panel's window reach the panel through it.
    p.point("Name");
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "DVDataPanel")
            window = w;
    ASSERT_EQ(window, p.panel->panel());
    EXPECT_TRUE(KTTargetAction::send(window, "documentDidBecomeInvalid"));
    EXPECT_EQ(p.panel->currentPaneName(), "NA");
    // Hidden, the panel keeps what it showed.
    p.point("Name");
    p.panel->panel()->hide();
    p.point("When");
    EXPECT_EQ(p.panel->column(), "Name");
    EXPECT_EQ(p.panel->currentPaneName(), "Text");
}

// Pointed at a cell while hidden, the panel shows that cell when it shows, found by its record
// wherever the rows put it meanwhile, and writes there; a cell whose view went out of sight
// meanwhile is not shown, and nothing is written.
TEST(DataPanel, ShownItShowsTheCellAskedForWhileHidden)
{
    Panel p;
    p.point("Code", 0);
    p.panel->panel()->hide();
    p.point("Name", 1);
    EXPECT_EQ(p.panel->column(), "Code") << "hidden, it keeps what it showed";
    p.view->d1(DVTableEditView::DeleteAnswer, 1);  // the record of row 2 moves up to row 1
    ASSERT_EQ(p.view->rowidAt(0), 2);
    QApplication::setActiveWindow(p.view->view());
    p.panel->makeKeyAndOrderFront();
    EXPECT_EQ(p.panel->currentPaneName(), "Text");
    EXPECT_EQ(p.panel->column(), "Name");
    EXPECT_EQ(p.panel->recordId(), 2);
    EXPECT_EQ(p.panel->textCtrl()->toPlainText(), "two");
    p.panel->windowDidBecomeKey();
    p.panel->textCtrl()->setPlainText("two!");
    p.panel->windowDidResignKey();
    EXPECT_EQ(p.stored("Name", 0).toString(), "two!");

    p.panel->panel()->hide();
    p.point("Code", 0);
    p.view->view()->hide();
    QApplication::setActiveWindow(nullptr);
    p.panel->makeKeyAndOrderFront();
    EXPECT_EQ(p.panel->currentPaneName(), "NA");
    EXPECT_TRUE(p.panel->column().isEmpty());
    p.panel->windowDidBecomeKey();
    p.panel->windowDidResignKey();
    EXPECT_EQ(p.stored("Code", 0).toString(), "B");
}

// Shown from wherever it was, the panel lies on the screen whole, its title bar included.
TEST(DataPanel, ShowsWhollyOnTheScreen)
{
    KTEnvironment::setScreenRectOverride([] { return QRect(0, 0, 1440, 900); });
    DVDataPanel* panel = DVDataPanel::sharedManager();
    panel->panel()->hide();
    panel->makeKeyAndOrderFront();
    panel->panel()->hide();
    panel->panel()->move(1300, 800);
    panel->makeKeyAndOrderFront();
    const QRect shown = panel->panel()->geometry();
    EXPECT_LE(shown.bottom(), 899);
    EXPECT_LE(shown.right(), 1439);
    EXPECT_GE(shown.top(), KTEnvironment::titleBarAllowance);
    panel->panel()->hide();
    KTEnvironment::setScreenRectOverride({});
}

TEST(DataPanel, WriteRules)
{
    const QDateTime someDay(QDate(2021, 3, 4), QTime(10, 0));
    struct Case {
        const char* name;
        const char* column;
        QVariant before;
        std::function<void(DVDataPanel*)> edit;
        bool key;        // whether the panel is the active window while editing
        bool leave;      // left by resigning key (else: the grid's complete)
        QVariant after;  // stored afterwards
    } cases[] = {
        {"typed text, panel left", "Name", "old", [](DVDataPanel* d) { d->textCtrl()->setPlainText("new"); }, true, true, "new"},
        {"typed text, panel not key", "Name", "old", [](DVDataPanel* d) { d->textCtrl()->setPlainText("new"); }, false, false, "old"},
        {"typed text, grid completes while key", "Name", "old", [](DVDataPanel* d) { d->textCtrl()->setPlainText("new"); }, true, false, "new"},
        {"empty date, panel left", "When", QVariant(), [](DVDataPanel*) {}, true, true, QVariant()},
        {"empty date, Today", "When", QVariant(), [](DVDataPanel* d) { d->todayCtrl()->click(); }, true, true, "today"},
        {"date picked in the calendar", "When", QVariant(), [](DVDataPanel* d) {
             d->calDateCtrl()->setSelectedDate(QDate(2022, 5, 6));
             d->calDateControl();
         }, true, true, QDateTime(QDate(2022, 5, 6), QTime(0, 0))},
        {"unchanged date, panel left", "When", someDay, [](DVDataPanel*) {}, true, true, someDay},
        {"number: not applicable", "Qty", 5.0, [](DVDataPanel*) {}, true, true, 5.0},
        {"list edited", "Tags", QStringList{"a", "b"}, [](DVDataPanel* d) {
             d->listCtrl()->setObjectValue(KTList::fromStrings({"x"}));
         }, true, true, QStringList{"x"}},
    };
    Panel p;
    for (const Case& c : cases) {
        p.panel->windowDidResignKey();
        p.point(c.column, -1);
        p.view->setObjectValue(c.before.isValid() ? c.before : QVariant(""), c.column, 0);
        p.point(c.column);
        if (c.key)
            p.panel->windowDidBecomeKey();
        c.edit(p.panel);
        if (c.leave)
            p.panel->windowDidResignKey();
        else
            p.panel->complete();
        const QVariant stored = p.stored(c.column);
        if (c.after == QVariant("today"))
            EXPECT_LT(qAbs(stored.toDateTime().secsTo(QDateTime::currentDateTime())), 5) << c.name;
        else if (!c.after.isValid())
            EXPECT_FALSE(stored.isValid()) << c.name;
        else
            EXPECT_EQ(stored, c.after) << c.name;
    }
}

TEST(DataPanel, ADateTypedOverNoDateIsTheDateTyped)
{
    Panel p;
    p.view->setObjectValue(QVariant(), "When", 0);
    p.point("When");
    p.panel->windowDidBecomeKey();
    auto* field = p.panel->panel()->findChild<QDateTimeEdit*>("mainDateControl");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->text(), "No Date");
    field->setFocus();
    auto key = [field](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
    };
    for (const QChar c : QStringLiteral("1990-05-01 13:45:00"))
        key(c.isDigit() ? Qt::Key_0 + c.digitValue() : c == '-' ? Qt::Key_Minus : c == ':' ? Qt::Key_Colon : Qt::Key_Space, c);
    key(Qt::Key_Return, "\r");
    p.panel->windowDidResignKey();
    EXPECT_EQ(p.stored("When"), QDateTime(QDate(1990, 5, 1), QTime(13, 45))) << field->text().toStdString();
}

// A grid that does not show (its tab in the back) points the Data window at nothing: its rows
// read again, its cursor moved or cleared, the Data window keeps the cell the person chose and
// what is typed into it.
TEST(DataPanel, AGridInATabInTheBackLeavesItsCellAlone)
{
    Panel p;
    p.point("Name", 0);
    p.panel->windowDidBecomeKey();
    p.panel->textCtrl()->setPlainText("typed");
    DVTableEditView back("Items", p.doc.db.get(), nullptr);
    back.refresh();
    ASSERT_FALSE(back.view()->isVisible());
    p.panel->startEditingForDatasource(&back, "Code", 1);
    p.panel->startEditingForDatasource(&back, QString(), -1);
    EXPECT_EQ(p.panel->datasource(), p.view.get());
    EXPECT_EQ(p.panel->column(), "Name");
    EXPECT_EQ(p.panel->textCtrl()->toPlainText(), "typed");
    EXPECT_EQ(p.stored("Code", 1).toString(), "B");
    p.point("Name", 1);
    EXPECT_EQ(p.stored("Name", 0).toString(), "typed");
}

TEST(DataPanel, LeavingForAnotherCellWritesIntoTheCellShown)
{
    Panel p;
    p.point("Name", 0);
    p.panel->windowDidBecomeKey();
    p.panel->textCtrl()->setPlainText("typed");
    p.point("Name", 1);
    EXPECT_EQ(p.stored("Name", 0).toString(), "typed");
    EXPECT_EQ(p.stored("Name", 1).toString(), "two");
    EXPECT_EQ(p.panel->textCtrl()->toPlainText(), "two");
}

TEST(DataPanel, WellDropsWriteAtOnceAndFailedDropsKeepTheValue)
{
    Panel p;
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(solid(Qt::red));
    const QString png = write("red.png", pngBytes), text = write("words.txt", "words");

    p.point("Photo");
    ASSERT_TRUE(p.panel->writesSuspended());
    auto drop = [](RNFileWell* well, const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        if (!well->performDragOperation(&data))
            return false;
        well->concludeDragOperation();
        return true;
    };
    ASSERT_TRUE(drop(p.panel->imageCtrl(), png));
    EXPECT_EQ(p.stored("Photo").value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(p.panel->writesSuspended());
    EXPECT_FALSE(drop(p.panel->imageCtrl(), text));
    EXPECT_EQ(p.stored("Photo").value<QImage>().pixelColor(0, 0), QColor(Qt::red));

    p.point("File");
    ASSERT_TRUE(drop(p.panel->attachmentCtrl(), text));
    EXPECT_EQ(p.stored("File").value<RNFileWrapper>().data(), "words");
    p.point("Path");
    ASSERT_TRUE(drop(p.panel->filepathCtrl(), text));
    EXPECT_EQ(p.stored("Path").toString(), text);
}

TEST(DataPanel, StoredCellTargetAndRefusal)
{
    Panel p;
    FormView form;
    const QString id = QString::number(p.view->rowidAt(1));
    p.panel->startEditingForTable("Items", "Code", id, p.doc.db.get(), &form);
    EXPECT_EQ(p.panel->textCtrl()->toPlainText(), "B");
    p.panel->windowDidBecomeKey();
    p.panel->textCtrl()->setPlainText("C");
    p.panel->complete();
    EXPECT_EQ(p.panel->textCtrl()->toPlainText(), "C");
    EXPECT_EQ(form.reloads, 1);

    // "A" is taken: the database's alert, and the stored value back in the panel.
    p.panel->textCtrl()->setPlainText("A");
    p.panel->complete();
    QMessageBox* alert = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            alert = box;
    ASSERT_TRUE(alert);
    alert->close();
    EXPECT_EQ(p.panel->textCtrl()->toPlainText(), "C");

    // A column the table lacks gives no value and the not-applicable pane; forgetting the
    // document commits nothing.
    p.panel->startEditingForTable("Items", "Nope", id, p.doc.db.get(), &form);
    EXPECT_EQ(p.panel->currentPaneName(), "NA");
    p.panel->startEditingForTable("Items", "Name", id, p.doc.db.get(), &form);
    p.panel->textCtrl()->setPlainText("not written");
    p.panel->documentDidBecomeInvalid();
    EXPECT_EQ(p.panel->currentPaneName(), "NA");
    EXPECT_EQ(p.stored("Name", 1).toString(), "two");
}

// Text that reached the Data window while another window was active (keys that came before its
// activation) waits there. A later write of the same cell by another editor (a form's field, the
// grid's cell) is the one that stays, and the Data window shows it, through either door; text
// typed while the Data window is the active window is the person's latest, written as they leave.
TEST(DataPanel, TextWaitingInTheDataWindowGivesWayToALaterWriteOfItsCell)
{
    Panel p;
    FormView form;
    const QString id = QString::number(p.view->rowidAt(1));
    const auto formsDoor = [&] { p.panel->startEditingForTable("Items", "Name", id, p.doc.db.get(), &form); };
    const auto formWrites = [&] {
        EXPECT_FALSE(p.doc.db->insertNativeValue("later", "Items", "Name", id));
        form.reloadData();
    };
    const auto gridsDoor = [&] { p.point("Name", 1); };
    const auto gridWrites = [&] {
        p.view->setObjectValue("later", "Name", 1);
        p.point("Name", 1);
    };
    const struct {
        const char* door;
        std::function<void()> point;
        std::function<void()> writeLater;  // the other editor's write, and its refresh of the panel
        bool key;                          // the Data window active while the text is typed
        const char* stays;
    } cases[] = {
        {"a form's field", formsDoor, formWrites, false, "later"},
        {"the grid's cell", gridsDoor, gridWrites, false, "later"},
        {"the grid's cell, the Data window active", gridsDoor, gridWrites, true, "typed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door);
        p.panel->windowDidResignKey();
        p.view->setObjectValue("two", "Name", 1);
        c.point();
        if (c.key)
            p.panel->windowDidBecomeKey();
        p.panel->textCtrl()->setPlainText(c.key ? "typed" : "pasted");
        c.writeLater();
        p.panel->windowDidResignKey();
        DBCursorRef stored = p.doc.db->executeQuery("SELECT Name FROM Items WHERE id = ?", {id});
        ASSERT_TRUE(stored && stored->rowCount() == 1);
        EXPECT_EQ(stored->rowAtIndex(0).stringAt(0), QString::fromLatin1(c.stays));
        QApplication::processEvents();  // the Data window's own reading again, posted
        EXPECT_EQ(p.panel->textCtrl()->toPlainText(), QString::fromLatin1(c.stays));
    }
}

// A value that cannot be read (a failing disk) is not shown as an empty value to edit, through
// either door: a form's field (a stored cell) or a grid's picture cell (read when the panel
// points at it). The panel shows no value and says why, as a failed read, and writes nothing;
// read again, the value is there to edit.
TEST(DataPanel, AValueThatCannotBeReadIsNotOfferedAsEmpty)
{
    KTFullDisk disk;
    Panel p;
    FormView form;
    const QString id = QString::number(p.view->rowidAt(1));
    p.view->setObjectValue(solid(Qt::red), "Photo", 1);
    ASSERT_EQ(p.stored("Photo", 1).value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    const struct {
        const char* door;
        std::function<void()> point;
        std::function<bool()> shownAgain;
    } doors[] = {
        {"a form's field", [&] { p.panel->startEditingForTable("Items", "Code", id, p.doc.db.get(), &form); },
         [&] { return p.panel->currentPaneName() == "Text" && p.panel->textCtrl()->toPlainText() == "B"; }},
        {"a grid's picture cell", [&] { p.point("Photo", 1); },
         [&] {
             return p.panel->currentPaneName() == "Image" && !p.panel->imageCtrl()->image().isNull()
                 && p.panel->imageCtrl()->image().pixelColor(0, 0) == QColor(Qt::red);
         }},
    };
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        p.doc.db->executeQuery("PRAGMA shrink_memory");  // nothing of the file left in memory
        disk.setUnreadable(true);
        d.point();
        disk.setUnreadable(false);
        EXPECT_EQ(p.panel->currentPaneName(), "NA");
        auto* said = p.panel->panel()->findChild<QLabel*>("naLabel");
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->text().startsWith("The value could not be read."));
        EXPECT_TRUE(said->text().contains("could not be read: the disk answered with an error")) << said->text().toStdString();
        p.panel->complete();
        const DBCursorRef row = p.doc.db->executeQuery("SELECT Code, length(Photo) > 0 FROM Items WHERE id = ?", {id});
        ASSERT_TRUE(row && row->rowCount() == 1);
        EXPECT_EQ(row->rowAtIndex(0).stringAt(0), "B") << "nothing was written";
        EXPECT_EQ(row->rowAtIndex(0).stringAt(1), "1") << "nothing was written";

        d.point();
        EXPECT_TRUE(d.shownAgain());
    }
}

#include "DataPanelTest.moc"
