// The options pane: what it shows for a selection, and what its controls write into the
// selected field's working record.

#include "design/DVTableOptionsPane.h"
#include "design/tests/DesignTestSupport.h"
#include "core/data/KTFieldFormatting.h"
#include "platform/KTEnvironment.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class TableOptionsPane : public ::testing::Test, public DesignFixture {
protected:
    void SetUp() override
    {
        makeTable("T", {{"Note", "Text"}, {"When", "Date"}, {"Colour", "Options"}, {"Price", "Number"}});
        designer = open("T");
        pane = designer->optionsPane();
    }
    KTDict field(int row) { return designer->schema().dictAt(row); }

    std::unique_ptr<DVTableDesignView> designer;
    DVTableOptionsPane* pane = nullptr;
};

TEST_F(TableOptionsPane, ShowsTheSelectionOrWhyNot)
{
    EXPECT_EQ(pane->statusText(), "No Selection");
    designer->selectRow(0);
    EXPECT_EQ(pane->statusText(), "Cannot edit ID");
    EXPECT_FALSE(pane->controlsShown());
    designer->selectRow(1);
    EXPECT_TRUE(pane->controlsShown());
    EXPECT_EQ(pane->shownInspector(), pane->inspForType("Text"));
    EXPECT_TRUE(pane->dictionary().isSame(field(1))) << "the pane edits the working record itself";
    // Retyping swaps the inspector.
    designer->setObjectValue(FieldDesign::typeToNumber("Number"), "Type", 1);
    EXPECT_EQ(pane->shownInspector(), pane->inspForType("Number"));
    EXPECT_EQ(pane->inspForType("Primary Key"), nullptr);
    designer->selectRow(-1);
    EXPECT_EQ(pane->statusText(), "No Selection");
}

TEST_F(TableOptionsPane, DateDefaultIsStoredOnlyWhenPicked)
{
    designer->selectRow(2);
    EXPECT_EQ(field(2).string("Default"), "") << "showing a Date field writes no default";
    const QDateTime picked(QDate(2024, 5, 17), QTime(13, 45, 12), Qt::UTC);
    pane->dateDefaultControl()->setDateTime(picked.toLocalTime());
    const QString stored = field(2).string("Default");
    EXPECT_EQ(stored, KTDatabase::stringFromDate(picked));
    designer->selectRow(1);
    designer->selectRow(2);
    EXPECT_EQ(pane->dateDefaultControl()->dateTime().toUTC(), picked);
    EXPECT_EQ(field(2).string("Default"), stored);
}

TEST_F(TableOptionsPane, OptionsListAndItsDefault)
{
    designer->selectRow(3);
    for (const char* choice : {"Red", "Green", "Blue"}) {
        pane->optionsAddButton();
        pane->setOptionText(pane->dictionary().list("Options").count() - 1, choice);
    }
    EXPECT_EQ(field(3).list("Options").toStringList(), (QStringList{"Red", "Green", "Blue"}));
    // Until one is chosen the pop-up shows no default, as the field has none.
    EXPECT_EQ(pane->optionsDefaultMenuControl()->currentIndex(), -1);
    EXPECT_EQ(field(3).string("Default"), "");
    pane->optionsDefaultMenu("Green");
    pane->optionsDefaultMenuControl()->setCurrentText("Green");
    EXPECT_EQ(field(3).string("Default"), "Green");

    pane->optionsRemoveButton(0);
    EXPECT_EQ(pane->optionsDefaultMenuControl()->currentText(), "Green");
    // Renamed, the default entry stays the default under its new name: the pop-up shows what
    // the commit writes.
    pane->setOptionText(0, "Lime");
    EXPECT_EQ(pane->optionsDefaultMenuControl()->currentText(), "Lime");
    EXPECT_EQ(field(3).string("Default"), "Lime");
    pane->setOptionText(1, "Navy");
    EXPECT_EQ(field(3).string("Default"), "Lime") << "renaming another entry leaves the default";
    pane->optionsRemoveButton(-1);
    EXPECT_EQ(field(3).list("Options").count(), 2);
    pane->optionsRemoveButton(0);
    EXPECT_EQ(field(3).string("Default"), "") << "a removed entry is no longer the default";
    EXPECT_EQ(pane->optionsDefaultMenuControl()->currentIndex(), -1);

    // Choices are only kept for Options fields.
    designer->selectRow(1);
    pane->optionsAddButton();
    EXPECT_FALSE(field(1).contains("Options"));
}

TEST_F(TableOptionsPane, NumberStyles)
{
    designer->selectRow(4);
    struct Case {
        const char* title;
        std::function<bool(const QString&)> ok;
    } cases[] = {
        {"None", [](const QString& f) { return f.isEmpty(); }},
        {"Decimal", [](const QString& f) { return f.contains('#') && !f.contains('E'); }},
        {"Comma", [](const QString& f) { return f.contains(',') && !f.contains('E'); }},
        {"Percent", [](const QString& f) { return f.contains('%'); }},
        {"Currency", [](const QString& f) {
             // The currency sign stands only inside single quotes.
             return f.contains('\'') && !QString(f).remove(QRegularExpression("'[^']*'")).contains(QChar(0x00A4));
         }},
    };
    for (const Case& c : cases) {
        pane->formatterMenu(c.title);
        const QString format = field(4).string("Format");
        EXPECT_TRUE(c.ok(format)) << c.title << ": " << format.toStdString();
        EXPECT_EQ(pane->formatterFieldControl()->text(), format);
    }
    pane->formatterField("0.00");
    EXPECT_EQ(field(4).string("Format"), "0.00");
}

// The Default box of a Number or Date field reads what is typed as the field reads a value, in
// the person's locale, when the typing ends: text it cannot read is refused with the field's
// words under the box, the default before kept and shown. An Options field's default is chosen
// in its pop-up alone: the box is not shown for it. A default the field cannot take that a
// record brings (a stored document) is never written as another value: the commit waits.
TEST_F(TableOptionsPane, ADefaultIsReadAsTheFieldReadsAValue)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    int beeps = 0;
    KTEnvironment::setBeepOverride([&beeps] { ++beeps; });
    QLineEdit* box = pane->defaultControl();
    auto typeDefault = [&](const QString& text) {
        box->setText(text);
        box->setModified(true);
        return pane->takeTypedDefault();
    };
    const QString day = KTDatabase::stringFromDate(QDate(2008, 12, 31).startOfDay());
    const struct {
        int row;
        const char* typed;
        bool taken;
        QString stored;  // the record's default afterwards
        QString shown;   // the box afterwards
        QString said;    // the line under the box
    } cases[] = {
        {4, "1,5", true, "1.5", "1,5", ""},
        {4, "abc", false, "1.5", "1,5", "\u201CPrice\u201D takes a number."},
        {4, "12abc", false, "1.5", "1,5", "\u201CPrice\u201D takes a number."},
        {4, "1e400", false, "1.5", "1,5", "\u201CPrice\u201D takes a number."},
        {4, "1.234,5", true, "1234.5", "1.234,5", ""},
        {4, "", true, "", "", ""},
        {2, "31.12.2008", true, day, KTFieldFormatting(field(2)).text(QDate(2008, 12, 31).startOfDay()), ""},
        {2, "soon", false, day, KTFieldFormatting(field(2)).text(QDate(2008, 12, 31).startOfDay()),
         KTFieldFormatting(field(2)).whatFieldTakes("When")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        designer->selectRow(c.row);
        EXPECT_EQ(typeDefault(QString::fromUtf8(c.typed)), c.taken);
        EXPECT_EQ(field(c.row).string("Default"), c.stored);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(pane->defaultRefusalLine()->isVisibleTo(pane), !c.said.isEmpty());
        EXPECT_EQ(pane->defaultRefusalLine()->text(), c.said);
    }
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(pane->dateDefaultControl()->dateTime(), QDate(2008, 12, 31).startOfDay()) << "the picker shows the typed date";
    EXPECT_TRUE(box->isVisibleTo(pane));
    designer->selectRow(3);
    EXPECT_FALSE(box->isVisibleTo(pane)) << "an Options field's default is chosen in its pop-up alone";

    // A record that brings a default its field cannot take: shown as it is with the field's
    // words, and the commit stores nothing until it is mended.
    designer->selectRow(1);
    KTDict price = field(4);
    price.set("Default", QStringLiteral("Bogus"));
    designer->selectRow(4);
    EXPECT_EQ(box->text(), "Bogus");
    EXPECT_EQ(pane->defaultRefusalLine()->text(), "\u201CPrice\u201D takes a number.");
    const QString before = db->executeQuery("SELECT sql FROM sqlite_master WHERE name = 'T'")->rowAtIndex(0).stringAt(0);
    EXPECT_FALSE(designer->commitTable());
    EXPECT_EQ(db->executeQuery("SELECT sql FROM sqlite_master WHERE name = 'T'")->rowAtIndex(0).stringAt(0), before);
    EXPECT_TRUE(typeDefault("2"));
    EXPECT_TRUE(designer->commitTable());
    EXPECT_TRUE(db->executeQuery("SELECT sql FROM sqlite_master WHERE name = 'T'")->rowAtIndex(0).stringAt(0).contains("`Price` REAL DEFAULT '2'"));
    KTEnvironment::setBeepOverride({});
    QLocale::setDefault(saved);
}

TEST_F(TableOptionsPane, NamingFieldCheckBoxGoesThroughTheDesigner)
{
    designer->selectRow(1);
    pane->humanKey(true);
    designer->selectRow(4);
    pane->humanKey(true);
    EXPECT_FALSE(field(1).boolValue("HumanKey"));
    EXPECT_TRUE(field(4).boolValue("HumanKey"));
    pane->humanKey(false);
    EXPECT_FALSE(field(4).boolValue("HumanKey"));
}

}  // namespace
