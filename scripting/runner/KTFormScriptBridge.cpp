/*
 * Connects live forms to the script runner: install() gives the form script host a test for
 * whether a script defines a function, and a callback that starts a new runner for each call. The
 * runner reaches the form through FormViewForRun, which forwards to the live view. A script runs
 * in its own process and may outlast the form, so each forwarded call first checks alive() and
 * otherwise does nothing or answers empty.
 */
#include "scripting/runner/KTFormScriptBridge.h"

#include "scripting/runner/KTJavascriptRunController.h"
#include "scripting/runner/KTScriptDocument.h"
#include "scripting/runner/KTScriptFormView.h"
#include "shell/window/KTFormScriptHost.h"

#include <QPointer>
#include <QWidget>

namespace {

// The form view as the runner sees it, for as long as the view lives; owned by the runner.
class FormViewForRun : public QObject, public KTScriptFormView {
public:
    FormViewForRun(KTFormScriptView* view, QObject* parent)
        : QObject(parent), view_(view), widget_(view ? view->formWidget() : nullptr)
    {
    }
    QString formName() const override { return alive() ? view_->formName() : QString(); }
    QString contentTable() const override { return alive() ? view_->contentTable() : QString(); }
    void refresh() override
    {
        if (alive())
            view_->refresh();
    }
    QString recordNumber() const override { return alive() ? view_->recordNumber() : QString(); }
    QString lastEditedField() const override { return alive() ? view_->lastEditedField() : QString(); }
    QList<KTFormScriptControl*> scriptControls() const override
    {
        return alive() ? view_->scriptControls() : QList<KTFormScriptControl*>();
    }
    QSizeF formSize() const override { return alive() ? view_->formSize() : QSizeF(); }
    void setFormSize(const QSizeF& size) override
    {
        if (alive())
            view_->setFormSize(size);
    }

private:
    // view_ is a plain pointer that stays set when the form goes; the guarded widget_ turns null
    // with the widget and so stands for both.
    bool alive() const { return view_ && widget_; }
    KTFormScriptView* view_;
    QPointer<QWidget> widget_;
};

}  // namespace

KTScriptFormView* KTFormScriptBridge::viewForRun(KTFormScriptView* view, QObject* parent)
{
    return new FormViewForRun(view, parent);
}

void KTFormScriptBridge::install()
{
    KTFormScriptHost::setFunctionCheck(&KTJavascriptRunController::scriptRespondsToFunction);
    KTFormScriptHost::setRunner([](KTDocumentServices* document, KTFormScriptView* view, const KTFormScriptCall& call) {
        KTScriptDocumentRef scriptDocument = KTScriptDocuments::of(document);
        if (!scriptDocument)
            return;
        // The runner deletes itself when its script has ended.
        KTJavascriptRunController* runner =
            KTJavascriptRunController::initWithScriptName(call.scriptName, std::move(scriptDocument));
        // Set before the run starts: this makes runFunction check the document's consent first,
        // and the form view makes the console session's location Form, not Other.
        runner->setAutomatic(true);
        runner->setFormView(viewForRun(view, runner));
        if (call.function.isEmpty()) {
            runner->run();
            return;
        }
        // A control named Total becomes Form.ControlNamed("Total") in the call appended to the
        // script; without a control name the argument is null.
        const QVariant argument =
            call.controlName ? QVariant::fromValue(KTScriptControlArgument{*call.controlName}) : KTScriptNull();
        runner->runFunction(call.function, {argument});
    });
}
