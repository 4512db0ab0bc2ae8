// Pictures of a document window on its Overview in the four styles and of the Inspector panel,
// saved as PNG files in a temporary folder (or in $KELTO_GALLERY_DIR, to look at them).
#include "panels/tests/OverviewTestSupport.h"

#include "panels/DVInspector.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "platform/testing/KTGallery.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/DVDocumentWindow.h"

#include <QDateTime>

TEST(OverviewGallery, DocumentWindowInEveryStyle)
{
    KTGallery g;
    KTSettings::standard().setValue("Animations", false);
    // Makes the document build a real DVOverview for its first tab, so it has to come before
    // makeWindowControllers().
    DVOverview::registerWithTabs();
    std::unique_ptr<MyDocument> doc(MyDocument::initWithType("Kelto"));
    for (const char* t : {"Customers", "Orders", "Order Lines", "Products", "Suppliers"})
        doc->tables().append(namedRecord(t));
    // With the five above this makes 35 tables; at 17 points a row they need 595 points, more than
    // a 640-point window has left under the heading band, so the pictures also show a box whose
    // list must scroll.
    for (int i = 1; i <= 30; ++i)
        doc->tables().append(namedRecord(QString("Archive %1").arg(i)));
    for (const char* q : {"Big orders", "Late payers", "Stock below minimum"})
        doc->queries().append(namedRecord(q));
    for (const char* f : {"Customer card", "Order entry"})
        doc->forms().append(namedRecord(f));
    for (const char* r : {"Monthly sales", "Invoice", "Price list", "Address labels"})
        doc->reports().append(namedRecord(r));
    doc->scripts().append(namedRecord("Send reminders"));
    doc->makeWindowControllers();
    DVDocumentWindow* window = doc->window();
    ASSERT_TRUE(window);
    window->resize(1000, 640);
    window->show();
    QApplication::processEvents();
    // Either cast gives null when the first tab holds something else, and the assertions then stop
    // the test before the pointer is used.
    auto* background = qobject_cast<KTOverviewBG*>(doc->tabView()->selectedTabViewItem()->view());
    ASSERT_TRUE(background);
    auto* overview = qobject_cast<DVOverview*>(background->overview());
    ASSERT_TRUE(overview);
    // Row 1 is "Late payers", so every picture shows a selected row.
    overview->list(1)->selectRowIndexes({1});
    for (const char* style : {"Perforated", "Dark", "Light", "Clouds"}) {
        KTSettings::standard().setValue("DVOverviewStyle", style);
        // The stored value alone does not restyle an open Overview; the notice does, and the
        // events processed next let it repaint before the picture is taken.
        KTNotificationCenter::defaultCenter().post("DVOverviewStyle_Update");
        QApplication::processEvents();
        g.save(QString("Overview %1").arg(style), window);
    }
    // Settings outlive this test, so the style the other tests start from is put back.
    KTSettings::standard().setValue("DVOverviewStyle", "Perforated");
    KTNotificationCenter::defaultCenter().post("DVOverviewStyle_Update");

    DVInspector* inspector = DVInspector::sharedInspector();
    KTDict ann = KTDict::make();
    ann.set("Name", "Ann");
    // The keys carry the kind and name of the record shown below, type 1 being "Query"; with
    // another name the switches would show as off.
    ann.set("Permissions", KTDict{{"Query/Late payers/data/Read", true}, {"Query/Late payers/design/Read", true}});
    doc->users().append(ann);
    KTDict query = doc->queries().dictAt(1);
    query.set("Creation Date", QDateTime(QDate(2008, 3, 1), QTime(9, 30)));
    query.set("Modified Date", QDateTime(QDate(2008, 4, 2), QTime(16, 5)));
    query.set("Search Keywords", "payments, reminders");
    inspector->setObject(query, 1, doc.get());
    inspector->show();
    QApplication::processEvents();
    g.save("Inspector", inspector->window());
    // The panel is shared between tests, so it lets go of the record before the document closes;
    // this also gives the picture of its small, empty state.
    inspector->selectNothing();
    QApplication::processEvents();
    g.save("Inspector empty", inspector->window());
    inspector->hide();
    doc->close();
    // Replaces the maker registered at the start with an empty one, so that it does not carry over
    // into later tests.
    DVTabControllerFactory::registerMaker("DVOverview", {});
}
