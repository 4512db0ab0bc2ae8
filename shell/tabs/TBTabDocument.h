#pragma once
// What the tab manager and the tab bar ask of the document that owns the tabs. The document
// also hears the tab view's notices that the bar passes on: it answers KTTabViewDelegate for
// those it wants (tested with dynamic_cast before each call).

#include "platform/KTDict.h"

#include <QString>

class QObject;

class TBTabDocument {
public:
    virtual ~TBTabDocument() = default;
    // The record of a kind ("Table*", "Quer*", "Form*", "Report*", "Script*") and name; none
    // for any other kind or an unknown name.
    virtual KTDict dictionaryForName(const QString& name, const QString& type) = 0;
    // The switch step: clean up what was left, toolbar and refresh of what is shown. Either
    // may be null; "to" is anything that has a view (a controller, a tab item or a view).
    virtual void documentDidSwitchFromView(QObject* from, QObject* to) = 0;
    // While set, no clean-up, refresh or toolbar change happens.
    virtual void ignoreTabCleanupsAndRefereshes(bool ignore) = 0;
};
