#pragma once
// The inspector pane that ties the selected control to the document's scripts: the name scripts
// call it by ("Script Bridge Name"), the script it acts on ("Control Action Script") and whether
// it calls its own function form_<name> ("Call") or runs the whole script ("Run"). A bridge name
// must be an ASCII letter followed by letters, digits, "_" or "$", and no other control of the
// form may have it (ignoring case). Choosing "None" unlinks the control (the key is removed).
//
// addAction() writes a function stub for the selected control into the script named like the
// form (the name compared exactly, ignoring case), making that script when there is none, links
// the control to it and opens it; a script made so is offered for renaming at once (its editor's
// naming bar opens with the name).

#include "forms/design/FDCanvasPane.h"

#include <QPointer>
#include <QWidget>

class FDCanvas;
class QCheckBox;
class QComboBox;
class QLineEdit;

class FDOptionsActionPane : public QWidget, public FDCanvasPane {
    Q_OBJECT
public:
    explicit FDOptionsActionPane(QWidget* parent = nullptr);

    void setCanvas(FDCanvas* canvas) { canvas_ = canvas; }
    // The document whose scripts are listed and written (answers KTDocumentServices).
    void setDocument(QObject* document) { document_ = document; }
    // Rebuilds the script pop-up from the document's scripts.
    void reloadScripts();

    void selectionWillChange() override;
    void selectionDidChange(const QList<FDControl*>& selection) override;
    void radioButton();
    void popup();
    // Answers NO (with a beep, the old name shown again) when the typed name was refused.
    bool controlName();
    // YES when the name must be refused: not empty and not a letter followed by letters,
    // digits, "_" or "$".
    static bool validateScriptBridgeName(const QString& name);

    Q_INVOKABLE void addAction(QObject* sender = nullptr);

    // The stubs "Add Action" writes.
    static QString callStub(const QString& bridgeName);
    static QString didActionStub();

    QComboBox* scriptPopUp() const { return popup_; }
    QCheckBox* callButton() const { return callNotifs_; }
    QLineEdit* nameField() const { return controlName_; }

private:
    // The controller of the view in the document's selected tab, if any.
    static QObject* selectedTabController(class KTDocumentServices* doc);
    // The call check box's choice into the selected controls' info.
    void setActionType();

    QPointer<FDCanvas> canvas_;
    QPointer<QObject> document_;
    QComboBox* popup_;
    QCheckBox* callNotifs_;
    QLineEdit* controlName_;
};
