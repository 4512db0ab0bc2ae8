#pragma once
// The live form: turns a stored form into working controls with their labels and shows one
// record of the form's content table in them. Its owner (the form data view) sets the
// database and itself first, then the form (setDictionary), then the record (setRecordNumber).
//
// Coordinates are the form's own: origin top-left, y downwards, as the stored frames.
// A control lands at its stored frame moved 2 points down, its label 8 points left of it.
// Wrappers follow the view's size by their stored springs; the view is as large as the
// visible area of its scroll view, and larger only where fixed controls need the room.
//
// Edits: every control reports to controlAction(), which calls the script hook
// "controlWillAction", fires the stored target and action, writes the control's value into
// the record through the validated write (a refusal is shown as a sheet and the stored value
// comes back), calls "controlDidAction" and the control's own function, and has the owner
// reload. A Relationship field opens a nested form instead of writing.
//
// From the stored form, only known control classes are made (see FDControlCoder), outlets
// are set only on declared object properties, and control-to-control actions are limited to
// the value-passing and control actions listed in FEView::knownActions().

#include "forms/FormDefinition.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/window/KTFormScriptHost.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "core/data/DBRow.h"

#include <memory>

class DVWash;
class FEControl;
class FDFormControl;
class FEFormOwner;
class KTDatabase;
class QMessageBox;

class FEView : public DVIdentifiedView, public KTFormScriptView {
    Q_OBJECT
public:
    explicit FEView(QWidget* parent = nullptr);
    ~FEView() override;

    void setDatabase(KTDatabase* database) { database_ = database; }
    KTDatabase* database() const { return database_; }
    // The owner (not owned); it answers FEFormOwner.
    void setFormController(QObject* owner) { formController_ = owner; }
    QObject* formController() const { return formController_; }

    // Builds the form: the previous controls are discarded (an edit under way in one of them
    // is written first).
    void setDictionary(const FormDefinition& form);
    void setDictionary(const KTDict& record) { setDictionary(FormDefinition(record)); }
    FormDefinition dictionary() const { return dictionary_; }
    // Whether the controls shown were built from this form as it is now, over its content table's
    // design as it is now: then building them again would show the same.
    bool isBuiltFrom(const KTDict& record) const;
    const QList<FEControl*>& controls() const { return controls_; }
    // The first wrapper whose info has that "UUID".
    FEControl* controlWithUUID(const QString& uuid) const;
    // The first wrapper whose control is the object (or holds it).
    FEControl* wrapperForControl(const QObject* control) const;

    // Shows the record of that id (a null or empty id: none). An edit under way in one of the
    // controls is written first, to the record it was made in. A record that could not be read
    // (the disk, a busy database) is not shown as none: the form keeps the record it shows, as
    // it was last read, and readFailure() says why until a record is shown.
    void setRecordNumber(const QString& id);
    // Why the last record asked for could not be read, in a person's words; empty once a
    // record (or none) is shown.
    QString readFailure() const { return readFailure_; }
    // Ends an edit under way in the form's controls and writes it to the record shown, as
    // leaving the control does (the form moves on by a toolbar item or a button that takes no
    // keyboard focus, or is rebuilt).
    void commitEditing();
    // Whether such an edit is under way.
    bool isEditing() const;
    // The edit under way that the document brings in before Save, Close, Quit (KTEditsUnderWay):
    // written as by commitEditing(), but for text typed into a Number or Date field that the
    // field cannot read: that stays in its control, and the answer says what the field takes.
    QString commitTyping();
    QString recordNumber() const override { return recordNumberString_; }
    DBRow row() const { return row_; }
    void setRow(const DBRow& row) { row_ = row; }
    QString lastEditedField() const override { return lastEditedField_; }

    // Enabling: disabled, a form with a content table is cleared and covered by a wash.
    void setFormEnabled(bool enabled);
    // YES when there is no record to act on (no content table, or the wash is up).
    bool isFormEnabled() const;
    bool isWashed() const;
    // After a record was deleted or unlinked: the data panel commits and shows nothing, the
    // record bar loses its selection.
    void setToNA();
    // Points the owner's data panel at the field of the control that is or holds the widget,
    // for the record shown; NO (the panel left where it was) for a control without a field, a
    // widget outside the form or no record shown.
    bool pointDataPanelAt(QWidget* focused);

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    bool usesBackgroundColor() const { return usesBackgroundColor_; }

    // The room the fixed controls need, from the origin.
    QRectF controlArea() const;
    // Keeps the origin; the size is the larger of the control area and the visible area.
    void setFrame(const QRect& frame);
    // Sets the frame as given.
    void superSetFrame(const QRect& frame);

    // KTFormScriptView, and what scripts read.
    QString formName() const override;
    QString contentTable() const override;
    void refresh() override;
    QWidget* formWidget() override { return this; }
    QList<KTFormScriptControl*> scriptControls() const override;
    QSizeF formSize() const override { return QSizeF(size()); }
    void setFormSize(const QSizeF& size) override;
    Q_INVOKABLE void reloadData();

    // ---- Edits and hooks --------------------------------------------------------------------
    // The action of every control of the form.
    Q_INVOKABLE void controlAction(QObject* sender);
    // Sent by controls that change their value by themselves (wells, list editor).
    Q_INVOKABLE void forceAction(QObject* sender);
    // Calls the control's script: a hook or its action function (empty: the "form_" function
    // of a "Call" control, or the whole script of a "Run" one). The run starts once the call
    // has returned, from the event loop: nothing it asks (whether the document's scripts may
    // run) turns events while a control's action or the form's placing is under way.
    bool sendMessageFromControl(FEControl* wrapper, const QString& functionName);
    // The script names whose "form_opened" has been sent.
    QStringList alreadySent() const { return alreadySent_; }

    // The control-to-control actions a stored form may connect.
    static const QStringList& knownActions();
    // Whether a control answers one of those actions.
    static bool controlAnswersAction(QWidget* control, const QString& action);

    // Whether a text reads as true: after white space, a sign and zeros, Y, y, T, t or 1 to 9.
    static bool textReadsTrue(const QString& text);

signals:
    // readFailure() changed.
    void readFailureDidChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FEFormOwner* owner() const;
    // commitEditing() but for the controls kept.
    void commitEditingBut(const QList<const FDFormControl*>& kept);
    void clearControls();
    void followSize();
    // The record last read (row()) into the controls; only one control's, with `only`. A control
    // being typed into keeps what is typed, unless overTyping.
    void applyPaths(const QString& table, const FEControl* only = nullptr, bool overTyping = false);
    void setReadFailure(const QString& why);
    // An alert of the form, as a sheet on its window.
    void showAlert(std::unique_ptr<QMessageBox> alert);
    void sendFormOpened();
    void windowMayHaveChanged();
    // The window the view is in: its top-level widget once that is shown; none before.
    QWidget* hostWindow() const;
    void focusChanged(QWidget* now);
    void performAction(QWidget* target, const QString& action, QWidget* sender);
    void finishAction(FEControl* wrapper, bool reload);
    // Takes a wrapper off the form: at once, or, while an action is under way, hidden and
    // silent until the outermost action has ended.
    void dropWrapper(FEControl* wrapper);
    class ActionScope;
    void editRelationship(FEControl* wrapper, const QString& table, const QString& path);
    void writeThrough(FEControl* wrapper, QObject* sender, const QString& table, const QString& path);
    void watchScrollView();

    FormDefinition dictionary_;
    KTDict contentDesign(const FormDefinition& form) const;
    KTDict builtForm_;    // copies of the form and its table's design the controls were built from
    KTDict builtDesign_;
    QList<FEControl*> controls_;
    KTDatabase* database_ = nullptr;
    QString recordNumberString_;
    DBRow row_;
    QString rowId_;  // the id of the record row_ was read for
    QString lastEditedField_;
    QString readFailure_;
    QColor backgroundColor_;
    bool usesBackgroundColor_ = false;
    QPointer<QObject> formController_;
    bool superSettingFrame_ = false;
    DVWash* disabledWash_ = nullptr;
    QStringList alreadySent_;
    QPointer<QWidget> window_;
    QPointer<QWidget> watchedViewport_;
    // An action runs synchronously inside the signal of the control that reported it, and may
    // rebuild the form (a nested form opening refreshes every view of its container): the
    // controls dropped meanwhile are kept, hidden and silent, until the outermost action has
    // ended, so that neither the action nor the control's own signal meets a freed object.
    int actionDepth_ = 0;
    bool committing_ = false;
    QList<QPointer<FEControl>> dropped_;
    // The controls whose action is under way (a click passed on to one of them is not taken).
    QList<QPointer<QObject>> acting_;
    QSize laidOut_;
};
