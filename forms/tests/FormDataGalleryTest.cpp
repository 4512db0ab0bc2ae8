// A generated form in its data tab with the record bar, then a nested form opened from its
// relationship field, drawn to pictures for a person to look at.

#include "FormDataTestSupport.h"
#include "core/data/RelationshipDefinition.h"
#include "forms/data/DVFormDataContainer.h"
#include "forms/data/FESourceList.h"
#include "forms/design/FDFormGenerator.h"
#include "platform/testing/KTGallery.h"
#include "shell/tabs/DVIdentifiedView.h"

#include <QTabWidget>
#include <gtest/gtest.h>

// Fills two related tables, generates a form for each, and saves one picture of the Authors form
// and one of a Books form nested in it. The relationship data and both forms have to exist before
// the container is opened and the nested editor started. The few checks only make sure that the
// intended record is on screen when each picture is taken.
TEST(FormDataGallery, GeneratedFormWithRecordBarAndNestedForm)
{
    FormDataDocument d;
    d.addTable("Authors", {"Name:Text", "Born:Date", "Living:Yes/No", "Notes:Text", "Books:Relationship"}, false);
    d.addTable("Books", {"Title:Text", "Year:Number", "Authors:Relationship"}, false);
    d.addRows("Authors", "Name", {"Ursula Le Guin", "Frank Herbert", "Jane Austen", ""});
    d.addRows("Books", "Title", {"The Dispossessed", "The Left Hand of Darkness", "Dune", "Emma"});
    // A relationship field holds the ids of linked rows separated by commas. The next two updates
    // set the other side, so both tables agree on the link.
    d.db->executeQuery("UPDATE Authors SET Books = '1,2', Living = '0', Notes = 'Earthsea' WHERE id = 1");
    d.db->executeQuery("UPDATE Books SET Authors = '1', Year = 1974 WHERE id = 1");
    d.db->executeQuery("UPDATE Books SET Authors = '1', Year = 1969 WHERE id = 2");
    ASSERT_TRUE(FDFormGenerator::generateForm(&d.doc, "Authors"));
    ASSERT_TRUE(FDFormGenerator::generateForm(&d.doc, "Books"));

    DVFormDataContainer c("Authors", d.db.get(), &d.window, &d.doc);
    c.view()->resize(900, 520);
    c.view()->show();
    c.superviewDidChange(nullptr);
    c.activeEditor()->recordBar()->selectRow(0);
    EXPECT_EQ(c.activeEditor()->shownRecord(), "1");
    KTGallery gallery;
    gallery.save("form-data-generated", c.view());

    const KTDict line = RelationshipDefinition::makeLine("Authors", "Books", "Books", "Authors", 2);
    c.activeEditor()->beginRelEditWithParentRowId("1", "Books", "1,2", line, "Books", false);
    ASSERT_EQ(c.tabView()->count(), 2);
    // Rows count from 0 while ids start at 1, so the second row of the list "1,2" is record "2".
    c.activeEditor()->recordBar()->selectRow(1);
    EXPECT_EQ(c.activeEditor()->shownRecord(), "2");
    gallery.save("form-data-nested", c.view());
}
