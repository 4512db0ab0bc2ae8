#pragma once
// The live form view a script run may belong to, as the runner sees it (the form data view's
// FEView, through KTFormScriptBridge). A run without one answers "no form" to every form
// question. Rectangles are in the form's own coordinates (see KTFormScriptControl).

#include "shell/window/KTFormScriptHost.h"

#include <QList>
#include <QSizeF>
#include <QString>

class KTScriptFormView {
public:
    virtual ~KTScriptFormView() = default;
    // The "Name" of the form whose view this is.
    virtual QString formName() const = 0;
    virtual QString contentTable() const = 0;
    // Reloads and shows the current data.
    virtual void refresh() = 0;
    // The id of the record shown (empty when none) and the field the form wrote last for it.
    virtual QString recordNumber() const { return QString(); }
    virtual QString lastEditedField() const { return QString(); }
    // The controls, back to front in the form's order (none once the view is gone).
    virtual QList<KTFormScriptControl*> scriptControls() const { return {}; }
    virtual QSizeF formSize() const { return QSizeF(); }
    virtual void setFormSize(const QSizeF&) {}
};
