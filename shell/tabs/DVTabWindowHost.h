#pragma once
// What the tabs ask of the document window that shows them. The document window answers
// this interface; the document finds it with dynamic_cast on its window widget.

#include <QString>

class KTToolbar;
class QObject;
class QWidget;

class DVTabWindowHost {
public:
    virtual ~DVTabWindowHost() = default;

    // The document shown in the window (answers TBTabDocument).
    virtual QObject* hostDocument() const = 0;

    // The window's toolbar, or none. Installing a toolbar shows its widget in the window in
    // place of the previous one; the window owns it from then on and lets the previous go.
    virtual KTToolbar* windowToolbar() const = 0;
    virtual void setWindowToolbar(KTToolbar* toolbar) = 0;
    // Whether the tab bar is hidden (the tab's own toolbar then shows its baseline separator).
    virtual bool isTabBarHidden() const = 0;

    // The mode table beside the source list: select a row, or clear its selection.
    virtual void selectModeRow(int row) = 0;
    virtual void clearModeSelection() = 0;
    // The kind of the last clicked source-list row.
    virtual QString myMode() const = 0;
};
