/*
 * Lets tests drive an Overview without a visible document window: mouse events go straight to its
 * widgets, and what the buttons ask for ends up as text in a list that tests compare. The fixture
 * fills the document before it builds the Overview on it, then resizes and refreshes the view so
 * that the boxes are laid out for a known size. Modifier keys come from an override in
 * KTEnvironment, not from the mouse events, and settings are reset around each test because they
 * are shared.
 */
#pragma once
// A new document with a few objects of every kind, and an Overview that records the document
// operations its buttons ask for instead of opening views.

#include "document/MyDocument.h"
#include "panels/DVOverview.h"
#include "panels/DVOverviewStyle.h"
#include "panels/KTOverviewBG.h"
#include "platform/KTEnvironment.h"
#include "platform/KTSettings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class RecordingOverview : public DVOverview {
public:
    using DVOverview::DVOverview;
    // Grows with each operation until a test clears it.
    QStringList calls;
    // Rows each list showed when the last call was made.
    QList<int> rowsAtCall;
    QMap<QString, bool> refused;  // sections a test login refuses

protected:
    void performDocumentOperation(const QString& operation, const QString& name) override
    {
        // A null name means the operation was asked for without one and gives
        // "switchToFormDesignView()"; an empty but non-null name is kept as an argument, as in
        // "switchToQueryView("")".
        calls << (name.isNull() ? operation + "()" : QString("%1(\"%2\")").arg(operation, name));
        rowsAtCall.clear();
        for (int k = 0; k < 5; ++k)
            rowsAtCall << list(k)->numberOfRows();
    }
    std::optional<bool> isAllowedTo(const QString& section) override
    {
        // With nothing refused the document's own login decides; once the map has an entry, it
        // alone decides and sections not in it are allowed.
        if (refused.isEmpty())
            return DVOverview::isAllowedTo(section);
        return !refused.value(section, false);
    }
};

// Mouse clicks sent straight to a widget, as the window system would deliver them.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& point)
{
    // Qt reports the buttons still down after the event, so a release carries none while a press
    // or double click carries the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void click(QWidget* widget, const QPoint& point)
{
    sendMouse(widget, QEvent::MouseButtonPress, point);
    sendMouse(widget, QEvent::MouseButtonRelease, point);
}
inline void doubleClick(QWidget* widget, const QPoint& point)
{
    // A double click arrives as press, release, double click, release, so the row is already
    // selected by the first click when the double click comes.
    click(widget, point);
    sendMouse(widget, QEvent::MouseButtonDblClick, point);
    sendMouse(widget, QEvent::MouseButtonRelease, point);
}
inline KTDict namedRecord(const QString& name)
{
    KTDict d = KTDict::make();
    d.set("Name", name);
    return d;
}

class OverviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTSettings::standard().setValue("Animations", false);
        KTSettings::standard().setValue("DVOverviewStyle", "Perforated");
        // Removed rather than set to false, so each test starts from the default even after one
        // that switched it on.
        KTSettings::standard().remove("DVUseConservativeOverviewStyle");
        doc.reset(MyDocument::initWithType("Kelto"));
        ASSERT_TRUE(doc);
        for (const char* t : {"Customers", "Orders", "Products"})
            doc->tables().append(namedRecord(t));
        for (const char* q : {"Big orders", "Late payers"})
            doc->queries().append(namedRecord(q));
        doc->forms().append(namedRecord("Order entry"));
        doc->reports().append(namedRecord("Monthly sales"));
        for (const char* s : {"Send reminders", "Clean up"})
            doc->scripts().append(namedRecord(s));
        // Set before the Overview exists, since its heading comes from this title without
        // extension and marker: "Shop".
        window.setWindowTitle("Shop.kelto[*]");
        overview = std::make_unique<RecordingOverview>(doc.get(), doc->database(), &window, true);
        // Tests that check whether boxes fit count on this height of 560; the refresh then lays
        // the boxes out for it.
        overview->view()->resize(745, 560);
        overview->refresh();
    }
    void TearDown() override
    {
        // The Overview was given a plain pointer to the document, so it goes first.
        overview.reset();
        doc.reset();
        // An empty function removes the override; hold({}) would leave one in place that reports
        // no keys.
        KTEnvironment::setModifiersOverride({});
        KTSettings::standard().setValue("DVOverviewStyle", "Perforated");
    }
    void hold(Qt::KeyboardModifiers modifiers)
    {
        KTEnvironment::setModifiersOverride([modifiers] { return modifiers; });
    }

    std::unique_ptr<MyDocument> doc;
    QWidget window;
    std::unique_ptr<RecordingOverview> overview;
};
