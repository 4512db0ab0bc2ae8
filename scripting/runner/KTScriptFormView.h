#pragma once
// The live form view a script run may belong to, as the runner sees it. Form views implement
// it once forms run scripts; a run without one answers "no form" to every form question.

#include <QString>

class KTScriptFormView {
public:
    virtual ~KTScriptFormView() = default;
    // The "Name" of the form whose view this is.
    virtual QString formName() const = 0;
    virtual QString contentTable() const = 0;
    // Reloads and shows the current data.
    virtual void refresh() = 0;
};
