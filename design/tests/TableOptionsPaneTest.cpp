// The options pane: what it shows for a selection, and what its controls write into the
// selected field's working record.

#include "design/DVTableOptionsPane.h"
#include "design/tests/DesignTestSupport.h"

#include <QComboBox>
#include <QDateTimeEdit>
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
