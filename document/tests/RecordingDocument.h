/*
 * Takes the place of a real document in tests: the overridden operations do no work and go through
 * note(), which appends one text to calls and replaces lastSender. A test sends commands to the
 * document, then reads calls in order to see which operations arrived and with what argument.
 * Operations that pass no sender set lastSender back to null, so it describes the latest call
 * alone.
 */
#pragma once
// A document that records the operations sent to it instead of opening views.

#include "document/MyDocument.h"

#include <QStringList>
#include <QUrl>

class RecordingDocument : public MyDocument {
public:
    // Oldest first; nothing here empties it, so a test compares the whole history or clears it
    // between steps.
    QStringList calls;
    QObject* lastSender = nullptr;

    // The comma operator records the call and then yields true, so the caller sees a save that
    // succeeded.
    bool saveDatabase() override { return note("saveDatabase"), true; }
    void vacuuuuuum() override { note("vacuuuuuum"); }
    void import() override { note("import"); }
    void switchToOverview(bool) override { note("switchToOverview"); }
    void switchToSQLView() override { note("switchToSQLView"); }
    void switchToTableDesignView(const QString& name) override { note("switchToTableDesignView", name); }
    void switchToTableEditView(const QString& name) override { note("switchToTableEditView", name); }
    // A null name is recorded as switchToQueryView(null), which keeps it apart from an empty one,
    // recorded without parentheses.
    void switchToQueryView(const QString& name) override { note("switchToQueryView", name.isNull() ? "null" : name); }
    void switchToFormDesignView(const QString& name) override { note("switchToFormDesignView", name); }
    void switchToReportView(const QString& name, QObject*) override { note("switchToReportView", name); }
    void switchToScriptView(const QString& name) override { note("switchToScriptView", name); }
    void switchToRelationshipsView() override { note("switchToRelationshipsView"); }
    void switchToBrowserView(const QUrl& url) override { note("switchToBrowserView", url.toString()); }
    void switchToFindView(const QString& text) override { note("switchToFindView", text); }
    void switchToScriptRun(const QString& name) override { note("switchToScriptRun", name); }
    void addNewTab(QObject* sender) override { note("addNewTab", {}, sender); }
    void closeTabButton(QObject* sender) override { note("closeTabButton", {}, sender); }
    void previousTab(QObject* sender) override { note("previousTab", {}, sender); }
    void nextTab(QObject* sender) override { note("nextTab", {}, sender); }
    void runPageLayout(QObject* sender) override { note("runPageLayout", {}, sender); }
    void toggleSourceList() override { note("toggleSourceList"); }
    void toggleTabBar(QObject* sender) override { note("toggleTabBar", {}, sender); }

private:
    void note(const QString& op, const QString& argument = {}, QObject* sender = nullptr)
    {
        // "abc" sent to switchToFindView gives switchToFindView(abc); an empty text gives
        // switchToFindView.
        calls << (argument.isEmpty() ? op : op + "(" + argument + ")");
        lastSender = sender;
    }
};
