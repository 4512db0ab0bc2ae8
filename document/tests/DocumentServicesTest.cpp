// How a view below the document finds and holds the open document: by its object, by a widget of
// its window, and through a guarded pointer that never outlives the document.

#include "core/data/KTDocumentServices.h"
#include "document/MyDocument.h"
#include "platform/KTSettings.h"
#include "shell/window/DVDocumentWindow.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opens a document with its window and takes both down again. The window is held by a QPointer,
// which turns null by itself if something else deletes the window first.
struct OpenDocument {
    std::unique_ptr<MyDocument> doc = std::make_unique<MyDocument>();
    QPointer<DVDocumentWindow> window;
    OpenDocument()
    {
        KTSettings::standard().setValue("Animations", false);
        window = doc->loadDocumentWindow();
        doc->windowControllerDidLoadNib(window);
    }
    ~OpenDocument()
    {
        // The document goes first and the window after it. Deleting through the QPointer does
        // nothing if the window is already gone, and the test that resets `doc` early relies on
        // reset() being harmless a second time.
        doc.reset();
        delete window.data();
    }
};

}  // namespace

TEST(DocumentServices, AWidgetFindsTheDocumentOfItsOwnWindowOnly)
{
    // With two documents open, a lookup that returned just any open document would fail.
    OpenDocument first, second;
    auto* deep = new QWidget(new QWidget(first.window));
    QWidget stranger;
    auto* strangerChild = new QWidget(&stranger);

    const struct {
        const char* what;
        const QWidget* widget;
        KTDocumentServices* expected;
    } cases[] = {
        {"the window itself", first.window, first.doc.get()},
        {"a widget deep inside it", deep, first.doc.get()},
        {"the other document's window", second.window, second.doc.get()},
        {"a window of no document", &stranger, nullptr},
        {"a child of such a window", strangerChild, nullptr},
        {"no widget", nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KTDocumentServices::forWindow(c.widget), c.expected) << c.what;

    EXPECT_EQ(KTDocumentServices::of(first.doc.get()), first.doc.get());
    // of() takes the document object itself; a window is not accepted here, although forWindow()
    // finds the document from it.
    EXPECT_EQ(KTDocumentServices::of(first.window), nullptr);
    EXPECT_EQ(KTDocumentServices::of(nullptr), nullptr);
}

TEST(DocumentServices, NothingReachesADocumentOnceItIsGone)
{
    OpenDocument open;
    auto* inside = new QWidget(open.window);
    KTDocumentServices::Pointer held = open.doc.get();
    KTDocumentServices::Pointer empty;
    ASSERT_EQ(held.get(), open.doc.get());
    EXPECT_FALSE(empty);

    open.doc.reset();  // the window outlives its document
    // The lookup from `inside` below needs a live widget, so the window must have survived its
    // document.
    ASSERT_TRUE(open.window);
    EXPECT_FALSE(held);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(KTDocumentServices::forWindow(inside), nullptr);
}
