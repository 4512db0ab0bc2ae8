#pragma once
// The inspector pane that binds the selected control to the form's content table: the fields
// whose values give the control its value, enabled state, visibility and tool tip ("Value
// Path", "Enabled Path", "Visible Path", "Tooltip Path"). It is enabled while exactly one
// control is selected; a choice is written into every selected control. Choosing "None"
// removes the binding (the key is not stored), so a field named "None" can still be bound.

#include "forms/design/FDCanvasPane.h"

#include <QPointer>
#include <QWidget>

class DVDualSelectorField;
class FDCanvas;
class KTDatabase;

class DVOptionsDataPane : public QWidget, public FDCanvasPane {
    Q_OBJECT
public:
    enum Path { Value, Enabled, Visible, Tooltip };

    explicit DVOptionsDataPane(QWidget* parent = nullptr);

    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }
    void setDatabase(KTDatabase* database) { database_ = database; }

    void contentTableDidChange() override;
    void selectionDidChange(const QList<FDControl*>& selection) override;
    void dualSelector(DVDualSelectorField* field);

    DVDualSelectorField* field(Path p) const { return fields_[p]; }
    static QString keyFor(Path p);

private:
    QPointer<FDCanvas> canvas_;
    KTDatabase* database_ = nullptr;
    DVDualSelectorField* fields_[4];
};
