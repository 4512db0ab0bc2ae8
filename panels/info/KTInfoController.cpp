/*
 * Works from one remembered row: its view, rectangle, record and type. showForView stores the row,
 * rebuilds the menu for the type, measures the page the window holds and places the window;
 * showInspector and showMenu swap the page and run the same placement again.
 * performActionOnDelegate turns an entry's operation key into a method through actions() and runs
 * it on the remembered record. Document and record are looked up again at that moment, since
 * either may have gone while the popover stood open. The report evaluator and printer are shared
 * by all controllers.
 */
#include "panels/info/KTInfoController.h"

#include <QTextDocument>
#include <QPointer>

#include "core/data/KTDocumentServices.h"
#include "core/util/DVListFunctions.h"
#include "core/util/RNL.h"
#include "panels/info/KTInfoView.h"
#include "panels/info/KTInfoWindow.h"
#include "panels/info/KTInspectorView.h"
#include "platform/KTAttributedString.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "shell/sourcelist/KTNewSourceListRootGroup.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/window/DVDocumentWindow.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDebug>
#include <QMenu>
#include <cmath>

namespace {

KTInfoController::ReportEvaluator& reportEvaluator()
{
    // A function-local static is built at first use, so installing a function early in start-up
    // does not depend on the order in which files are initialised. It starts empty, which
    // canPrintReports() reads as not installed.
    static KTInfoController::ReportEvaluator f;
    return f;
}

KTInfoController::ReportPrinter& reportPrinter()
{
    static KTInfoController::ReportPrinter f;
    return f;
}

// The first record of the list whose "Name" is exactly the name.
KTDict objectWithName(const KTList& list, const QString& name)
{
    // The key itself must be present, so a record without a "Name" cannot match even when the name
    // asked for is empty. The comparison is case-sensitive: "orders" does not find "Orders".
    for (const KTDict& d : list.dicts())
        if (d.value(QStringLiteral("Name")).toString() == name && d.contains(QStringLiteral("Name")))
            return d;
    // A null record means not found; callers test it with isNull().
    return KTDict();
}

QRect roundedGeometry(const QRectF& r)
{
    // Position and size are rounded separately, halves away from zero, so the size does not depend
    // on the position: x 10.4 and width 20.4 give 10 and 20, though the right edge at 30.8 is
    // nearer 31.
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

}  // namespace

void KTInfoController::setReportPrinting(ReportEvaluator evaluator, ReportPrinter printer)
{
    // Replaces the functions for every controller at once. A report menu that is already built
    // keeps its "Print…" entry as it was until setUpForReport runs again.
    reportEvaluator() = std::move(evaluator);
    reportPrinter() = std::move(printer);
}

bool KTInfoController::canPrintReports()
{
    return reportEvaluator() && reportPrinter();
}

KTInfoController::KTInfoController(QWidget* hostWindow)
    : QObject(hostWindow)
    , hostWindow_(hostWindow)
    , actionsMenu_(std::make_unique<QMenu>(QStringLiteral("Actions")))
{
    setObjectName(QStringLiteral("infoController"));
    // Needs only the menu, which the initialiser list has already made, so it can run before the
    // window and pages exist. It gives the popover a valid menu and icon before any row has been
    // shown.
    setUpForGroup();
    // The popover window and its two pages.
    infoWindow_ = new KTInfoWindow(hostWindow);
    view_ = new KTInfoView(infoWindow_);
    view_->setController(this);
    inspectorView_ = new KTInspectorView(infoWindow_);
    inspectorView_->setController(this);
    // The window holds one page at a time and starts with the menu, so the inspector waits hidden
    // until showInspector or switchToInspector puts it in.
    inspectorView_->hide();
    infoWindow_->setController(this);
    infoWindow_->setContentView(view_);
}

KTInfoController::~KTInfoController()
{
    // Without a host the window has no owner but this controller.
    if (infoWindow_ && !infoWindow_->parentWidget())
        delete infoWindow_;
}

// ---- kinds -----------------------------------------------------------------------------------

void KTInfoController::setUpForType(const QString& type)
{
    // Tried from the top, and the first pattern that fits wins. "quer*" stops before the ending so
    // that it takes both "query" and "queries". A type that fits none leaves menu, icon and
    // singular name as they were.
    const std::pair<const char*, void (KTInfoController::*)()> kinds[] = {
        {"table*", &KTInfoController::setUpForTable},   {"quer*", &KTInfoController::setUpForQuery},
        {"form*", &KTInfoController::setUpForForm},     {"report*", &KTInfoController::setUpForReport},
        {"script*", &KTInfoController::setUpForScript}, {"group*", &KTInfoController::setUpForGroup},
    };
    for (const auto& [pattern, setUp] : kinds) {
        if (DVIsCaseInsensitiveLike(type, QLatin1String(pattern))) {
            (this->*setUp)();
            return;
        }
    }
}

void KTInfoController::setKind(const QString& singular, const QString& icon)
{
    // Null means that the kind has no singular name to set, as for groups; singularType_ then
    // keeps its earlier value.
    if (!singular.isNull())
        singularType_ = RNL(singular);
    bigIconName_ = icon;
    bigIcon_ = KTImage::named(icon);
    // Every setUpFor method calls setKind first, so the old kind's entries are gone before the new
    // ones are added.
    removeAllItemsForActionMenu();
}

void KTInfoController::removeAllItemsForActionMenu()
{
    // actions() returns a copy of the list, so the menu can be changed inside the loop.
    // removeAction only detaches an action; the delete is what frees it, separators included.
    for (QAction* a : actionsMenu_->actions()) {
        actionsMenu_->removeAction(a);
        delete a;
    }
}

void KTInfoController::addEntry(const QString& title, const QByteArray& operation, bool enabled)
{
    QAction* a = actionsMenu_->addAction(title);
    // The operation key travels in the action's data. It must be spelled as in actions(), because
    // an unknown key is passed over silently.
    a->setData(operation);
    a->setEnabled(enabled);
}

void KTInfoController::addSeparator()
{
    actionsMenu_->addSeparator();
}

void KTInfoController::setUpForTable()
{
    setKind(QStringLiteral("Table"), QStringLiteral("Tables med"));
    addEntry(QStringLiteral("Design…"), "table_design");
    addEntry(QStringLiteral("Edit Data…"), "table_editdata");
    addEntry(QStringLiteral("Form…"), "table_editform");
    addSeparator();
    addEntry(QStringLiteral("Delete…"), "table_delete");
}

void KTInfoController::setUpForQuery()
{
    setKind(QStringLiteral("Query"), QStringLiteral("Queries med"));
    addEntry(QStringLiteral("Edit as Table…"), "query_edit");
    addEntry(QStringLiteral("Edit as Form…"), "query_editform");
    addSeparator();
    addEntry(QStringLiteral("Delete…"), "query_delete");
}

void KTInfoController::setUpForForm()
{
    setKind(QStringLiteral("Form"), QStringLiteral("Forms med"));
    addEntry(QStringLiteral("Design…"), "form_design");
    addEntry(QStringLiteral("Edit Data…"), "form_editdata");
    addSeparator();
    addEntry(QStringLiteral("Delete…"), "form_delete");
}

void KTInfoController::setUpForReport()
{
    setKind(QStringLiteral("Report"), QStringLiteral("Reports med"));
    addEntry(QStringLiteral("Edit…"), "report_edit");
    // Printing needs the report evaluator; until it is installed the entry stands disabled.
    addEntry(QStringLiteral("Print…"), "report_print", canPrintReports());
    addSeparator();
    addEntry(QStringLiteral("Delete…"), "report_delete");
}

void KTInfoController::setUpForScript()
{
    setKind(QStringLiteral("Script"), QStringLiteral("Scripts med"));
    addEntry(QStringLiteral("Edit…"), "script_edit");
    addEntry(QStringLiteral("Run"), "script_run");
    addSeparator();
    addEntry(QStringLiteral("Delete…"), "script_delete");
}

void KTInfoController::setUpForGroup()
{
    // Folders of objects have no operations behind their entries.
    setKind(QString(), QStringLiteral("Groups med"));
    addEntry(QStringLiteral("Open in Tabs"), QByteArray());
    addSeparator();
    addEntry(QStringLiteral("Delete…"), QByteArray());
}

// ---- showing ---------------------------------------------------------------------------------

KTInfoController::Placement KTInfoController::placement(const QRectF& row, const QSizeF& ideal)
{
    const double h = ideal.height();
    // Here y grows upwards, so y + h is the window's top edge, which lies kArrowDistance above the
    // middle of the row. A row at (0, 500) of 200 x 20 and a page of 300 x 250 give x = 201 and y
    // = 500 + 10 + 29 - 250 = 289; the top is 539 and the row's middle 510.
    QRectF frame(row.x() + row.width() + 1, row.y() + row.height() / 2 + kArrowDistance - h, ideal.width(), h);
    // Centred in height on the row's middle: in the same example y = 289 + 250 - 29 - 1 = 509,
    // height 2. It is taken before the margin is applied, so it stays beside the row even if the
    // frame has to move.
    const QRectF start(frame.x(), frame.y() + h - kArrowDistance - 1, 2, 2);
    if (frame.y() < kBottomMargin)
        frame.moveTop(kBottomMargin);
    return {frame, start};
}

void KTInfoController::switchToMenu()
{
    // Changes the page only. The window keeps its frame until the next showForView measures the
    // new page.
    infoWindow_->setContentView(view_);
}

void KTInfoController::switchToInspector()
{
    infoWindow_->setContentView(inspectorView_);
}

void KTInfoController::showForView(QWidget* view, const QRectF& rect, const KTDict& record, const QString& type)
{
    showForView(view, rect, record, type, true);
}

void KTInfoController::showForView(QWidget* view, const QRectF& rect, const KTDict& record, const QString& type,
                                   bool animate)
{
    // The row is remembered and its menu built even without a view; only the placing is skipped
    // then. The menu is rebuilt before the page is asked for its ideal size further down.
    type_ = type;
    dict_ = record;
    hookView_ = view;
    hookRect_ = rect;
    setUpForType(type);
    if (!view)
        return;

    // The row on screen, in the desktop convention.
    const QWidget* base = view;
    // In a scroll area rect counts from the viewport, so mapping it through the area itself would
    // be off by any frame or header around the viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        base = area->viewport();
    const QRectF rowOnScreen(QPointF(base->mapToGlobal(rect.topLeft())), rect.size());
    QSizeF ideal = view_->idealSize();
    // The size must be that of the page the window holds now, which is why showInspector and
    // showMenu set the page before coming here.
    if (infoWindow_->contentView() == inspectorView_)
        ideal = inspectorView_->idealSize();
    const Placement p = placement(RNGeometry::macScreenRect(rowOnScreen), ideal);

    // A popover that is hidden or not fully opaque starts from the small rectangle at the row. One
    // that is fully on screen keeps its frame, so the animation leads from the old row to the new
    // one.
    if (!infoWindow_->isVisible() || infoWindow_->windowOpacity() < 1)
        infoWindow_->setGeometry(roundedGeometry(RNGeometry::qtScreenRect(p.start)));
    infoWindow_->show();
    infoWindow_->raise();
    infoWindow_->activateWindow();
    // Done after the window is shown and activated, so that the keyboard goes to the page and not
    // to the window around it.
    if (QWidget* page = infoWindow_->contentView())
        page->setFocus(Qt::PopupFocusReason);
    const QRect target = roundedGeometry(RNGeometry::qtScreenRect(p.frame));
    if (animate)
        RNViewAnimation::singleAnimator(infoWindow_)->setGeometry(target);
    else
        infoWindow_->setGeometry(target);
    infoWindow_->update();
}

void KTInfoController::showInspector()
{
    // The page is put in and reloaded before showForView measures it, so the frame fits the new
    // contents. If the hook view has been destroyed its pointer is null, and showForView returns
    // without placing anything.
    infoWindow_->setContentView(inspectorView_);
    inspectorView_->setController(this);
    inspectorView_->reloadData();
    showForView(hookView_, hookRect_, dict_, type_, false);
}

void KTInfoController::showMenu()
{
    infoWindow_->setContentView(view_);
    showForView(hookView_, hookRect_, dict_, type_, true);
}

void KTInfoController::setShown(bool shown)
{
    if (!shown)
        infoWindow_->hide();
}

void KTInfoController::closeUp()
{
    infoWindow_->hide();
}

void KTInfoController::cancelAction()
{
    // Only beeps. The popover stays open, so callers return without closeUp() and another entry
    // can still be chosen.
    KTEnvironment::beep();
}

DVDocumentWindow* KTInfoController::documentWindow() const
{
    // The hook view decides as long as it exists; the host window counts only when there is none.
    // A window of another class, or no window at all, gives null, which document() passes on.
    return qobject_cast<DVDocumentWindow*>(hookView_ ? hookView_->window() : hostWindow_.data());
}

bool KTInfoController::recordIsCurrent() const
{
    KTDocumentServices* doc = document();
    // A document whose base is closing counts as gone even though its lists may still hold the
    // record. A document without a base is still searched.
    if (!doc || dict_.isNull() || (doc->documentBase() && doc->documentBase()->isClosing()))
        return false;
    // Searches all the lists without looking at type_, and compares with isSame, not by name as
    // checkedName does.
    for (const KTList& list : {doc->tables(), doc->queries(), doc->forms(), doc->reports(), doc->scripts(), doc->users(),
                               doc->groups()})
        for (const KTDict& record : list.dicts())
            if (record.isSame(dict_))
                return true;
    return false;
}

KTDocumentServices* KTInfoController::document() const
{
    DVDocumentWindow* window = documentWindow();
    // Looked up at each call and not stored, so no pointer to a closed document is kept between
    // calls.
    return window ? KTDocumentServices::of(window->document()) : nullptr;
}

QString KTInfoController::name() const
{
    return dict_.string(QStringLiteral("Name"));
}

// ---- the add button of a heading -------------------------------------------------------------

void KTInfoController::addButton(KTNewSourceListRootGroup* heading, QWidget* view)
{
    addButton(heading ? heading->name() : QString(), view);
}

void KTInfoController::addButton(const QString& headingName, QWidget* view)
{
    // The document comes from the button's own view, not from the remembered row: a heading can be
    // used before any row has been shown. Nothing remembered is changed here.
    auto* window = view ? qobject_cast<DVDocumentWindow*>(view->window()) : nullptr;
    KTDocumentServices* target = window ? KTDocumentServices::of(window->document()) : nullptr;
    if (!target)
        return;
    if (DVIsCaseInsensitiveLike(headingName, QStringLiteral("Table*"))) {
        target->createNewTable(this);
    } else if (DVIsCaseInsensitiveLike(headingName, QStringLiteral("Quer*"))) {
        target->add_query();
    } else if (DVIsCaseInsensitiveLike(headingName, QStringLiteral("Form*"))) {
        target->createNewForm(this);
    } else if (DVIsCaseInsensitiveLike(headingName, QStringLiteral("Report*"))) {
        target->createNewReport(this);
    } else if (DVIsCaseInsensitiveLike(headingName, QStringLiteral("Script*"))) {
        target->createNewScript(this);
    }
}

// ---- actions ---------------------------------------------------------------------------------

const QHash<QByteArray, KTInfoController::Action>& KTInfoController::actions()
{
    // Built once and shared. Each key must equal the one its setUpFor method gives to addEntry, so
    // a new operation has to be added in both places.
    static const QHash<QByteArray, Action> table = {
        {"table_design", &KTInfoController::table_design},     {"table_editdata", &KTInfoController::table_editdata},
        {"table_editform", &KTInfoController::table_editform}, {"table_delete", &KTInfoController::table_delete},
        {"query_edit", &KTInfoController::query_edit},         {"query_editform", &KTInfoController::query_editform},
        {"query_delete", &KTInfoController::query_delete},     {"form_design", &KTInfoController::form_design},
        {"form_editdata", &KTInfoController::form_editdata},   {"form_delete", &KTInfoController::form_delete},
        {"report_edit", &KTInfoController::report_edit},       {"report_print", &KTInfoController::report_print},
        {"report_delete", &KTInfoController::report_delete},   {"script_edit", &KTInfoController::script_edit},
        {"script_run", &KTInfoController::script_run},         {"script_delete", &KTInfoController::script_delete},
    };
    return table;
}

void KTInfoController::performActionOnDelegate(const QByteArray& operation, QObject*)
{
    QByteArray op = operation;
    // One trailing colon is accepted, so "table_design:" runs the same method as "table_design".
    if (op.endsWith(':'))
        op.chop(1);
    // The action receives a reference to dict_ itself, not a copy. If another row is shown while
    // the action runs, its parameter changes with the member; report_print takes its own copy for
    // that reason.
    if (const auto it = actions().constFind(op); it != actions().constEnd())
        (this->*(*it))(dict_);
}

KTList KTInfoController::listNamed(const char* list) const
{
    KTDocumentServices* doc = document();
    if (!doc)
        return KTList();
    const QByteArray name(list);
    if (name == "tables")
        return doc->tables();
    if (name == "queries")
        return doc->queries();
    if (name == "forms")
        return doc->forms();
    if (name == "reports")
        return doc->reports();
    if (name == "scripts")
        return doc->scripts();
    // An unknown list name gives an empty list, as a missing document does, so checkedName then
    // finds nothing and beeps.
    return KTList();
}

QString KTInfoController::checkedName(const KTDict& record, const KTList& list)
{
    const QString name = record.string(QStringLiteral("Name"));
    // The record may have been deleted or renamed since the popover opened, so its name must still
    // be in the document's current list. The beep is given here; callers just return on an empty
    // name and must not beep again.
    if (name.isEmpty() || objectWithName(list, name).isNull()) {
        cancelAction();
        return QString();
    }
    return name;
}

void KTInfoController::openOrRemove(const KTDict& record, const char* list,
                                    const std::function<void(KTDocumentServices*, const QString&)>& run)
{
    // Both ways to fail, no document or no such object, beep and leave the popover open. Only once
    // the operation has run is it closed.
    KTDocumentServices* doc = document();
    if (!doc) {
        cancelAction();
        return;
    }
    const QString name = checkedName(record, listNamed(list));
    if (name.isEmpty())
        return;
    // The popover closes whatever the operation answers (a refused delete included).
    run(doc, name);
    closeUp();
}

bool KTInfoController::invokeRemoval(const char* method, const QString& name)
{
    // Stays false when there is no document or the call does not go through.
    bool removed = false;
    // The method is found by its name at run time, so it has to be a slot or invokable of the
    // document base that takes a QString and returns bool; a misspelt name is not noticed by the
    // compiler. The direct connection makes the call finish before the answer is read.
    if (KTDocumentServices* doc = document())
        QMetaObject::invokeMethod(doc->documentBase(), method, Qt::DirectConnection, Q_RETURN_ARG(bool, removed), Q_ARG(QString, name));
    return removed;
}

void KTInfoController::table_design(const KTDict& r)
{
    // The second argument must be one of the names listNamed knows. The lambda receives the
    // checked name, so it need not look at the record again.
    openOrRemove(r, "tables", [](KTDocumentServices* d, const QString& n) { d->switchToTableDesignView(n); });
}

void KTInfoController::table_editdata(const KTDict& r)
{
    openOrRemove(r, "tables", [](KTDocumentServices* d, const QString& n) { d->switchToTableEditView(n); });
}

void KTInfoController::table_editform(const KTDict& r)
{
    // Does the steps of openOrRemove by hand, because the name to open is that of a form and not
    // of the record, and because generating a form can fail.
    KTDocumentServices* doc = document();
    if (!doc) {
        cancelAction();
        return;
    }
    const QString table = checkedName(r, doc->tables());
    if (table.isEmpty())
        return;
    // The first form over the table (case counts), else a form generated for it.
    QString formName;
    // For the table "Orders", a form "Order Entry" whose "Content Table" is "Orders" is opened;
    // one with "orders" is passed over. If several fit, the first in the document's list wins.
    for (const KTDict& form : doc->forms().dicts()) {
        if (form.contains(QStringLiteral("Content Table")) && form.string(QStringLiteral("Content Table")) == table) {
            formName = form.string(QStringLiteral("Name"));
            break;
        }
    }
    if (formName.isEmpty()) {
        // Reached when no form fits or the one found has no name. On failure the popover stays
        // open after the beep.
        if (!DVTabControllerFactory::generateFormWithWindow(documentWindow(), table)) {
            cancelAction();
            return;
        }
        // The generated form is opened under the table's own name.
        formName = table;
    }
    doc->switchToFormDataView(formName);
    closeUp();
}

void KTInfoController::table_delete(const KTDict& r)
{
    // The document argument goes unused because invokeRemoval looks the document up itself and
    // calls its base. The answer is dropped here, as in the other delete actions.
    openOrRemove(r, "tables", [this](KTDocumentServices*, const QString& n) { invokeRemoval("removeTableNamed", n); });
}

void KTInfoController::query_edit(const KTDict& r)
{
    openOrRemove(r, "queries", [](KTDocumentServices* d, const QString& n) { d->switchToQueryView(n); });
}

void KTInfoController::query_editform(const KTDict& r)
{
    openOrRemove(r, "queries", [](KTDocumentServices* d, const QString& n) { d->switchToQueryViewInForm(n); });
}

void KTInfoController::query_delete(const KTDict& r)
{
    openOrRemove(r, "queries", [this](KTDocumentServices*, const QString& n) { invokeRemoval("removeQueryNamed", n); });
}

void KTInfoController::form_design(const KTDict& r)
{
    openOrRemove(r, "forms", [](KTDocumentServices* d, const QString& n) { d->switchToFormDesignView(n); });
}

void KTInfoController::form_editdata(const KTDict& r)
{
    // Ends in the same view as table_editform, but with the form's own name, so no search or
    // generation is needed.
    openOrRemove(r, "forms", [](KTDocumentServices* d, const QString& n) { d->switchToFormDataView(n); });
}

void KTInfoController::form_delete(const KTDict& r)
{
    openOrRemove(r, "forms", [this](KTDocumentServices*, const QString& n) { invokeRemoval("removeFormNamed", n); });
}

void KTInfoController::report_edit(const KTDict& r)
{
    openOrRemove(r, "reports", [](KTDocumentServices* d, const QString& n) { d->switchToReportView(n); });
}

void KTInfoController::report_print(const KTDict& r)
{
    KTDocumentServices* doc = document();
    if (!doc) {
        cancelAction();
        return;
    }
    // Only the check matters here; the name itself is not used, since the evaluator and printer
    // work from the record's contents.
    if (checkedName(r, doc->reports()).isEmpty())
        return;
    // The plain text serves only to see whether there is anything to print; the evaluator is given
    // the stored value with its styling.
    const QString text = KTInspectorView::plainText(r.value(QStringLiteral("Attributed String")));
    const QString contentTable = r.string(QStringLiteral("Content Table"));
    // The content table must still exist in the document, not just be named in the report.
    // Printing is checked again because the operation can be called by its key, whatever the state
    // of the menu entry.
    if (text.isEmpty() || contentTable.isEmpty() || objectWithName(doc->tables(), contentTable).isNull()
        || !canPrintReports()) {
        cancelAction();
        return;
    }
    // The evaluation lets the window go on (another object may be shown meanwhile, the window
    // closed): the report is the one asked for, and the panel must still be there to close up.
    const KTDict report = r;
    // Turns null if the controller is destroyed during the calls below. It must be tested before
    // any member is used again, documentWindow() and cancelAction() included.
    QPointer<KTInfoController> self(this);
    std::unique_ptr<QTextDocument> output =
        reportEvaluator()(report.value(QStringLiteral("Attributed String")), contentTable, documentWindow());
    if (!self)
        return;
    // No document and an empty one are treated alike: a beep, nothing printed, and the popover
    // left open.
    if (!output || output->isEmpty()) {
        cancelAction();
        return;
    }
    // Printing too lets the window's events run: the popover may be gone by then.
    reportPrinter()(report, std::move(output), documentWindow());
    // Tested a second time because the first test says nothing about what happened during
    // printing; closeUp() uses infoWindow_.
    if (!self)
        return;
    closeUp();
}

void KTInfoController::report_delete(const KTDict& r)
{
    openOrRemove(r, "reports", [this](KTDocumentServices*, const QString& n) { invokeRemoval("removeReportNamed", n); });
}

void KTInfoController::script_edit(const KTDict& r)
{
    openOrRemove(r, "scripts", [](KTDocumentServices* d, const QString& n) { d->switchToScriptView(n); });
}

void KTInfoController::script_run(const KTDict& r)
{
    // The popover closes as soon as switchToScriptRun returns.
    openOrRemove(r, "scripts", [](KTDocumentServices* d, const QString& n) { d->switchToScriptRun(n); });
}

void KTInfoController::script_delete(const KTDict& r)
{
    // The name was checked against the scripts list just before, so a script already removed ends
    // in a beep and not in a second removal.
    openOrRemove(r, "scripts", [this](KTDocumentServices*, const QString& n) { invokeRemoval("removeScriptNamed", n); });
}
