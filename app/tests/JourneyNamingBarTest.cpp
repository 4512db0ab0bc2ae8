// The naming bar of a new form as a person meets it by accident: a double click on the FORMS
// heading of the source list opens a new form with its naming bar; Escape takes it back, and so
// does leaving it for another tab without a name. Neither leaves a form behind nor marks the
// document changed. Escape while renaming keeps the old name.

#include "app/tests/KTJourney.h"

#include "core/data/KTDatabase.h"
#include "design/DVTableDesignView.h"
#include "forms/design/DVFormDesignController.h"
#include "scripting/editor/KTScriptViewController.h"

#include <QLineEdit>

namespace {

QStringList formNames(MyDocument* doc)
{
    QStringList names;
    for (const KTDict& f : doc->forms().dicts())
        names << f.string(QStringLiteral("Name"));
    return names;
}

}  // namespace

class JourneyNamingBar : public Journey {
protected:
    // Double-clicks the source list's heading of a kind ("FORMS"), as a person does.
    void doubleClickHeading(MyDocument* doc, const QString& heading)
    {
        KTNewSourceList* list = doc->sourceList();
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int r = 0; r < list->numberOfRows() && row < 0; ++r)
            if (list->itemAtRow(r).data().toString().compare(heading, Qt::CaseInsensitive) == 0)
                row = r;
        ASSERT_GE(row, 0) << "no heading " << heading.toStdString();
        list->scrollTo(list->itemAtRow(row));
        const QPoint at = list->rectOfRow(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }

    // The form designer in front with its naming bar open, after a double click on FORMS.
    DVFormDesignController* newFormFromHeading(MyDocument* doc)
    {
        doubleClickHeading(doc, QStringLiteral("FORMS"));
        auto* designer = qobject_cast<DVFormDesignController*>(selectedController(doc));
        EXPECT_NE(designer, nullptr);
        if (!designer)
            return nullptr;
        settleUntil([&] { return designer->isNamePanelOpen(); });
        EXPECT_TRUE(designer->isNamePanelOpen());
        return designer;
    }
};

TEST_F(JourneyNamingBar, EscapeOrLeavingTheBarOfANewFormMakesNoForm)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList before = formNames(doc);
    const QStringList tabsBefore = tabLabels(doc);
    ASSERT_FALSE(doc->isDocumentEdited());

    // Escape in the name field: the bar and the new form's tab go.
    {
        DVFormDesignController* designer = newFormFromHeading(doc);
        ASSERT_NE(designer, nullptr);
        QPointer<QObject> alive(designer);
        QTest::keyClick(designer->nameField(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(alive.isNull() || !designer->isNamePanelOpen());
        EXPECT_EQ(tabLabels(doc), tabsBefore);
        EXPECT_EQ(formNames(doc), before);
        EXPECT_FALSE(doc->isDocumentEdited());
    }

    // The bar left for another tab without a name: nothing is made, at once or on closing.
    {
        DVFormDesignController* designer = newFormFromHeading(doc);
        ASSERT_NE(designer, nullptr);
        QTest::keyClicks(designer->nameField(), QStringLiteral("x"));
        QTest::keyClick(designer->nameField(), Qt::Key_Backspace);
        clickTab(doc, tabsBefore.first());
        EXPECT_EQ(formNames(doc), before);
        EXPECT_FALSE(sourceListRows(doc).contains(QStringLiteral("untitled 1")));
        EXPECT_FALSE(doc->isDocumentEdited());
        for (const QString& label : tabLabels(doc))
            if (!tabsBefore.contains(label))
                clickTabClose(doc, label);
        EXPECT_EQ(formNames(doc), before);
        EXPECT_FALSE(doc->isDocumentEdited());
    }

    // The Cancel button does what Escape does.
    {
        DVFormDesignController* designer = newFormFromHeading(doc);
        ASSERT_NE(designer, nullptr);
        ASSERT_NE(designer->cancelButton(), nullptr);
        QTest::mouseClick(designer->cancelButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(tabLabels(doc), tabsBefore);
        EXPECT_EQ(formNames(doc), before);
        EXPECT_FALSE(doc->isDocumentEdited());
    }
}

TEST_F(JourneyNamingBar, EscapeWhileRenamingAFormKeepsItsName)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList before = formNames(doc);
    ASSERT_FALSE(before.isEmpty());
    const QString form = before.first();
    openFromSourceList(doc, form, Qt::AltModifier);  // Alt: the designer
    auto* designer = qobject_cast<DVFormDesignController*>(selectedController(doc));
    ASSERT_NE(designer, nullptr);
    designer->askForNameOpenButton();
    settle();
    ASSERT_TRUE(designer->isNamePanelOpen());
    designer->nameField()->selectAll();
    QTest::keyClicks(designer->nameField(), QStringLiteral("Other Name"));
    QTest::keyClick(designer->nameField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(designer->isNamePanelOpen());
    EXPECT_EQ(formNames(doc), before);
    EXPECT_TRUE(tabLabels(doc).contains(form));
}

TEST_F(JourneyNamingBar, ANewScriptsNamingBarLeftWithEscapeOrUnnamedMakesNoScript)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const qsizetype scripts = doc->scripts().count();
    const QStringList tabsBefore = tabLabels(doc);
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "another tab");
        doubleClickHeading(doc, QStringLiteral("SCRIPTS"));
        auto* editor = qobject_cast<KTScriptViewController*>(selectedController(doc));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(settleUntil([&] { return editor->nameField()->isVisible() && editor->nameField()->isEnabled(); }));
        if (escape)
            QTest::keyClick(editor->nameField(), Qt::Key_Escape);
        else
            clickTab(doc, tabsBefore.first());
        settle();
        for (const QString& label : tabLabels(doc))
            if (!tabsBefore.contains(label))
                clickTabClose(doc, label);
        EXPECT_EQ(tabLabels(doc), tabsBefore);
        EXPECT_EQ(doc->scripts().count(), scripts);
        EXPECT_FALSE(doc->isDocumentEdited());
    }
}

TEST_F(JourneyNamingBar, ANewTablesNamingPanelLeftWithEscapeOrUnnamedMakesNoTable)
{
    MyDocument* doc = openSample();
    ASSERT_NE(doc, nullptr);
    const QStringList tables = doc->database()->tablesList();
    const QStringList tabsBefore = tabLabels(doc);
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "another tab");
        doubleClickHeading(doc, QStringLiteral("TABLES"));
        auto* designer = qobject_cast<DVTableDesignView*>(selectedController(doc));
        ASSERT_NE(designer, nullptr);
        ASSERT_TRUE(settleUntil([&] { return designer->askForNameText()->isVisible(); }));
        if (escape)
            QTest::keyClick(designer->askForNameText(), Qt::Key_Escape);
        else
            clickTab(doc, tabsBefore.first());
        settle();
        for (const QString& label : tabLabels(doc))
            if (!tabsBefore.contains(label))
                clickTabClose(doc, label);
        EXPECT_EQ(tabLabels(doc), tabsBefore);
        EXPECT_EQ(doc->database()->tablesList(), tables);
        EXPECT_FALSE(doc->isDocumentEdited());
    }
}
