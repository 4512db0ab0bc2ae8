#pragma once
// The controller of a tab whose real view is not part of this build: its view carries the tab
// type and tells the user that the view is not available. It answers no optional message, so
// it never pretends to save, reload or have a toolbar.

#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabController.h"

#include <QObject>
#include <QPointer>

class DVPlaceholderTabController : public QObject, public DVTabController {
    Q_OBJECT
public:
    DVPlaceholderTabController(const QString& tabType, const QString& title);
    ~DVPlaceholderTabController() override;
    DVIdentifiedView* view() override;

    // A placeholder view that is its own controller (views the document opens directly).
    static DVIdentifiedView* makeSelfControlledView(const QString& tabType, const QString& title);

private:
    QPointer<DVIdentifiedView> view_;
};
