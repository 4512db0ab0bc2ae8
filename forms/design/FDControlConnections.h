#pragma once
// Connections between placed controls, the designer's side: finding the control a connection
// line is dropped on, the floating Actions and Outlets panels that list what the destination's
// control class offers, the double click on a row that makes or removes the connection, and the
// panels' fading.
//
// A connection is kept in the source's info: "Target" (the destination's "UUID") and "Action"
// (a method name ending in a colon), or "Outlet Value" (the destination's "UUID") and "Outlet
// Key". The form view applies these stored keys itself when it builds a form.
//
// No gesture of the designer starts a connection line yet, so the panels are only shown when
// beginTargetActionForPoint() is called.

#include "forms/design/FDActionOutletObjectView.h"
#include "toolkit/controls/HUDWindow.h"

#include "platform/KTDict.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class FDCanvas;
class FDControl;

class FDControlConnections : public QObject, public HUDWindowDelegate, public FDActionOutletTarget {
    Q_OBJECT
public:
    explicit FDControlConnections(FDCanvas* canvas);
    ~FDControlConnections() override;

    // Class name of a real control -> {"Actions": titles, "Outlets": titles}. A row title's
    // method name (FDActionOutletObjectView::makeIntoMethod) plus ":" is the stored action.
    static KTDict controlDefinitions();
    // The name a control is listed under: the class name its stored form carries.
    static QString definitionName(const QWidget* control);
    KTDict def() const { return def_; }

    HUDWindow* actions() const { return actions_; }
    HUDWindow* outlets() const { return outlets_; }
    FDActionOutletObjectView* actionsOBV() const { return actionsOBV_; }
    FDActionOutletObjectView* outletsOBV() const { return outletsOBV_; }
    FDControl* sfdc() const { return sfdc_; }
    FDControl* dfdc() const { return dfdc_; }

    // The source's connection line ends at the point (canvas coordinates): the back-most other
    // control there becomes the destination and the panels list what it offers. False, and the
    // panels fade out, when no control lies there.
    bool beginTargetActionForPoint(const QPointF& point, FDControl* source);

    // A double click in one of the lists: a marked row connects, no marked row disconnects.
    void doubleAction(FDActionOutletObjectView* list, int row, const std::optional<QString>& name) override;

    // Fading: in from hidden (or on from where a running fade stands), out on the close widget.
    void fadeWindowIn(HUDWindow* panel);
    bool windowShouldClose(HUDWindow* panel) override;
    void fade();
    qreal alpha() const { return alpha_; }
    bool isFading() const { return timer_.isActive(); }
    bool shouldFadeOut() const { return shouldFadeOut_; }

private:
    void setAlpha(qreal alpha);

    QPointer<FDCanvas> canvas_;
    KTDict def_;
    HUDWindow* actions_ = nullptr;
    HUDWindow* outlets_ = nullptr;
    FDActionOutletObjectView* actionsOBV_ = nullptr;
    FDActionOutletObjectView* outletsOBV_ = nullptr;
    QPointer<FDControl> sfdc_, dfdc_;
    QPointer<QWidget> snsc_, dnsc_;
    QTimer timer_;
    bool shouldFadeOut_ = false;
    qreal alpha_ = 1.0;
};
