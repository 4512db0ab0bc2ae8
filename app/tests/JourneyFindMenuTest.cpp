// The Edit menu's find items as a person uses them: over a table's grid they stand dimmed; in a
// script's editor Find… shows the find bar, Find Next and Find Previous move the selection from
// match to match, Use Selection for Find makes the selected text what the bar finds. Each of
// their keys belongs to one item of the menus and reaches it from the script text and from the
// bar's field; Objects ▸ Find keeps a key of its own.

#include "app/tests/KTJourney.h"

#include "scripting/editor/KTScriptEditorTextView.h"
#include "scripting/editor/KTScriptViewController.h"
#include "scripting/find/KTFileFindBorderlessButton.h"
#include "scripting/find/KTFileFindTextField.h"
#include "scripting/find/KTFileFindView.h"

#include <QAbstractItemView>
#include <QRegularExpression>

namespace {

const char* const kFindItems[] = {"Find…", "Find Next", "Find Previous", "Use Selection for Find"};

// Every item of the menus, submenus included.
QList<QAction*> allItems(const DVMainMenu* bar)
{
    QList<QAction*> items;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator())
                items << a;
        }
    };
    for (QMenu* menu : bar->menus())
        walk(menu);
    return items;
}

// Counts the items of the menus that a step triggers.
struct Triggered {
    QList<QAction*> items;
    QList<QMetaObject::Connection> connections;
    explicit Triggered(const QList<QAction*>& watched)
    {
        for (QAction* a : watched)
            connections << QObject::connect(a, &QAction::triggered, [this, a] { items << a; });
    }
    ~Triggered()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
    }
};

QList<int> starts(const QString& text, const QString& word)
{
    QList<int> at;
    const QRegularExpression re(QRegularExpression::escape(word), QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        at << int(it.next().capturedStart());
    return at;
}

}  // namespace

TEST_F(Journey, TheEditMenusFindItemsDriveTheScriptEditorsFindBarAndStandDimmedElsewhere)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);

    // A table's grid has no find bar: the four items stand dimmed, Objects ▸ Find does not.
    openFromSourceList(doc, QStringLiteral("Contacts"));
    ASSERT_EQ(selectedTabType(doc), QStringLiteral("Table Edit"));
    for (const char* item : kFindItems) {
        ASSERT_NE(menuItem(QString::fromUtf8(item)), nullptr) << item;
        EXPECT_FALSE(menuItemEnabled(QString::fromUtf8(item))) << item;
    }
    EXPECT_TRUE(menuItemEnabled(QStringLiteral("Find")));
    for (const char* item : kFindItems)
        EXPECT_EQ(menuItem(QString::fromUtf8(item))->parent(), menuItem(QStringLiteral("Select All"))->parent())
            << item << " is in the Edit menu";

    openFromSourceList(doc, QStringLiteral("Count Orders"));
    auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
    ASSERT_NE(editor, nullptr);
    KTScriptEditorTextView* text = editor->textView();
    KTFileFindView* bar = editor->fileFindView();
    ASSERT_NE(bar, nullptr);
    const QString script = text->toPlainText();
    const QList<int> orders = starts(script, QStringLiteral("orders"));
    ASSERT_GE(orders.size(), 2) << script.toStdString();
    auto selection = [text] {
        return std::pair{text->textCursor().selectionStart(), text->textCursor().selectionEnd()};
    };
    auto match = [](int at) { return std::pair{at, at + 6}; };

    // Find…, chosen while the source list has the focus, goes through the document to the
    // editor: the bar shows and its field takes the typing.
    QApplication::setActiveWindow(text->window());
    text->moveCursor(QTextCursor::Start);
    doc->sourceList()->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), doc->sourceList());
    EXPECT_FALSE(bar->isOpen());
    EXPECT_TRUE(menuItemEnabled(QStringLiteral("Find…")));
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Find Next"))) << "nothing to find yet";
    EXPECT_FALSE(menuItemEnabled(QStringLiteral("Use Selection for Find"))) << "nothing selected";
    choose(QStringLiteral("Find…"));
    ASSERT_TRUE(bar->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), bar->findField());
    QTest::keyClicks(bar->findField(), QStringLiteral("orders"));
    EXPECT_EQ(selection(), match(orders[0]));

    // Find Next and Find Previous move the selection from match to match.
    choose(QStringLiteral("Find Next"));
    EXPECT_EQ(selection(), match(orders[1]));
    choose(QStringLiteral("Find Previous"));
    EXPECT_EQ(selection(), match(orders[0]));
    choose(QStringLiteral("Find Previous"));
    EXPECT_EQ(selection(), match(orders.last())) << "wraps around to the last match";

    // Use Selection for Find: the bar reopens with the selected word, found on from the selection.
    QTest::mouseClick(bar->closeControl(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(bar->isOpen());
    const QString controller = QStringLiteral("KeltoController");
    const int length = int(controller.size());
    const QList<int> counts = starts(script, controller);
    ASSERT_GE(counts.size(), 2) << script.toStdString();
    QTextCursor word(text->document());
    word.setPosition(counts[0]);
    word.setPosition(counts[0] + length, QTextCursor::KeepAnchor);
    text->setTextCursor(word);
    const QString selected = word.selectedText();
    choose(QStringLiteral("Use Selection for Find"));
    ASSERT_TRUE(bar->isOpen());
    EXPECT_EQ(bar->findField()->text(), selected);
    EXPECT_EQ(selection(), (std::pair{counts[1], counts[1] + length}));

    // Every key of the menus belongs to one item.
    QHash<QString, QStringList> owners;
    for (QAction* item : allItems(menu_->mainMenu()))
        for (const QKeySequence& keys : item->shortcuts())
            owners[keys.toString()] << item->text();
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(", ").toStdString();

    // Each find key, pressed in the script text and in the bar's field, triggers its one item.
    struct Key {
        const char* keys;
        const char* item;
    };
    const Key keys[] = {{"Ctrl+F", "Find…"},
                        {"Ctrl+G", "Find Next"},
                        {"F3", "Find Next"},
                        {"Ctrl+Shift+G", "Find Previous"},
                        {"Shift+F3", "Find Previous"},
                        {"Ctrl+E", "Use Selection for Find"}};
    for (QWidget* target : {static_cast<QWidget*>(text), static_cast<QWidget*>(bar->findField())}) {
        for (const Key& key : keys) {
            text->setTextCursor(word);  // the first "KeltoController" selected, the field finding it
            bar->findField()->setText(selected);
            Triggered triggered(allItems(menu_->mainMenu()));
            pressKeys(target, QKeySequence(QString::fromLatin1(key.keys)));
            ASSERT_EQ(triggered.items.size(), 1) << key.keys << " in " << target->metaObject()->className();
            EXPECT_EQ(triggered.items[0]->text(), QString::fromUtf8(key.item)) << key.keys;
            // From the first match, the next is the second and the previous (wrapping) the last.
            const QString item = QString::fromUtf8(key.item);
            if (item == QLatin1String("Find Next") || item == QLatin1String("Find Previous")) {
                const int found = item == QLatin1String("Find Next") ? counts[1] : counts.last();
                EXPECT_EQ(selection(), (std::pair{found, found + length})) << key.keys;
            }
            EXPECT_TRUE(bar->isOpen()) << key.keys;
        }
    }

    // Over the grid again the find keys do nothing, and Ctrl+Shift+F opens Objects ▸ Find.
    clickTab(doc, QStringLiteral("Contacts"));
    ASSERT_EQ(selectedTabType(doc), QStringLiteral("Table Edit"));
    auto* grid = doc->tabView()->selectedTabViewItem()->view()->findChild<QAbstractItemView*>();
    ASSERT_NE(grid, nullptr);
    for (const Key& key : keys) {
        Triggered triggered(allItems(menu_->mainMenu()));
        pressKeys(grid, QKeySequence(QString::fromLatin1(key.keys)));
        EXPECT_TRUE(triggered.items.isEmpty()) << key.keys;
    }
    Triggered triggered(allItems(menu_->mainMenu()));
    pressKeys(grid, QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    ASSERT_EQ(triggered.items.size(), 1);
    EXPECT_EQ(triggered.items[0]->text(), QStringLiteral("Find"));
    EXPECT_TRUE(settleUntil([&] { return selectedTabType(doc) == QLatin1String("Find"); }));
}
