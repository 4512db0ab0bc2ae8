#pragma once
// A user's steps through the real program: the application controller with its menus and view
// registrations, the shared document controller, real document windows on copies of the
// sample, tabs opened from the source list and closed with their × button, View buttons
// clicked, File menu items chosen, sheets answered. Between steps the event loop runs, deferred
// deletes included, as it does between a person's clicks.

#include "app/DVMainMenu.h"
#include "app/DVMenu.h"
#include "app/KTDocumentController.h"
#include "core/data/DBDatabase.h"
#include "document/MyDocument.h"
#include "forms/design/DVFormDesignController.h"
#include "panels/DVInspector.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTEnvironment.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "scripting/console/KTConsolePage.h"
#include "scripting/console/KTConsoleSession.h"
#include "scripting/console/KTGlobalScriptConsoleController.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/runner/KTJavascriptRunController.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabItemLayer.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/tabs/TBView.h"
#include "shell/window/DVDocumentWindow.h"
#include "platform/KTToolbarItem.h"
#include "platform/testing/KTTestWait.h"
#include "queries/DVSearchMenuView.h"
#include "shell/window/RNToolbarGroupView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <sqlite3.h>

// Another program writing to a database file: a plain SQLite connection holding the write lock
// until it lets go.
class OutsideWriter {
public:
    explicit OutsideWriter(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        writing_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OutsideWriter()
    {
        letGo();
        sqlite3_close(db_);
    }
    OutsideWriter(const OutsideWriter&) = delete;
    OutsideWriter& operator=(const OutsideWriter&) = delete;
    bool writing() const { return writing_; }
    void letGo()
    {
        if (writing_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        writing_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool writing_ = false;
};

// Failures name texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The texts the editor's console pane shows, session headings and lines.
inline QStringList paneTexts(KTScriptViewController* editor)
{
    QStringList texts;
    KTConsolePage* page = editor->consoleView();
    for (int i = 0; i < page->topLevelItemCount(); ++i) {
        QTreeWidgetItem* session = page->topLevelItem(i);
        for (int j = 0; j < session->childCount(); ++j)
            texts << session->child(j)->text(0);
    }
    return texts;
}

// The lines of the newest of the runs, as the console shows them.
inline QStringList consoleLines(const QList<KTConsoleSessionRef>& runs)
{
    QStringList lines;
    if (!runs.isEmpty())
        for (const KTConsoleMessage& m : runs.last()->messages())
            lines << m.message();
    return lines;
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        KTSettings::standard().setValue(QStringLiteral("DVShowWelcomeScreen"), false);
        DVMenu::initialize();
        static DVMenu* menu = [] {
            auto* m = new DVMenu;
            m->loadMainInterface();
            return m;
        }();
        menu_ = menu;
        quits_ = 0;
        KTDocumentControllerBase::setQuitHandler([this] { ++quits_; });
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override
    {
        steps_.clear();
        // Whatever the test left open goes without questions.
        KTModalAlert::setResponder({});
        for (KTDocumentBase* doc : controller()->documents()) {
            doc->updateChangeCount(KTDocumentBase::ChangeCleared);
            doc->close();
        }
        // So do the application-wide panels and the script console it brought up: one left
        // showing would stand in for the program's windows in the tests after it.
        if (DVDataPanel* panel = DVDataPanel::lazySharedManager(); panel && panel->panel())
            panel->panel()->hide();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->objectName() == QLatin1String("Inspector"))
                DVInspector::sharedInspector()->hide();
            else if (w->objectName() == QLatin1String("GlobalScriptConsole"))
                w->hide();
        }
        settle();
        // So do the alerts it left (one told after its document went) and the Data window: the
        // next test starts without them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->close();
        DVDataPanel::resetSharedManagerForTesting();
        settle();
        // Nor does a window of it stay for the next test to meet (an alert that came after its
        // document closed, the Script Console, the Inspector): each journey starts on a desktop
        // with no window of the program shown, as the program starts.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (qobject_cast<QMessageBox*>(w))
                w->close();
            else
                w->hide();
        }
        settle();
        KTDocumentControllerBase::setQuitHandler({});
        // The settings a journey sets go with it, so the tests after it in the same program meet
        // the defaults.
        for (const char* key : {"Animations", "DVShowWelcomeScreen", "DVAllowSQLEditor"})
            KTSettings::standard().remove(QString::fromLatin1(key));
    }

    static KTDocumentController* controller() { return KTDocumentController::sharedDocumentController(); }

    // Runs the event loop, deferred deletes included, for a moment, as between a person's clicks.
    // What a step needs to have happened, it waits for with settleUntil.
    static void settle(int ms = 30)
    {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (t.elapsed() < ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the event loop, deferred deletes included, until the condition holds; answers it.
    static bool settleUntil(const std::function<bool()>& done)
    {
        return KTTestWait::until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        });
    }

    // A copy of the sample document, opened as File ▸ Open opens it.
    MyDocument* openSample(const QString& name = QStringLiteral("Sample.kelto")) { return open(copyOfSample(name)); }

    // The path of a copy of the sample document (made when there is none yet), not opened.
    QString copyOfSample(const QString& name = QStringLiteral("Sample.kelto"))
    {
        const QString path = dir_.filePath(name);
        if (!QFileInfo::exists(path))
            copyFolder(QStringLiteral(KELTO_SOURCE_DIR "/resources/Sample.kelto"), path);
        return path;
    }

    MyDocument* open(const QString& path)
    {
        QString error;
        auto* doc = qobject_cast<MyDocument*>(controller()->openDocumentWithContentsOfPath(path, true, &error));
        EXPECT_NE(doc, nullptr) << error.toStdString();
        settle(100);
        return doc;
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A copy of the sample document with the objects added to its stored objects of the kind
    // ("Reports", "Scripts"), not opened.
    QString sampleWith(const QString& kind, const QList<KTDict>& added)
    {
        const QString package = copyOfSample();
        std::optional<KTDict> top = objectsOf(package);
        EXPECT_TRUE(top);
        if (!top)
            return package;
        KTList objects = top->value(kind).value<KTList>();
        for (const KTDict& object : added)
            objects.append(object);
        top->set(kind, objects);
        EXPECT_TRUE(writeObjects(package, *top));
        return package;
    }

public:
    // The object archive of a package (its forms, reports, queries...), as another program may
    // have written it, and the archive written back.
    static std::optional<KTDict> objectsOf(const QString& package)
    {
        QFile file(package + QStringLiteral("/Objects"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return KTKeyedArchive::unarchive(file.readAll());
    }
    static bool writeObjects(const QString& package, const KTDict& top)
    {
        KTKeyedArchive::Entries entries;
        for (const QString& key : top.keys())
            entries.append({key, top.value(key)});
        const QByteArray bytes = KTKeyedArchive::archive(entries);
        QFile file(package + QStringLiteral("/Objects"));
        return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

protected:

    // File ▸ Save, File ▸ Close, then the document's file opened again (null when the document
    // did not close).
    MyDocument* saveCloseAndReopen(MyDocument* doc, const QString& name = QStringLiteral("Sample.kelto"))
    {
        choose(QStringLiteral("Save"));
        EXPECT_FALSE(doc->isDocumentEdited());
        choose(QStringLiteral("Close"));
        settle(100);
        EXPECT_TRUE(controller()->documents().isEmpty());
        return controller()->documents().isEmpty() ? open(path(name)) : nullptr;
    }

    // ---- The menus -----------------------------------------------------------------------------
    // File ▸ Export…: the export sheet's list of objects once the sheet shows (null when it
    // does not).
    QComboBox* openExportSheet()
    {
        choose(QStringLiteral("Export\u2026"));
        QComboBox* objects = nullptr;
        settleUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = w->findChild<QComboBox*>(QStringLiteral("miniTable")); found && found->isVisible())
                    objects = found;
            return objects != nullptr;
        });
        return objects;
    }


    QAction* menuItem(const QString& text) const
    {
        std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions()) {
                if (a->menu())
                    if (QAction* inner = find(a->menu()))
                        return inner;
                if (a->text() == text)
                    return a;
            }
            return nullptr;
        };
        for (QMenu* menu : menu_->mainMenu()->menus())
            if (QAction* a = find(menu))
                return a;
        return nullptr;
    }

    bool menuItemEnabled(const QString& text) const
    {
        QAction* item = menuItem(text);
        if (!item)
            return false;
        menu_->mainMenu()->validateItems();
        return item->isEnabled();
    }

    // Chooses a menu item as a person does: only when it stands enabled.
    void choose(const QString& text)
    {
        QAction* item = menuItem(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        menu_->mainMenu()->validateItems();
        ASSERT_TRUE(item->isEnabled()) << text.toStdString() << " stands dimmed";
        item->trigger();
        settle();
    }

    // Presses keys in a widget as a person does: its window is the active one and the widget has
    // the focus, so the keys of the menus act as they do on the desktop.
    static void pressKeys(QWidget* target, const QKeySequence& keys)
    {
        QApplication::setActiveWindow(target->window());
        target->setFocus();
        settle();
        const QKeyCombination combination = keys[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        settle();
    }

    // Opens the pop-up with a click and chooses the item in its list, as by the arrow keys and Return.
    void choosePopUp(QComboBox* popUp, const QString& item)
    {
        const int at = popUp->findText(item);
        ASSERT_GE(at, 0) << item.toStdString() << " is not in the pop-up";
        QTest::mouseClick(popUp, Qt::LeftButton, Qt::NoModifier, popUp->rect().center());
        QAbstractItemView* list = popUp->view();
        ASSERT_TRUE(settleUntil([&] { return list->isVisible(); })) << "the pop-up's list did not open";
        list->setCurrentIndex(popUp->model()->index(at, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !list->isVisible(); }));
        settle();
    }

    // The sheet or alert with a button of the text, once it shows: the button is clicked.
    bool answer(const QString& button)
    {
        QAbstractButton* found = nullptr;
        if (!settleUntil([&] { return (found = shownButton(button)) != nullptr; }))
            return false;
        found->click();
        settle();
        return true;
    }

    // Runs the step at every turn of the event loop until it answers true, also while a question
    // waits in a loop of its own (a modal question asked from the event loop): the way to answer
    // a question that may come at any later turn.
    void everyTurnUntil(std::function<bool()> step)
    {
        auto timer = std::make_unique<QTimer>();
        QTimer* t = timer.get();
        QObject::connect(t, &QTimer::timeout, t, [t, step] {
            if (step())
                t->stop();
        });
        t->start(1);
        steps_.push_back(std::move(timer));
    }

    // Clicks the button of the text on the sheet or alert once it shows, whenever that is (see
    // everyTurnUntil); *clicked turns true then.
    void answerWhenShown(const QString& button, bool* clicked)
    {
        everyTurnUntil([button, clicked] {
            QAbstractButton* found = shownButton(button);
            if (found) {
                *clicked = true;
                found->click();
            }
            return found != nullptr;
        });
    }

    // The button of the text on the sheet or alert that is showing, if any.
    static QAbstractButton* shownButton(const QString& text)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == text)
                        return b;
        return nullptr;
    }

    QString shownAlertText() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box->text() + QLatin1Char('\n') + box->informativeText();
        return {};
    }

    // ---- The toolbar's quick search -----------------------------------------------------------------

    // The quick search's field in the toolbar of the document's window (null without one).
    static QLineEdit* quickSearchField(MyDocument* doc)
    {
        KTToolbarItem* item = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("DVST_Search"));
        if (!item || !item->view())
            return nullptr;
        if (auto* field = item->view()->findChild<QLineEdit*>())
            return field;
        return qobject_cast<QLineEdit*>(item->view());
    }

    // The quick search's pop-up of results that is showing, if any.
    static DVSearchMenuView* shownSearchResults()
    {
        DVSearchMenuView* results = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = w->findChild<DVSearchMenuView*>(); found && w->isVisible())
                results = found;
        return results;
    }

    // ---- The source list and the tabs ------------------------------------------------------------

    // Double-clicks the source-list row that shows the text, as a person opens an object (with
    // Alt held: its other view, the designer of a table or form).
    // A view that reads its stored text off the window's thread (a report) has read it when this
    // returns.
    void openFromSourceList(MyDocument* doc, const QString& text, Qt::KeyboardModifiers modifiers = {})
    {
        clickSourceListRow(doc, text, modifiers, true);
        settleUntil([&] {
            QObject* controller = selectedController(doc);
            return !controller || !controller->property("reading").toBool();
        });
    }

    // The form's designer, opened from the source list with Alt held (null where another view
    // came up).
    DVFormDesignController* openFormDesigner(MyDocument* doc, const QString& form)
    {
        openFromSourceList(doc, form, Qt::AltModifier);
        return qobject_cast<DVFormDesignController*>(selectedController(doc));
    }

    // One click on the source-list row that shows the text, without opening it: its kind becomes
    // the chosen one (the kind the object chooser lists).
    void clickInSourceList(MyDocument* doc, const QString& text) { clickSourceListRow(doc, text, {}, false); }

    void clickSourceListRow(MyDocument* doc, const QString& text, Qt::KeyboardModifiers modifiers, bool twice)
    {
        KTNewSourceList* list = doc->sourceList();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int r = 0; r < list->numberOfRows(); ++r)
            if (list->itemAtRow(r).data().toString() == text)
                row = r;
        ASSERT_GE(row, 0) << "no source-list row " << text.toStdString();
        list->scrollTo(list->itemAtRow(row));
        const QPoint at = list->rectOfRow(row).center() - QPoint(list->viewport()->width() / 4, 0);
        KTEnvironment::setModifiersOverride([modifiers] { return modifiers; });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, modifiers, at);
        KTEnvironment::setModifiersOverride({});
        settle();
    }

    // The texts of the source list's rows, headings included.
    static QStringList sourceListRows(MyDocument* doc)
    {
        QStringList rows;
        KTNewSourceList* list = doc->sourceList();
        for (int r = 0; list && r < list->numberOfRows(); ++r)
            rows << list->itemAtRow(r).data().toString();
        return rows;
    }

    static QStringList tabLabels(MyDocument* doc)
    {
        QStringList labels;
        for (KTTabViewItem* item : doc->tabView()->tabViewItems())
            labels << item->label();
        return labels;
    }

    static QString selectedTabType(MyDocument* doc)
    {
        KTTabViewItem* item = doc->tabView()->selectedTabViewItem();
        return item ? DVNSIdentifiedView::identifier(item->view()) : QString();
    }

    static QObject* selectedController(MyDocument* doc)
    {
        KTTabViewItem* item = doc->tabView()->selectedTabViewItem();
        auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
        return view ? view->controller() : nullptr;
    }

    // The open tab with the label (the last of that label), or nothing.
    static TBTabItemIdentifier* tabNamed(MyDocument* doc, const QString& label)
    {
        TBTabItemIdentifier* ident = nullptr;
        if (TBTabManager* manager = doc->tabManager())
            for (TBTabItemIdentifier* i : manager->openItems())
                if (i->name() == label)
                    ident = i;
        return ident;
    }

    // Clicks the middle of the tab with the label in the tab bar.
    void clickTab(MyDocument* doc, const QString& label)
    {
        TBTabItemIdentifier* ident = tabNamed(doc, label);
        ASSERT_NE(ident, nullptr) << "no tab " << label.toStdString();
        TBTabManager* manager = doc->tabManager();
        const QRectF frame = ident->view()->frame();
        const QPoint at(int(frame.center().x()), manager->tabbar()->height() / 2);
        QTest::mousePress(manager->tabbar(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(manager->tabbar(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    // Presses and releases the mouse on the × of the tab with the label.
    void clickTabClose(MyDocument* doc, const QString& label)
    {
        TBTabItemIdentifier* ident = tabNamed(doc, label);
        ASSERT_NE(ident, nullptr) << "no tab " << label.toStdString();
        TBView* bar = doc->tabManager()->tabbar();
        ASSERT_NE(bar, nullptr);
        TBTabItemLayer* layer = ident->view();
        ASSERT_NE(layer, nullptr);
        const QPoint at(int(layer->position().x()) + 10, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    // Clicks a segment of the View buttons in the window's toolbar ("Table Design", "Table
    // Data", "Form Design", "Form Data", in that order).
    void clickViewButton(MyDocument* doc, int segment)
    {
        RNToolbarGroupView* group = nullptr;
        for (RNToolbarGroupView* g : doc->window()->findChildren<RNToolbarGroupView*>()) {
            if (!g->isVisible() || !g->subitems())
                continue;
            for (const auto& item : *g->subitems())
                if (item && item->itemIdentifier() == QLatin1String("Form Data"))
                    group = g;
        }
        ASSERT_NE(group, nullptr) << "no View buttons";
        const int n = group->subitems() ? int(group->subitems()->size()) : 0;
        ASSERT_GT(n, segment);
        const double width = std::round(double(group->width()) / n);
        const QPoint at(int(width * segment + width / 2), group->height() / 2);
        QTest::mousePress(group, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(group, Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    // ---- Scripts and what is committed ------------------------------------------------------------

    // The console's runs of the named script, newest last.
    static QList<KTConsoleSessionRef> runsOf(const QString& script)
    {
        QList<KTConsoleSessionRef> runs;
        for (const KTConsoleSessionRef& s : KTGlobalScriptConsoleController::sharedController()->set().sessions())
            if (s && s->scriptName() == script)
                runs.append(s);
        return runs;
    }

    // Whether the newest run of the script (after `before` runs) has ended.
    static bool runEnded(const QString& script, qsizetype before)
    {
        const QList<KTConsoleSessionRef> runs = runsOf(script);
        return runs.size() > before && runs.last()->endDate().has_value();
    }

    // The first answer of a query as any other connection finds it in the database file: what is
    // committed.
    static QString committedAnswer(const QString& path, const QString& sql)
    {
        DBDatabase file(path);
        const DBCursorRef c = file.open() ? file.executeQuery(sql) : nullptr;
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("(nothing)");
    }

    DVMenu* menu_ = nullptr;
    int quits_ = 0;

    // A copy of a folder and everything in it, each file readable and writable by its owner.
    static void copyFolder(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString target = to + QLatin1Char('/') + entry.fileName();
            if (entry.isDir())
                copyFolder(entry.absoluteFilePath(), target);
            else
                QFile::copy(entry.absoluteFilePath(), target);
        }
        for (const QFileInfo& entry : QDir(to).entryInfoList(QDir::Files))
            QFile(entry.absoluteFilePath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QTimer>> steps_;
};

// A journey in which the person has allowed the documents' scripts to run: no run asks first.
class ScriptJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        KTJavascriptRunController::setConsentQuestion([](QWidget*, const QString&) { return true; });
    }
    void TearDown() override
    {
        KTJavascriptRunController::setConsentQuestion({});
        Journey::TearDown();
    }
};
