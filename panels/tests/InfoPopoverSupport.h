/*
 * Gives the popover tests a real window and controller over a document that notes requests as text
 * instead of switching views. A test calls open() with a heading and a record, acts on the
 * controller, then reads calls, the record or shown(). Settings and overrides are shared by the
 * whole process, so the fixture's destructor resets them.
 */
#pragma once
// A document window with a few objects of every kind, whose document records the views it is
// asked to open, and the info popover of that window. Animations are off unless a test turns
// them on; the beep is counted.

#include "document/MyDocument.h"
#include "panels/info/KTInfoController.h"
#include "panels/info/KTInfoWindow.h"
#include "platform/KTEnvironment.h"
#include "platform/KTModalAlert.h"
#include "platform/KTSettings.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimationClock.h"

#include <QApplication>
#include <QStringList>

class PopoverDocument : public MyDocument {
public:
    // Requests in order, such as "switchToTableDesignView(Customers)".
    QStringList calls;

    PopoverDocument()
    {
        for (const char* t : {"Customers", "Orders"})
            tables_.append(KTDict{{"Name", t}});
        queries_.append(KTDict{{"Name", "Big orders"}, {"Table Name", "Orders"}});
        // This form shares a table's name but draws on another; "Order list" below names its table
        // in a different case.
        forms_.append(KTDict{{"Name", "Customers"}, {"Content Table", "Elsewhere"}});
        forms_.append(KTDict{{"Name", "Customer card"}, {"Content Table", "Customers"}});
        forms_.append(KTDict{{"Name", "Order list"}, {"Content Table", "orders"}});
        reports_.append(KTDict{{"Name", "Monthly"}});
        scripts_.append(KTDict{{"Name", "Remind"}});
    }
    void switchToTableDesignView(const QString& n) override { note("switchToTableDesignView", n); }
    void switchToTableEditView(const QString& n) override { note("switchToTableEditView", n); }
    void switchToQueryView(const QString& n) override { note("switchToQueryView", n); }
    void switchToQueryViewInForm(const QString& n) override { note("switchToQueryViewInForm", n); }
    void switchToFormDesignView(const QString& n) override { note("switchToFormDesignView", n); }
    void switchToFormDataView(const QString& n) override { note("switchToFormDataView", n); }
    void switchToReportView(const QString& n, QObject*) override { note("switchToReportView", n); }
    void switchToScriptView(const QString& n) override { note("switchToScriptView", n); }
    void switchToScriptRun(const QString& n) override { note("switchToScriptRun", n); }

private:
    void note(const char* op, const QString& name) { calls << QStringLiteral("%1(%2)").arg(QLatin1String(op), name); }
};

// The window is built with the document's address, so doc must stay declared first; it is then
// destroyed last.
struct PopoverFixture {
    PopoverDocument doc;
    DVDocumentWindow window{&doc};
    QWidget* list = nullptr;
    KTInfoController* info = nullptr;
    int beeps = 0;

    PopoverFixture()
    {
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        // The callback captures this fixture, so it must be removed before the fixture goes.
        KTEnvironment::setBeepOverride([this] { ++beeps; });
        list = new QWidget;
        window.setCentralWidget(list);
        window.setGeometry(100, 100, 640, 480);
        window.show();
        info = new KTInfoController(&window);
    }
    ~PopoverFixture()
    {
        KTEnvironment::setBeepOverride({});
        KTModalAlert::setResponder({});
        KTSettings::standard().setValue(QStringLiteral("Animations"), true);
    }
    // What the source list does for an object row's action button.
    void open(const QString& heading, const KTDict& record, const QRectF& row = QRectF(0, 40, 180, 20))
    {
        // An earlier open() may have ended on the inspector, so the menu page is put back first.
        info->switchToMenu();
        info->showForView(list, row, record, heading);
    }
    // Finds the first record with exactly this name, case included, or returns an empty one. The
    // copy shares its contents with the list's record.
    KTDict record(const KTList& list, const QString& name) const
    {
        for (const KTDict& d : list.dicts())
            if (d.string("Name") == name)
                return d;
        return KTDict();
    }
    bool shown() const { return info->infoWindow()->isVisible(); }
};
