// The filter bar as a person uses it: condition rows per field type, the all/any pop-up, the
// bar's heights while it opens, grows, shrinks and shows the open-query list, the delayed
// removal of a row, naming and renaming queries, and opening a saved query from the list.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "platform/KTEnvironment.h"
#include "platform/KTList.h"
#include "platform/KTSettings.h"
#include "shell/bars/DVQueryFilterComponent.h"
#include "shell/bars/DVQueryFilterDatePicker.h"
#include "shell/bars/DVQueryFilterHeader.h"
#include "shell/bars/DVQueryFilterNumberField.h"
#include "shell/bars/DVQueryFilterView.h"
#include "shell/bars/DVQueryOpenView.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/controls/WhiteButton.h"
#include "toolkit/controls/WhitePopUpButton.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QLocale>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

class QueryDocument : public MyDocument {
public:
    QStringList opened;
    void switchToQueryView(const QString& name, bool inForm) override
    {
        opened << (inForm ? "form:" : "table:") + name;
    }
};

struct Owner : DVQueryFilterOwner {
    QString table = "Things";
    bool form = false;
    int changes = 0;
    QString tableName() const override { return table; }
    QString pureName() const override { return table; }
    bool isForm() const override { return form; }
    void queryFilterDidChange(QObject*) override { ++changes; }
};

// A document with one table of every field type, and a bar in a 600 x 400 superview over a
// data area, with animations off and the clock in the test's hands.
class FilterBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        RNAnimationClock::setManual(true);
        db = std::make_unique<KTDatabase>(dir.filePath("MainDatabase"));
        db->setDocument(&doc);
        doc.setDatabase(db.get());
        ASSERT_TRUE(db->open());
        addTable("Things", {"id:Primary Key", "Name:Text", "Price:Number", "Born:Date", "Ok:Yes/No", "Tags:List",
                            "Kind:Options", "Path:File Path", "Photo:Image", "Song:Audio", "Film:Video",
                            "File:Attachment", "Link:Relationship", "Note:Text"});
        addTable("Others", {"id:Primary Key", "Title:Text"});
        superview.resize(600, 400);
        superview.show();
        aux = new QWidget(&superview);
        bar = new DVQueryFilterView(&superview);
        bar->setDelegate(&owner);
        bar->setDatabase(db.get());
        bar->setDocument(&doc);
        bar->setAux(aux);
        bar->setSuperviewTo(&superview);
        beeps = 0;
        KTEnvironment::setBeepOverride([this] { ++beeps; });
    }
    void TearDown() override
    {
        KTEnvironment::setBeepOverride({});
        RNAnimationClock::setManual(false);
        KTSettings::standard().remove("Animations");
        doc.setDatabase(nullptr);
    }

    void addTable(const QString& name, const QStringList& fields)
    {
        KTList list = KTList::make();
        for (const QString& f : fields)
            list.append(KTDict{{"Name", f.section(':', 0, 0)}, {"Type", f.section(':', 1)}});
        const KTDict design{{"Name", name}, {"Fields", list}};
        ASSERT_TRUE(db->createTableFromDesign(design));
        doc.tables().append(design);
    }

    KTDict query(const QList<KTDict>& conditions, const QString& joiner = "ALL")
    {
        KTList list = KTList::make();
        for (const KTDict& c : conditions)
            list.append(c.deepCopy());
        KTDict q{{"Parameters", list}};
        if (!joiner.isNull())
            q.set("Parameter Boolean", joiner);
        return q;
    }

    static QStringList menu(WhitePopUpButton* popUp)
    {
        QStringList items;
        for (int i = 0; i < popUp->count(); ++i)
            items << popUp->itemText(i);
        return items;
    }

    QTemporaryDir dir;
    QueryDocument doc;
    std::unique_ptr<KTDatabase> db;
    QWidget superview;
    QWidget* aux = nullptr;
    DVQueryFilterView* bar = nullptr;
    Owner owner;
    int beeps = 0;
};

const QString kNe = QString::fromUtf16(u"\u2260 not equal to");

}  // namespace

TEST_F(FilterBar, ConditionMenusFollowTheFieldType)
{
    bar->setDictionary(query({KTDict{{"Type", "Parameters"}}}));
    DVQueryFilterComponent* row = bar->parameterComps().value(0);
    ASSERT_TRUE(row);
    // A new row takes the first field, "id", and is complete at once.
    EXPECT_EQ(row->fieldPopUp()->currentText(), "id");
    EXPECT_EQ(row->d().string("Datatype"), "Primary Key");
    EXPECT_EQ(row->d().string("Compare Op"), "= equal to");
    EXPECT_EQ(row->d().value("Operand"), QVariant(QString()));

    const QStringList text{"is equal to", "is not equal to", "is case insensitive equal to", "contains", "starts with", "ends with"};
    struct Case {
        const char* field;
        QStringList ops;
        const char* operand;  // class of the operand control, "" for none
    } cases[] = {
        {"Name", text, "QLineEdit"},
        {"Kind", text, "QLineEdit"},
        {"Path", {"is equal to", "is case insensitive equal to", "contains", "starts with", "ends with"}, "QLineEdit"},
        {"Price", DVQueryFilterComponent::operatorsForType("Number"), "DVQueryFilterNumberField"},
        {"Born", {"is equal to", "is not equal to", "is before", "is after", "is before or equal to", "is after or equal to"},
         "DVQueryFilterDatePicker"},
        {"Ok", {"is yes", "is no"}, ""},
        {"Tags", {"is equal to", "is not equal to"}, "QLineEdit"},
        {"Photo", {}, ""},
        {"Song", {}, ""},
        {"Film", {}, ""},
        {"File", {}, ""},
        {"Link", {}, ""},
    };
    for (const Case& c : cases) {
        row->path2(c.field);
        EXPECT_EQ(menu(row->operatorPopUp()), c.ops) << c.field;
        EXPECT_EQ(row->operandControl() ? row->operandControl()->metaObject()->className() : "", std::string(c.operand)) << c.field;
        EXPECT_EQ(row->d().string("Field"), c.field);
        if (c.ops.isEmpty())
            EXPECT_FALSE(row->d().contains("Compare Op")) << c.field;  // incomplete: adds nothing
        if (QString(c.field) == "Ok")
            EXPECT_FALSE(row->d().contains("Operand"));
    }
    EXPECT_EQ(DVQueryFilterView::whereSQLForQueryDictionary(bar->dictionary()), "");
    EXPECT_EQ(DVQueryFilterComponent::operatorsForType("Number").value(1), kNe);

    // Text to Text keeps "contains" and clears the operand; Text to Date takes the first label.
    row->path2("Name");
    row->compareOp("contains");
    static_cast<QLineEdit*>(row->operandControl())->setText("Smith");
    row->operand();
    EXPECT_EQ(row->d().string("Operand"), "Smith");
    row->path2("Note");
    EXPECT_EQ(row->d().string("Compare Op"), "contains");
    EXPECT_EQ(row->d().string("Operand"), "");
    row->path2("Born");
    EXPECT_EQ(row->d().string("Compare Op"), "is equal to");
    EXPECT_EQ(row->d().value("Operand").typeId(), QMetaType::QDateTime);
}

// A stored condition keeps the operator it holds. One its field's type does not have (the type
// changed since, or the field it named is gone), none at all (a query stored under other keys),
// is shown as unknown on a tinted row, kept as it is, and matches no record: never every record.
// An operator the filter applies though the menu no longer offers it is shown as it is, and a
// field without operators restricts nothing.
TEST_F(FilterBar, AStoredOperatorIsKeptAndAnUnknownOneShownAsSuchMatchesNoRecord)
{
    db->executeQuery("INSERT INTO Things (Price, Ok, Tags, Path) VALUES (5, 1, 'red, blue', '/a'), (7, 0, 'blue', '/tmp')");
    ASSERT_TRUE(db->lastSucceeded()) << db->lastError().toStdString();
    const struct Case {
        const char* what;
        KTDict condition;
        bool unknown;
        QString shown;  // the operator pop-up's title
        QList<qint64> ids;
    } cases[] = {
        {"an operator of the field's former type",
         KTDict{{"Type", "Parameters"}, {"Field", "Price"}, {"Datatype", "Text"}, {"Compare Op", "contains"}, {"Operand", "x"}},
         true, "unknown: contains", {}},
        {"keys of another program", KTDict{{"Field", "Ok"}, {"Operator", "is"}, {"Value", "Yes"}}, true, "no operator", {}},
        {"a label no menu has", KTDict{{"Type", "Parameters"}, {"Field", "Ok"}, {"Compare Op", "is"}}, true, "unknown: is", {}},
        {"a field that is gone", KTDict{{"Type", "Parameters"}, {"Field", "Vanished"}, {"Compare Op", "contains"}, {"Operand", "1"}},
         true, "unknown: contains", {}},
        {"an operator on a picture", KTDict{{"Type", "Parameters"}, {"Field", "Photo"}, {"Compare Op", "is equal to"}, {"Operand", "x"}},
         true, "unknown: is equal to", {}},
        {"a list's tokens", KTDict{{"Type", "Parameters"}, {"Field", "Tags"}, {"Compare Op", "is equal to"}, {"Operand", KTList{"red", "blue"}}},
         false, "is equal to", {1}},
        {"an operator the menu no longer offers",
         KTDict{{"Type", "Parameters"}, {"Field", "Path"}, {"Compare Op", "is not equal to"}, {"Operand", "/tmp"}}, false,
         "is not equal to", {1}},
        {"a picture without an operator", KTDict{{"Type", "Parameters"}, {"Field", "Photo"}}, false, "", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bar->setDictionary(query({c.condition}));
        ASSERT_EQ(bar->parameterComps().size(), 1);
        DVQueryFilterComponent* row = bar->parameterComps().first();
        EXPECT_EQ(row->unknownOperator(), c.unknown);
        EXPECT_EQ(row->operatorPopUp()->currentText(), c.shown);
        EXPECT_EQ(row->toolTip().isEmpty(), !c.unknown);
        const KTDict kept = row->d();
        EXPECT_EQ(kept.string("Type"), "Parameters");
        if (c.unknown)
            for (const char* key : {"Compare Op", "Operand", "Operator", "Value"})
                EXPECT_EQ(kept.value(key), c.condition.value(key)) << key;
        // Every condition speaks of the owner's table.
        EXPECT_EQ(kept.string("Table"), "Things");
        const DVWhereClause where = bar->whereClause();
        QList<qint64> ids;
        const DBCursorRef found = db->executeQuery(
            "SELECT id FROM Things" + (where.isEmpty() ? QString() : " WHERE " + where.text) + " ORDER BY id", where.bindings);
        ASSERT_TRUE(found) << where.text.toStdString();
        for (int i = 0; i < found->rowCount(); ++i)
            ids << found->rowAtIndex(i).stringAt(0).toLongLong();
        EXPECT_EQ(ids, c.ids) << where.text.toStdString();
    }
    // A field that is gone gives way to the first; its stored operator stays, as unknown.
    bar->setDictionary(query({cases[3].condition}));
    EXPECT_EQ(bar->parameterComps().first()->d().string("Field"), "id");
    EXPECT_EQ(bar->parameterComps().first()->d().string("Datatype"), "Primary Key");
}

// The person chooses an operator for a condition of an unknown one: the title of the unknown
// operator is no choice, a real one is stored and the records it names show.
TEST_F(FilterBar, ChoosingAnOperatorEndsTheUnknownOne)
{
    db->executeQuery("INSERT INTO Things (Ok) VALUES (1), (0), (1)");
    bar->setDictionary(query({KTDict{{"Field", "Ok"}, {"Operator", "is"}, {"Value", "Yes"}}}));
    DVQueryFilterComponent* row = bar->parameterComps().first();
    WhitePopUpButton* popUp = row->operatorPopUp();
    EXPECT_EQ(menu(popUp), (QStringList{"no operator", "is yes", "is no"}));
    const int before = owner.changes;
    emit popUp->activated(0);
    EXPECT_TRUE(row->unknownOperator());
    EXPECT_FALSE(row->d().contains("Compare Op"));
    EXPECT_EQ(owner.changes, before);
    popUp->setCurrentIndex(1);
    emit popUp->activated(1);
    EXPECT_FALSE(row->unknownOperator());
    EXPECT_EQ(row->d().string("Compare Op"), "is yes");
    EXPECT_EQ(menu(popUp), (QStringList{"is yes", "is no"}));
    EXPECT_TRUE(row->toolTip().isEmpty());
    EXPECT_GT(owner.changes, before);
    const DVWhereClause where = bar->whereClause();
    const DBCursorRef found = db->executeQuery("SELECT COUNT(*) FROM Things WHERE " + where.text, where.bindings);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rowAtIndex(0).stringAt(0), "2");
}

TEST_F(FilterBar, AllOrAnyPopUp)
{
    bar->setDictionary(KTDict());
    DVQueryFilterHeader* header = bar->parametersHeader();
    ASSERT_TRUE(header);
    EXPECT_EQ(bar->dictionary().string("Parameter Boolean"), "ALL");
    EXPECT_EQ(bar->parameterComps().size(), 3);
    EXPECT_EQ(header->paramBoolean()->currentText(), "all");
    const int before = owner.changes;
    header->paramBooleanChosen("any");
    EXPECT_EQ(bar->dictionary().string("Parameter Boolean"), "any");
    header->paramBooleanChosen("all");
    EXPECT_EQ(bar->dictionary().string("Parameter Boolean"), "all");
    header->paramBooleanChosen("all");  // the item already shown still tells the owner
    EXPECT_EQ(owner.changes, before + 3);

    KTDict stored = query({}, "any");
    bar->setDictionary(stored);
    EXPECT_EQ(bar->parametersHeader()->paramBoolean()->currentText(), "any");
    KTDict missing = query({}, QString());
    bar->setDictionary(missing);
    EXPECT_EQ(missing.string("Parameter Boolean"), "ALL");
    EXPECT_EQ(bar->parametersHeader()->paramBoolean()->currentText(), "all");
}

TEST_F(FilterBar, LoadingTellsTheOwnerOnceAndLeavesNothingOfTheOldQuery)
{
    const KTDict c{{"Type", "Parameters"}};
    bar->setDictionary(query({c, c, c, c, c}));
    owner.changes = 0;
    bar->setDictionary(query({c, c, c, c}));
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(bar->parameterComps().size(), 4);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->findChildren<DVQueryFilterComponent*>().size(), 4);
    EXPECT_EQ(bar->findChildren<DVQueryFilterHeader*>().size(), 2);
    owner.changes = 0;
    bar->programaticallyOpenQuery(query({c, c}), nullptr);
    EXPECT_EQ(owner.changes, 1);
}

// A stored query is outside input: one of a hundred thousand conditions keeps the first ones
// the bar takes, shows a row for each of those, and an alert over the window says so; the query
// loaded again (now cut) says nothing more.
TEST_F(FilterBar, AStoredQueryOfTooManyConditionsIsCutAndSaysSo)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    KTList list = KTList::make();
    for (int i = 0; i < 100000; ++i)
        list.append(KTDict{{"Type", "Parameters"}, {"Field", "Name"}, {"Datatype", "Text"}, {"Compare Op", "contains"},
                           {"Operand", QString::number(i)}});
    KTDict q{{"Name", "Hostile"}, {"Parameters", list}, {"Parameter Boolean", "all"}};
    bar->setDictionary(q, &window);
    const int most = KTSavedQuery::maxConditions;
    EXPECT_EQ(bar->parameterComps().size(), most);
    EXPECT_EQ(q.list("Parameters").count(), most);
    EXPECT_EQ(q.list("Parameters").dictAt(most - 1).string("Operand"), QString::number(most - 1));
    auto* alert = window.findChild<QMessageBox*>("QueryConditionsCutAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QString::fromUtf8("The query \u201cHostile\u201d has too many conditions."));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("It holds %1 conditions: only the first %2 are shown and used.")
                                            .arg(QLocale().toString(100000))
                                            .arg(most));
    EXPECT_EQ(bar->whereClause().bindings.size(), most);
    alert->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bar->refresh();
    EXPECT_EQ(window.findChild<QMessageBox*>("QueryConditionsCutAlert"), nullptr);
    EXPECT_EQ(bar->parameterComps().size(), most);
}

TEST_F(FilterBar, HeightsWhileOpeningGrowingAndShowingTheList)
{
    const KTDict c{{"Type", "Parameters"}};
    bar->setDictionary(query({c, c}));
    const int closedAux = aux->height();
    EXPECT_EQ(closedAux, 400 - 23);
    EXPECT_LT(bar->y() + bar->height(), 0);  // out of sight above the data area

    bar->toggleQueryView();
    EXPECT_TRUE(bar->isOpen());
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 600, 85));
    EXPECT_EQ(aux->height(), closedAux - 85);
    EXPECT_EQ(aux->y(), 85);

    bar->addParameterComponent();
    EXPECT_EQ(bar->height(), 105);
    EXPECT_EQ(aux->height(), closedAux - 105);
    EXPECT_EQ(bar->parameterComps().last()->y(), 85);

    // The list is 20 points a saved query plus its two strips.
    for (int n : {0, 3}) {
        doc.queries().clear();
        for (int i = 0; i < n; ++i)
            doc.queries().append(KTDict{{"Name", QString("Q%1").arg(i)}, {"Table Name", "Things"}});
        bar->openQuery();
        ASSERT_TRUE(bar->openView());
        EXPECT_EQ(bar->openView()->height(), 20 * n + 45);
        EXPECT_EQ(bar->height(), 20 * n + 45);
        EXPECT_EQ(aux->y(), 20 * n + 45);
        EXPECT_FALSE(bar->mainHeader()->openB()->isEnabled());
        bar->openView()->cancelButton();
        EXPECT_EQ(bar->height(), 105);
        EXPECT_EQ(aux->y(), 105);
        RNAnimationClock::advance(0.2);
        EXPECT_FALSE(bar->openView());
        EXPECT_TRUE(bar->mainHeader()->openB()->isEnabled());
    }

    // Widening keeps the bar at the top and as wide as its superview.
    superview.resize(800, 500);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 800, 105));
    EXPECT_EQ(aux->geometry(), QRect(0, 105, 800, 500 - 105 - 23));
    EXPECT_EQ(bar->parameterComps().first()->width(), 800);

    bar->toggleQueryView();
    EXPECT_FALSE(bar->isOpen());
    EXPECT_EQ(aux->geometry(), QRect(0, 0, 800, 500 - 23));
    // Adding while closed changes only the query and the rows.
    const QRect closed = bar->geometry();
    bar->addParameterComponent();
    EXPECT_EQ(bar->geometry(), closed);
    EXPECT_EQ(bar->dictionary().list("Parameters").count(), 4);
}

TEST_F(FilterBar, RemovingARowSlidesTheRestUpAndDropsTheConditionLater)
{
    const KTDict c{{"Type", "Parameters"}, {"Field", "Name"}, {"Compare Op", "is equal to"}, {"Operand", "same"}};
    KTDict q = query({c, c, c});
    bar->setDictionary(q);
    bar->setOpen(true);
    const QList<DVQueryFilterComponent*> rows = bar->parameterComps();
    const KTDict middle = rows[1]->d();
    EXPECT_TRUE(rows[2]->evenRow());
    owner.changes = 0;
    bar->removeParameterComponentWithObject(rows[1]);
    EXPECT_EQ(rows[2]->y(), 45 + 20);
    EXPECT_FALSE(rows[2]->evenRow());
    EXPECT_EQ(bar->height(), 85);
    EXPECT_EQ(aux->y(), 85);
    EXPECT_EQ(bar->parameterComps().size(), 2);
    // The condition leaves the query 0.51 s later, and only then is the owner told.
    RNAnimationClock::advance(0.5);
    EXPECT_EQ(q.list("Parameters").count(), 3);
    EXPECT_EQ(owner.changes, 0);
    RNAnimationClock::advance(0.02);
    EXPECT_EQ(q.list("Parameters").count(), 2);
    EXPECT_EQ(q.list("Parameters").indexOfIdentical(middle), -1);  // that very entry, not an equal one
    EXPECT_EQ(owner.changes, 1);
    EXPECT_FALSE(rows[2]->inProgress());
}

TEST_F(FilterBar, SavingAndRenamingFollowTheNameRules)
{
    doc.queries().append(KTDict{{"Name", "Taken"}, {"Table Name", "Things"}});
    bar->setDictionary(KTDict());
    bar->setOpen(true);
    KTDict q = bar->dictionary();
    bar->save();
    ASSERT_TRUE(bar->isAskingForName());
    EXPECT_FALSE(bar->mainHeader()->saveB()->isEnabled());
    struct Refused {
        const char* name;
    } refused[] = {{""}, {"Taken"}};
    for (const Refused& r : refused) {
        bar->askForNameField()->setText(r.name);
        bar->askForNameButton();
        EXPECT_TRUE(bar->isAskingForName()) << r.name;
    }
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(doc.queries().count(), 1);

    // Return in the field accepts.
    bar->askForNameField()->setText("Cheap things");
    emit bar->askForNameField()->returnPressed();
    EXPECT_FALSE(bar->isAskingForName());
    ASSERT_EQ(doc.queries().count(), 2);
    EXPECT_TRUE(doc.queries().dictAt(1).isSame(q));
    EXPECT_EQ(q.string("Name"), "Cheap things");
    EXPECT_EQ(q.string("Table Name"), "Things");
    EXPECT_TRUE(q.contains("Meta: Creator"));
    const QDateTime created = q.value("Meta: Date Created").toDateTime();
    EXPECT_TRUE(created.isValid());
    EXPECT_EQ(bar->mainHeader()->queryNameTitle(), "Cheap things");
    EXPECT_TRUE(bar->mainHeader()->isRenameButton());
    EXPECT_TRUE(bar->mainHeader()->saveB()->isEnabled());

    // Renaming: to another's name beeps, to its own is accepted, to a new one keeps the place.
    bar->renameQuery();
    EXPECT_EQ(bar->askForNameField()->text(), "Cheap things");
    bar->askForNameField()->setText("Taken");
    bar->askForNameButton();
    EXPECT_EQ(beeps, 3);
    bar->askForNameField()->setText("Cheap things");
    bar->askForNameButton();
    EXPECT_FALSE(bar->isAskingForName());
    bar->renameQuery();
    bar->askForNameField()->setText("Bargains");
    bar->askForNameButton();
    EXPECT_EQ(doc.queries().count(), 2);
    EXPECT_EQ(doc.queries().dictAt(1).string("Name"), "Bargains");
    EXPECT_EQ(q.value("Meta: Date Created").toDateTime(), created);
    EXPECT_EQ(bar->mainHeader()->queryNameTitle(), "Bargains");
}

TEST_F(FilterBar, TheNamingOverlayCanBeDismissed)
{
    bar->setDictionary(KTDict());
    bar->setOpen(true);
    superview.show();
    bar->save();
    ASSERT_TRUE(bar->isAskingForName());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar->askForNameField(), &escape);
    EXPECT_FALSE(bar->isAskingForName());
    EXPECT_TRUE(bar->mainHeader()->saveB()->isEnabled());

    bar->save();
    ASSERT_TRUE(bar->isAskingForName());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 300), QPointF(5, 300), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(aux, &press);
    EXPECT_FALSE(bar->isAskingForName());
    EXPECT_EQ(doc.queries().count(), 0);
    EXPECT_FALSE(bar->dictionary().contains("Name"));
}

TEST_F(FilterBar, OpeningFromTheListLoadsOwnTableQueriesAndSendsOthersToTheDocument)
{
    const KTDict mine = query({KTDict{{"Type", "Parameters"}, {"Field", "Name"}, {"Compare Op", "contains"}, {"Operand", "a"}}});
    KTDict own = mine;
    own.set("Name", "Mine");
    own.set("Table Name", "Things");
    doc.queries().append(own);
    doc.queries().append(KTDict{{"Name", "Theirs"}, {"Table Name", "Others"}});
    bar->setDictionary(KTDict());
    bar->setOpen(true);

    bar->openQuery();
    DVQueryOpenView* list = bar->openView();
    ASSERT_TRUE(list);
    list->clickAt(QPointF(10, 24 + 20 * 2 + 5), 1);  // below the last query
    EXPECT_EQ(list->selectedRow(), -1);
    list->openButton();  // nothing selected: nothing happens
    EXPECT_EQ(bar->openView(), list);
    owner.changes = 0;
    list->clickAt(QPointF(10, 24 + 5), 2);
    EXPECT_TRUE(bar->dictionary().isSame(own));
    EXPECT_EQ(bar->mainHeader()->queryNameTitle(), "Mine");
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 600, 65));
    EXPECT_EQ(aux->y(), 65);
    EXPECT_TRUE(doc.opened.isEmpty());
    RNAnimationClock::advance(0.2);

    for (bool form : {false, true}) {
        owner.form = form;
        bar->openQuery();
        bar->openView()->clickAt(QPointF(10, 24 + 20 + 5), 1);
        bar->openView()->openButton();
        RNAnimationClock::advance(0.2);
        EXPECT_FALSE(bar->openView());
    }
    EXPECT_EQ(doc.opened, QStringList({"table:Theirs", "form:Theirs"}));
    EXPECT_TRUE(bar->dictionary().isSame(own));
}

TEST_F(FilterBar, SavedQueriesComeBackUnchangedFromTheDocumentFile)
{
    QString error;
    std::unique_ptr<MyDocument> saved(MyDocument::initWithType("Kelto", &error));
    ASSERT_TRUE(saved) << error.toStdString();
    KTDict q = query({KTDict{{"Type", "Parameters"}, {"Table", "T"}, {"Field", "Born"}, {"Datatype", "Date"},
                             {"Compare Op", "is before"},
                             {"Operand", QDateTime(QDate(2020, 5, 17), QTime(8, 30), Qt::UTC)}},
                      KTDict{{"Type", "Parameters"}, {"Table", "T"}, {"Field", "Tags"}, {"Datatype", "List"},
                             {"Compare Op", "is equal to"}, {"Operand", KTList{"a", "b"}}},
                      KTDict{{"Type", "Parameters"}, {"Table", "T"}, {"Field", "Ok"}, {"Datatype", "Yes/No"},
                             {"Compare Op", "is no"}}},
                     "any");
    q.set("Name", "Round trip");
    q.set("Table Name", "T");
    q.set("Page Size", -1);
    q.set("Selected Page", 0);
    q.set("Meta: Date Created", QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5), Qt::UTC));
    saved->queries().append(q);
    const QString path = dir.filePath("Round.kelto");
    ASSERT_TRUE(saved->writeToFilePathThing(path, &error)) << error.toStdString();
    MyDocument reopened;
    ASSERT_TRUE(reopened.readFromPath(path, "Kelto", &error)) << error.toStdString();
    ASSERT_EQ(reopened.queries().count(), 1);
    const KTDict back = reopened.queries().dictAt(0);
    EXPECT_EQ(back, q);
    EXPECT_EQ(DVQueryFilterView::whereSQLForQueryDictionary(back), DVQueryFilterView::whereSQLForQueryDictionary(q));
}

// An owner that lays the bar out itself (a form's data view) gets a bar that shows only while
// open, at its content height.
TEST_F(FilterBar, InAnOwnersLayoutTheBarShowsOnlyWhileOpen)
{
    QWidget owner;
    auto* layout = new QVBoxLayout(&owner);
    auto* laidOut = new DVQueryFilterView(&owner);
    laidOut->setDelegate(&this->owner);
    laidOut->setDatabase(db.get());
    laidOut->setDocument(&doc);
    layout->addWidget(laidOut);
    layout->addWidget(new QWidget(&owner), 1);
    owner.resize(500, 300);
    owner.show();
    laidOut->setDictionary(query({KTDict{{"Type", "Parameters"}}}));
    EXPECT_FALSE(laidOut->isVisible());
    laidOut->toggleQueryView();
    QApplication::processEvents();
    EXPECT_TRUE(laidOut->isVisible());
    EXPECT_EQ(laidOut->height(), 65);
    laidOut->addParameterComponent();
    QApplication::processEvents();
    EXPECT_EQ(laidOut->height(), 85);
    doc.queries().append(KTDict{{"Name", "Q"}, {"Table Name", "Things"}});
    laidOut->openQuery();
    ASSERT_TRUE(laidOut->openView());
    EXPECT_EQ(laidOut->openView()->height(), 65);
    laidOut->cancelOpen();
    RNAnimationClock::advance(0.2);
    EXPECT_FALSE(laidOut->openView());
    laidOut->toggleQueryView();
    EXPECT_FALSE(laidOut->isOpen());
    EXPECT_FALSE(laidOut->isVisible());
}

// A Date condition's operand is the moment its picker shows, to the second: the present moment it
// starts at and a stored operand with a part of a second (as queries saved before kept it) show
// and compare without it, in the bar and from the stored query alike. A date typed whole is read
// as the field's cells read it (the ISO forms, the form the picker shows); a text that is no date
// beeps, says what the field takes, and the date stays, as it does after Escape.
TEST_F(FilterBar, ADateOperandIsTheMomentShownAndATypedDateIsReadWhole)
{
    const QDateTime fraction(QDate(2026, 12, 1), QTime(0, 0, 0, 700));
    const QDateTime moment(QDate(2026, 12, 1), QTime(0, 0));
    bar->setDictionary(query({KTDict{{"Type", "Parameters"}, {"Table", "Things"}, {"Field", "Born"}, {"Datatype", "Date"},
                                     {"Compare Op", "is after or equal to"}, {"Operand", fraction}}}));
    DVQueryFilterComponent* row = bar->parameterComps().value(0);
    ASSERT_TRUE(row);
    auto* picker = qobject_cast<DVQueryFilterDatePicker*>(row->operandControl());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->dateTime(), moment);
    EXPECT_EQ(row->d().value("Operand").toDateTime(), moment);
    const QString second = KTDatabase::stringFromDate(moment);
    EXPECT_EQ(bar->whereClause().bindings, QVariantList{second});
    EXPECT_EQ(DVQueryFilterView::whereSQLForQueryDictionary(query({KTDict{{"Type", "Parameters"}, {"Table", "Things"},
                                                                          {"Field", "Born"}, {"Datatype", "Date"},
                                                                          {"Compare Op", "is equal to"}, {"Operand", fraction}}})),
              "`Things`.`Born` ='" + second + "'");
    row->path2("Name");
    row->path2("Born");
    picker = qobject_cast<DVQueryFilterDatePicker*>(row->operandControl());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->dateTime().time().msec(), 0) << "the present moment as shown";

    const auto key = [&](int code, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(picker, &press);
    };
    const auto typed = [&](const QString& text, Qt::Key end = Qt::Key_Return) {
        picker->setMoment(QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
        for (const QChar c : text)
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown, QString(c));
        EXPECT_TRUE(picker->isTyping()) << text.toStdString();
        key(end);
        return picker->dateTime();
    };
    EXPECT_EQ(typed("2026-12-01"), moment);
    EXPECT_EQ(typed("2026-12-01 14:30"), QDateTime(QDate(2026, 12, 1), QTime(14, 30)));
    EXPECT_EQ(typed(QLocale().toString(moment, picker->displayFormat())), moment);
    EXPECT_EQ(row->d().value("Operand").toDateTime(), moment) << "the condition takes the date typed";
    beeps = 0;
    EXPECT_EQ(typed("soon"), QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(picker->lastRefusalLine().startsWith(QString::fromUtf8("\u201CBorn\u201D takes a date")))
        << picker->lastRefusalLine().toStdString();
    EXPECT_EQ(typed("2026-12-01", Qt::Key_Escape), QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(picker->isTyping());
}

// A Number condition's operand is read as the field's cells read a number typed into them, in the
// person's locale (German: "129,5" is 129.5 and "1.000" one thousand), and held in the form
// SQLite compares as a number; a text that is no number beeps, says what the field takes, and the
// operand stays. A stored operand keeps its number (as stored: "129.5", shown "129,5"); one typed
// as the person writes numbers before the bar read them is read as that number.
TEST_F(FilterBar, ANumberOperandIsReadAsTheFieldsCellsReadATypedNumber)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto condition = [](const QString& operand) {
        return KTDict{{"Type", "Parameters"}, {"Table", "Things"}, {"Field", "Price"}, {"Datatype", "Number"},
                      {"Compare Op", "> greater than"}, {"Operand", operand}};
    };
    const struct {
        const char* stored;
        const char* shown;
        const char* operand;
    } storedCases[] = {{"129.5", "129,5", "129.5"}, {"1.000", "1", "1.000"}, {"129,5", "129,5", "129.5"}, {"abc", "abc", "abc"}};
    for (const auto& c : storedCases) {
        bar->setDictionary(query({condition(c.stored)}));
        auto* field = qobject_cast<DVQueryFilterNumberField*>(bar->parameterComps().value(0)->operandControl());
        ASSERT_TRUE(field) << c.stored;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.stored;
        EXPECT_EQ(bar->whereClause().bindings, QVariantList{QString::fromUtf8(c.operand)}) << c.stored;
    }

    bar->setDictionary(query({condition("")}));
    DVQueryFilterComponent* row = bar->parameterComps().value(0);
    auto* field = qobject_cast<DVQueryFilterNumberField*>(row->operandControl());
    ASSERT_TRUE(field);
    const auto typed = [&](const QString& text) {
        field->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(field, &erase);
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        return row->d().string("Operand");
    };
    const struct {
        const char* typed;
        const char* operand;
        const char* shown;
    } typedCases[] = {{"129,5", "129.5", "129,5"}, {"1.000", "1000", "1000"}, {"129.5", "129.5", "129,5"},
                      {"-0,25", "-0.25", "-0,25"}, {"", "", ""}};
    for (const auto& c : typedCases) {
        EXPECT_EQ(typed(QString::fromUtf8(c.typed)), QString::fromUtf8(c.operand)) << c.typed;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    typed("12");
    beeps = 0;
    EXPECT_EQ(typed("12 EUR"), "12") << "refused: the operand stays";
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(field->text(), "12");
    EXPECT_EQ(field->lastRefusalLine(), "“Price” takes a number.");
    EXPECT_EQ(DVQueryFilterView::whereSQLForQueryDictionary(bar->dictionary()), "(`Things`.`Price` >'12' AND `Things`.`Price` <>'')");
    QLocale::setDefault(saved);
}
