#pragma once
// How a live form calls into its document's scripts without knowing the script runner: the
// form gives the document, itself (as a KTFormScriptView), the script's name, the function
// to call (empty: the whole script) and the control the call is about. The application fills
// the host at start with the scripting subsystem's runner; without a host nothing runs.
//
// A run the form starts is automatic: it runs only when the document's scripts are allowed.
// The runner outlives the call and ends by itself when its script has ended; a form view that
// goes away meanwhile is simply no longer reachable from that run.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class KTDocumentServices;
class QWidget;

// One control of a live form as a script run sees it: the wrapper that holds the control and
// its label.
//
// Frames. Scripts see rectangles in the form's own coordinates: origin at the top-left corner,
// y growing downwards, in points. The form view is laid out the same way as Qt lays out widgets,
// so a rectangle crosses between the script and the widget unchanged; the only conversion is
// the exposed frame's own offset (the wrapper's origin 4 points right and 1 point up, with the
// inner control's size). Scripts never see desktop (bottom-left) coordinates.
class KTFormScriptControl {
public:
    virtual ~KTFormScriptControl() = default;
    // The wrapper itself (its hidden flag is the control's visibility) and the inner control
    // that shows and edits the value.
    virtual QWidget* wrapperWidget() = 0;
    virtual QWidget* innerControl() const = 0;
    virtual QString scriptBridgeName() const = 0;
    // The "Label Text" of the control's info (empty when none is set).
    virtual QString scriptLabelText() const = 0;
    // Stores the text as "Label Text" in the control's info and shows it.
    virtual void setScriptLabelText(const QString& text) = 0;
    virtual QRectF userExposedFrame() const = 0;
    virtual void setUserExposedFrame(const QRectF& frame, bool animate) = 0;
    // The wrapper's own frame (label included), set at once.
    virtual void setWrapperFrame(const QRectF& frame) = 0;
    // The inner control's value: the first of dv_objectValue, objectValue and stringValue the
    // control answers; no value when it answers none.
    virtual QVariant scriptValue() const = 0;
    // Shows a text through the first of dv_setObjectValue, setObjectValue and setStringValue;
    // the record is not written.
    virtual void showScriptValue(const QString& text) = 0;
};

// The live form as a script run sees it.
class KTFormScriptView {
public:
    virtual ~KTFormScriptView() = default;
    // The "Name" of the form shown.
    virtual QString formName() const = 0;
    virtual QString contentTable() const = 0;
    // Reloads the form and shows the current data.
    virtual void refresh() = 0;
    // The view itself, so that a run can tell when it is gone.
    virtual QWidget* formWidget() = 0;
    // The id of the record shown (empty when none) and the field the form wrote last for it.
    virtual QString recordNumber() const { return QString(); }
    virtual QString lastEditedField() const { return QString(); }
    // The controls, back to front in the form's order.
    virtual QList<KTFormScriptControl*> scriptControls() const { return {}; }
    // The form view's size; setting it keeps the room the form's fixed controls need.
    virtual QSizeF formSize() const { return QSizeF(); }
    virtual void setFormSize(const QSizeF&) {}
};

struct KTFormScriptCall {
    QString scriptName;
    // Empty: the whole script runs; else the function is called after the script.
    QString function;
    // The "Script Bridge Name" of the control the call is about; nothing for the script's null.
    std::optional<QString> controlName;
};

namespace KTFormScriptHost {

using Runner = std::function<void(KTDocumentServices* document, KTFormScriptView* view, const KTFormScriptCall& call)>;
using FunctionCheck = std::function<bool(const QString& code, const QString& function)>;

void setRunner(Runner runner);
void setFunctionCheck(FunctionCheck check);
bool hasRunner();

// Starts a run; does nothing without a runner or a document.
void run(KTDocumentServices* document, KTFormScriptView* view, const KTFormScriptCall& call);
// Whether the script text defines the function (no when no check is registered).
bool scriptDefinesFunction(const QString& code, const QString& function);

}  // namespace KTFormScriptHost
