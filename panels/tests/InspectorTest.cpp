#include "panels/DVInspector.h"

#include "document/MyDocument.h"
#include "platform/KTSegmentedControl.h"
#include "security/DVLogin.h"
#include "platform/KTSettings.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/controls/KTShownText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

KTDict user(const QString& name, const KTDict& permissions)
{
    KTDict u = KTDict::make();
    u.set("Name", name);
    u.set("Permissions", permissions);
    return u;
}

class Inspector : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        inspector = DVInspector::sharedInspector();
        inspector->selectNothing();
        sales = KTDict::make();
        sales.set("Name", "Sales");
    }
    void TearDown() override
    {
        inspector->selectNothing();
        doc.reset();
    }
    std::vector<bool> segments(KTSegmentedControl* control) const
    {
        std::vector<bool> out;
        for (int i = 0; i < control->segmentCount(); ++i)
            out.push_back(control->isSelectedForSegment(i));
        return out;
    }

    std::unique_ptr<MyDocument> doc;
    DVInspector* inspector = nullptr;
    KTDict sales;
};

}  // namespace

TEST_F(Inspector, IsOneSharedPanel)
{
    EXPECT_EQ(DVInspector::sharedInspector(), inspector);
    EXPECT_TRUE(inspector->window()->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(inspector->nameFieldView()->text(), "No Selection");
    EXPECT_EQ(inspector->typeImageName(), "NoSelection");
    EXPECT_FALSE(inspector->typeImageField()->pixmap().isNull());
}

// A record grows the panel to 399 points with its top edge 19 points higher; clearing returns
// it to 67 points, and clearing again leaves it where it is.
TEST_F(Inspector, GrowsForARecordAndShrinksWhenCleared)
{
    const QRectF empty = RNGeometry::frame(inspector->window());
    ASSERT_EQ(empty.height(), 67);
    inspector->setObject(sales, 1, doc.get());
    const QRectF full = RNGeometry::frame(inspector->window());
    EXPECT_EQ(full.height(), 399);
    EXPECT_EQ(full.y(), empty.y() - 313);
    EXPECT_EQ(full.top() + full.height(), empty.y() + 67 + 19);
    // Another record keeps the size.
    inspector->setObject(sales, 2, doc.get());
    EXPECT_EQ(RNGeometry::frame(inspector->window()), full);
    inspector->selectNothing();
    EXPECT_EQ(RNGeometry::frame(inspector->window()), empty);
    EXPECT_TRUE(inspector->object().isNull());
    EXPECT_EQ(inspector->typeField()->text(), "No Selection");
    inspector->selectNothing();
    EXPECT_EQ(RNGeometry::frame(inspector->window()), empty);
}

// The chosen user's permission switches for the record, read and written under
// "<kind>/<name>/data|design/<right>".
TEST_F(Inspector, PermissionsOfTheChosenUser)
{
    KTDict ann = user("Ann", KTDict{{"Query/Sales/data/Write", true}});
    KTDict bob = user("Bob", KTDict{{"Query/Sales/design/Delete", true}, {"Form/Sales/data/Read", true}});
    doc->users().append(ann);
    doc->users().append(bob);
    inspector->setObject(sales, 1, doc.get());
    EXPECT_FALSE(inspector->permissionsView()->isHidden());
    EXPECT_EQ(inspector->currentUserPopUp()->count(), 2);
    EXPECT_EQ(inspector->currentUserPopUp()->currentText(), "Ann");
    KTSegmentedControl* data = inspector->dataSegmentedControl();
    KTSegmentedControl* design = inspector->designSegmentedControl();
    EXPECT_EQ(segments(data), std::vector<bool>({false, true}));
    EXPECT_EQ(segments(design), std::vector<bool>({false, false, false}));

    // Another user re-reads all five.
    inspector->currentUserPopUp()->setCurrentIndex(1);
    inspector->currentUser();
    EXPECT_EQ(segments(data), std::vector<bool>({false, false}));
    EXPECT_EQ(segments(design), std::vector<bool>({false, false, true}));

    // A click stores the segment's new state in the chosen user's permissions, in place.
    design->performClick(1);
    EXPECT_TRUE(bob.dict("Permissions").boolValue("Query/Sales/design/Write"));
    design->performClick(2);
    EXPECT_EQ(bob.dict("Permissions").value("Query/Sales/design/Delete"), QVariant(false));
    EXPECT_FALSE(ann.dict("Permissions").contains("Query/Sales/design/Write"));

    // A type outside 1 to 4 keeps the kind of the record before.
    inspector->setObject(sales, 9, doc.get());
    EXPECT_EQ(inspector->typeField()->text(), "Query");
    EXPECT_EQ(inspector->typeImageName(), "SourceList_Query_32");
    inspector->setObject(sales, 2, doc.get());
    EXPECT_EQ(inspector->typeField()->text(), "Form");
    EXPECT_EQ(segments(data), std::vector<bool>({false, false}));  // Ann has no form rights
}

TEST_F(Inspector, WithoutUsersTheSwitchesStayOff)
{
    inspector->setObject(sales, 3, doc.get());
    EXPECT_EQ(inspector->currentUserPopUp()->count(), 0);
    EXPECT_TRUE(inspector->permissionsView()->isHidden());
    KTSegmentedControl* data = inspector->dataSegmentedControl();
    const bool before = data->isSelectedForSegment(0);
    data->performClick(0);
    EXPECT_EQ(data->isSelectedForSegment(0), before);
}

// Dates, lock, name and keywords of the record; every edit goes straight into it.
TEST_F(Inspector, ShowsAndEditsTheRecord)
{
    KTDict dated = KTDict::make();
    dated.set("Name", "Old");
    dated.set("Creation Date", QDateTime(QDate(2008, 3, 1), QTime(9, 30)));
    dated.set("Modified Date", QDateTime(QDate(2008, 4, 2), QTime(10, 0)));
    dated.set("Locked", true);
    inspector->setObject(dated, 4, doc.get());
    EXPECT_TRUE(inspector->item1Field()->text().startsWith("Created: ")) << inspector->item1Field()->text().toStdString();
    EXPECT_TRUE(inspector->item1Field()->text().contains("2008"));
    EXPECT_TRUE(inspector->item2Field()->text().startsWith("Modified: "));
    EXPECT_TRUE(inspector->lockedCheckBox()->isChecked());
    EXPECT_EQ(inspector->typeImageName(), "SourceList_Scripts_32");

    // A record without dates (or with them only under the metadata keys) shows empty lines.
    sales.set("Meta: Date Created", QDateTime::currentDateTime());
    inspector->setObject(sales, 4, doc.get());
    EXPECT_EQ(inspector->item1Field()->text(), "");
    EXPECT_EQ(inspector->item2Field()->text(), "");
    EXPECT_FALSE(inspector->lockedCheckBox()->isChecked());
    EXPECT_FALSE(sales.contains("Search Keywords"));  // showing a record does not write to it

    // Every edit marks the document changed, so that closing asks to save it.
    EXPECT_FALSE(doc->isDocumentEdited());
    inspector->lockedCheckBox()->click();
    EXPECT_TRUE(sales.boolValue("Locked"));
    EXPECT_TRUE(doc->isDocumentEdited());
    doc->setChanged(false);
    inspector->searchKeywordsView()->setPlainText("weekly");
    EXPECT_TRUE(doc->isDocumentEdited());
    doc->setChanged(false);
    inspector->searchKeywordsView()->setPlainText("monthly totals");
    EXPECT_EQ(sales.string("Search Keywords"), "monthly totals");
    inspector->searchKeywordsView()->clear();
    EXPECT_EQ(sales.value("Search Keywords"), QVariant(QString("")));

    // The name field becomes editable with the button; its action renames the record.
    QLineEdit* name = inspector->nameFieldView();
    EXPECT_TRUE(name->isReadOnly());
    inspector->editButton();
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_EQ(name->font().pixelSize(), 12);
    // A rename goes through the document's name rule: no empty name, none another script has.
    doc->setChanged(false);
    doc->scripts().append(sales);
    KTDict other = KTDict::make();
    other.set("Name", "Other");
    doc->scripts().append(other);
    for (const char* refused : {"  ", "other"}) {
        name->setText(refused);
        inspector->nameField();
        EXPECT_EQ(sales.string("Name"), "Sales") << refused;
        EXPECT_EQ(name->text(), "Sales");
    }
    EXPECT_FALSE(doc->isDocumentEdited());
    name->setText("Weekly");
    inspector->nameField();
    EXPECT_EQ(sales.string("Name"), "Weekly");
    EXPECT_TRUE(doc->isDocumentEdited());
    inspector->editButton();
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(name->font().bold());
}

// Stored search keywords of four million characters on one line (more than a text view lays out
// at once) show their start, read-only, and stay as stored; the next record's are edited as ever.
TEST_F(Inspector, KeywordsTooLongToLayOutShowTheirStartAndStayAsStored)
{
    const QString keywords = QStringLiteral("keyword ").repeated(500000);
    KTDict tagged = KTDict::make();
    tagged.set("Name", "Tagged");
    tagged.set("Search Keywords", keywords);
    inspector->setObject(tagged, 4, doc.get());
    QPlainTextEdit* view = inspector->searchKeywordsView();
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->toPlainText(), KTShownText::editorPreview(keywords));
    view->selectAll();
    view->insertPlainText(QStringLiteral("typed"));
    EXPECT_EQ(tagged.string("Search Keywords"), keywords);
    EXPECT_FALSE(doc->isDocumentEdited());
    inspector->setObject(sales, 4, doc.get());
    EXPECT_FALSE(view->isReadOnly());
    view->setPlainText("weekly");
    EXPECT_EQ(sales.string("Search Keywords"), "weekly");
}

// Logged in as a user who is no administrator: the switches are neither shown nor set.
TEST_F(Inspector, OnlyAnAdministratorSeesAndSetsThePermissionSwitches)
{
    KTDict ann = user("Ann", KTDict{{"Query/Sales/data/Write", true}});
    doc->users().append(ann);
    doc->login(std::make_shared<DVLogin>(ann));
    inspector->setObject(sales, 1, doc.get());
    EXPECT_TRUE(inspector->permissionsView()->isHidden());
    inspector->dataSegmentedControl()->performClick(0);
    EXPECT_FALSE(ann.dict("Permissions").contains("Query/Sales/data/Read"));

    ann.dict("Permissions").set("Admin", true);
    inspector->setObject(sales, 1, doc.get());
    EXPECT_FALSE(inspector->permissionsView()->isHidden());
}
