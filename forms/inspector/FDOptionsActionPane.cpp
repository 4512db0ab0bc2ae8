/*
 * Edits three entries in a control's info: its name, its script and how that script is run.
 * selectionDidChange() loads them into the widgets, and each edit goes back in the same order:
 * take the canvas's state, write the info, register the change. selectionWillChange() takes a name
 * still being typed before the selection moves on. addAction() also works on the document's
 * scripts, then opens the script it linked.
 */
#include "forms/inspector/FDOptionsActionPane.h"

#include "core/data/KTDocumentServices.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTEnvironment.h"
#include "platform/KTList.h"
#include "platform/KTTabView.h"
#include "platform/KTTabViewItem.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/TBTabManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Marks the pop-up's "None" item, so that a script with that very name can still be chosen.
constexpr int kNoneTag = -1;
const QString kBridgeName = QStringLiteral("Script Bridge Name");
const QString kActionType = QStringLiteral("Control Action Type");
const QString kActionScript = QStringLiteral("Control Action Script");

}  // namespace

FDOptionsActionPane::FDOptionsActionPane(QWidget* parent)
    : QWidget(parent)
    , popup_(new QComboBox(this))
    , callNotifs_(new QCheckBox(tr("Call the control's function"), this))
    , controlName_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FDOptionsActionPane"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(8, 6, 8, 6);
    form->setVerticalSpacing(4);
    form->addRow(tr("Name:"), controlName_);
    form->addRow(tr("Script:"), popup_);
    form->addRow(callNotifs_);  // the whole row, so its title is not cut off
    callNotifs_->setToolTip(tr("On: call the function form_ followed by the control's name. Off: run the whole script."));
    popup_->setEnabled(false);
    reloadScripts();
    connect(popup_, &QComboBox::activated, this, [this] { popup(); });
    connect(callNotifs_, &QCheckBox::clicked, this, [this] { radioButton(); });
    connect(controlName_, &QLineEdit::returnPressed, this, [this] {
        if (controlName())
            controlName_->setModified(false);  // taken: no longer under way
    });
    // A name typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(controlName_, [this] {
        // Copied first, because controlName() may put the old name back into the field, and the
        // message has to quote what was typed.
        const QString typed = controlName_->text();
        return controlName() ? QString()
                             : QStringLiteral("\u201C%1\u201D is not taken as the control\u2019s name: a name begins with a "
                                              "letter, holds only letters, digits, _ and $, and no other control has it.")
                                   .arg(typed);
    });
    selectionDidChange({});
}

QString FDOptionsActionPane::callStub(const QString& bridgeName)
{
    // For the name "save" this begins "function form_save(ctrl)".
    return QStringLiteral("function form_%1(ctrl)\n{\n\t\n}\n").arg(bridgeName);
}

QString FDOptionsActionPane::didActionStub()
{
    return QStringLiteral("function controlDidAction(name)\n{\n\t\n}\n");
}

void FDOptionsActionPane::reloadScripts()
{
    // Rebuilding loses the current choice and leaves "None" selected with the check box off and
    // disabled. selectionDidChange() has to follow to show the selected control's script again.
    popup_->clear();
    popup_->addItem(QStringLiteral("None"), kNoneTag);
    KTDocumentServices* doc = KTDocumentServices::of(document_);
    const KTList scripts = doc ? doc->scripts() : KTList();
    if (scripts.count() > 0)
        popup_->insertSeparator(1);
    for (int i = 0; i < scripts.count(); ++i)
        popup_->addItem(scripts.dictAt(i).string(QStringLiteral("Name")), 0);
    callNotifs_->setChecked(false);
    callNotifs_->setEnabled(false);
}

bool FDOptionsActionPane::validateScriptBridgeName(const QString& name)
{
    // The result is true for a bad name: "2nd" and "my name" give true, "total_1" gives false. The
    // empty text gives false too, so a name can be cleared.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return !name.isEmpty() && !pattern.match(name).hasMatch();
}

void FDOptionsActionPane::selectionWillChange()
{
    // The field is enabled only while one control is selected. The name must be stored now, while
    // that control is still the selection, because selectionDidChange() overwrites the field.
    if (controlName_->isEnabled())
        controlName();
}

void FDOptionsActionPane::selectionDidChange(const QList<FDControl*>& selection)
{
    const bool one = selection.size() == 1;
    popup_->setEnabled(one);
    callNotifs_->setEnabled(one);
    controlName_->setEnabled(one);
    if (!one) {
        popup_->setCurrentIndex(0);
        callNotifs_->setChecked(false);
        controlName_->clear();
        return;
    }
    const KTDict info = selection.first()->info();
    const QString script = info.string(kActionScript);
    int index = 0;
    // A script that is not in the list leaves index 0, so the pop-up shows "None" although the
    // control's info still holds the link. The loop does not stop at a match, so of several
    // scripts with the same name the last is selected.
    for (int i = 1; !script.isEmpty() && i < popup_->count(); ++i)
        if (popup_->itemData(i).toInt() != kNoneTag && popup_->itemText(i) == script && !popup_->itemText(i).isEmpty())
            index = i;
    popup_->setCurrentIndex(index);
    // Only "Call" checks the box; a missing type shows as unchecked, like "Run".
    callNotifs_->setChecked(info.string(kActionType) == QLatin1String("Call"));
    controlName_->setText(info.string(kBridgeName));
}

void FDOptionsActionPane::radioButton()
{
    if (!canvas_)
        return;
    const FDCanvas::State before = canvas_->state(canvas_->selection());
    setActionType();
    canvas_->registerChange(before);
}

void FDOptionsActionPane::setActionType()
{
    // Registers nothing itself and does not test canvas_. radioButton() and popup() do both around
    // it, so that one user action becomes one registered change.
    const QString type = callNotifs_->isChecked() ? QStringLiteral("Call") : QStringLiteral("Run");
    for (FDControl* c : canvas_->selection())
        c->info().set(kActionType, type);
}

void FDOptionsActionPane::popup()
{
    if (!canvas_)
        return;
    const FDCanvas::State before = canvas_->state(canvas_->selection());
    // The type is stored along with the script, so a control linked here has "Call" or "Run" even
    // if the check box was never clicked.
    setActionType();
    const bool none = popup_->currentIndex() < 0 || popup_->currentData().toInt() == kNoneTag;
    for (FDControl* c : canvas_->selection()) {
        if (none)
            c->info().remove(kActionScript);  // no script, never one that happens to be called "None"
        else
            c->info().set(kActionScript, popup_->currentText());
    }
    canvas_->registerChange(before);
}

bool FDOptionsActionPane::controlName()
{
    // With no control to name there is nothing to refuse, so this counts as success.
    if (!canvas_ || canvas_->selection().isEmpty())
        return true;
    const QString typed = controlName_->text();
    const QString old = controlName_->isEnabled() ? canvas_->selection().last()->info().string(kBridgeName) : QString();
    // The loop below also visits the selected control, whose own name would count as taken.
    // Skipping the checks when only the case differs lets "Total" be changed to "total".
    if (!typed.isEmpty() && typed.compare(old, Qt::CaseInsensitive) != 0) {
        bool refused = validateScriptBridgeName(typed);
        for (FDControl* c : canvas_->controls())
            refused = refused || c->info().string(kBridgeName).compare(typed, Qt::CaseInsensitive) == 0;
        if (refused) {
            // A null old name has nothing to restore, so the refused text stays in the field.
            if (!old.isNull())
                controlName_->setText(old);
            KTEnvironment::beep();
            return false;
        }
    }
    const FDCanvas::State before = canvas_->state(canvas_->selection());
    // The stored text is made non-null, so an emptied field stores an empty name rather than
    // removing the key.
    for (FDControl* c : canvas_->selection())
        c->info().set(kBridgeName, typed.isNull() ? QStringLiteral("") : typed);
    canvas_->registerChange(before);
    return true;
}

void FDOptionsActionPane::addAction(QObject*)
{
    KTDocumentServices* doc = KTDocumentServices::of(document_);
    // The form's name is needed because it becomes the name of the script, and a stub serves a
    // single control.
    if (!canvas_ || !doc || canvas_->selection().size() != 1 || canvas_->name().isEmpty())
        return;
    FDControl* control = canvas_->selection().first();
    const FDCanvas::State before = canvas_->state({control});
    KTDict info = control->info();
    KTList scripts = doc->scripts();
    // Compares whole names and answers the index of the first match, or -1. The caller decides
    // whether case counts.
    auto exactly = [&scripts](const QString& name, Qt::CaseSensitivity cs) {
        for (int i = 0; i < scripts.count(); ++i)
            if (scripts.dictAt(i).string(QStringLiteral("Name")).compare(name, cs) == 0)
                return i;
        return -1;
    };
    const QString linked = info.string(kActionScript);
    // A control whose linked script exists is already set up: the script is opened and nothing is
    // written. A link to a script that no longer exists falls through and is replaced below.
    if (!linked.isEmpty() && exactly(linked, Qt::CaseSensitive) >= 0) {
        doc->switchToScriptView(linked);
        return;
    }
    // The form's script: the one whose name is the form's, compared ignoring case (a name is
    // never taken as a pattern).
    const int found = exactly(canvas_->name(), Qt::CaseInsensitive);
    // An existing script keeps its own spelling: for a form "Orders" and a script "orders" the
    // target is "orders". The link must hold that spelling, because the test above compares links
    // with case.
    const QString target = found >= 0 ? scripts.dictAt(found).string(QStringLiteral("Name")) : canvas_->name();
    const QString bridge = info.string(kBridgeName);
    if (found < 0) {
        KTDict script = KTDict::make();
        script.set(QStringLiteral("Name"), target);
        // A control without a name cannot have a form_ function, so its new script starts with the
        // general controlDidAction(name) instead. If adding the script fails, the return below
        // comes before the control's info is touched, so no link to an absent script is left
        // behind.
        script.set(QStringLiteral("Code String"), bridge.isEmpty() ? didActionStub() : callStub(bridge));
        // The document adds it, when the login may create scripts (it says so otherwise).
        if (!doc->addObject(QStringLiteral("Scripts"), script))
            return;
    } else if (!bridge.isEmpty()) {
        // The stub is appended after the code already there. When the script exists but the
        // control has no name, neither branch runs: the script stays as it is and the control is
        // only linked.
        KTDict script = scripts.dictAt(found);
        script.set(QStringLiteral("Code String"),
                   script.string(QStringLiteral("Code String")) + QStringLiteral("\n\n") + callStub(bridge));
    }
    info.set(kActionScript, target);
    // Replaces an earlier "Run", since a stub is a function to be called.
    info.set(kActionType, QStringLiteral("Call"));
    canvas_->registerChange(before);
    // Has to come before the renaming at the end, which goes to the controller of whichever tab is
    // selected by then. That step still tests found from the search above, so it runs only for a
    // script made in this call.
    doc->switchToScriptView(target);
    if (KTNewSourceList* list = doc->sourceList()) {
        list->reloadData();
        list->setRootWithPattern(QStringLiteral("form*"), true);
    }
    // A script made for the form just now: its editor, in the selected tab, offers to rename it
    // at once (its naming bar slides in with the name it has).
    if (found < 0)
        if (QObject* editor = selectedTabController(doc))
            QMetaObject::invokeMethod(editor, "beginAskForName", Q_ARG(bool, false));
}

// Each step passes a null on, so a missing document, manager, tab view or selected tab gives null,
// as does a tab whose view is not a DVIdentifiedView. The caller then skips the renaming.
QObject* FDOptionsActionPane::selectedTabController(KTDocumentServices* doc)
{
    TBTabManager* manager = doc ? doc->tabManager() : nullptr;
    KTTabView* tabs = manager ? manager->tabview() : nullptr;
    KTTabViewItem* item = tabs ? tabs->selectedTabViewItem() : nullptr;
    auto* view = item ? qobject_cast<DVIdentifiedView*>(item->view()) : nullptr;
    return view ? view->controller() : nullptr;
}
