/*
 * Runs the form data tab: a stack of form editors in a tab widget with its tab bar hidden, a path
 * bar over it, and an overlay for editing long text. The constructor builds the first editor and
 * passes it to addEditor(), which takes later editors too. Going back to an earlier page closes
 * the pages to its right. Toolbar actions go to the editor of the current page, found through its
 * view's controller, while document notices about a changed superview go to the first editor.
 */
#include "forms/data/DVFormDataContainer.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "forms/data/DVFormDataController.h"
#include "forms/data/FESourceList.h"
#include "forms/data/FEView.h"
#include "forms/design/FDFormGenerator.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTModalAlert.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbarItem.h"
#include "platform/blurt.h"
#include "shell/bars/DVPathBar.h"
#include "shell/datapanel/DVDataPanel.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Keeps the overlay over the whole container view.
class OverlayFit : public QObject {
public:
    // The host is also the QObject parent, so the filter is deleted along with the view it watches
    // and nobody has to keep a pointer to it.
    OverlayFit(QWidget* host, QWidget* overlay, QWidget* backdrop) : QObject(host), overlay_(overlay), backdrop_(backdrop)
    {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // The backdrop covers the host and the editor leaves 40 points free on each side: a
            // host of 800 by 600 gives an editor of 720 by 520.
            const QRect r = static_cast<QWidget*>(watched)->rect();
            backdrop_->setGeometry(r);
            overlay_->setGeometry(r.adjusted(40, 40, -40, -40));
        }
        // The event is passed on, so that the host still handles its own resize.
        return false;
    }

private:
    QWidget* overlay_;
    QWidget* backdrop_;
};

}  // namespace

DVFormDataContainer::DVFormDataContainer(const QString& name, KTDatabase* database, QWidget* window, QObject* document,
                                         const KTDict& savedQuery)
    : DVDataToolbar(this, document, QStringLiteral("Form Data"),
                    {{QStringLiteral("Form Design"), "switchToFormDesignCounterpart"},
                     {QStringLiteral("Table Design"), "switchToTableDesignCounterpart"},
                     {QStringLiteral("Table Data"), "switchToTableDataCounterpart"}})
    , database_(database), document_(document), window_(window), savedQuery_(savedQuery)
{
    auto* view = new DVIdentifiedView;
    view->setObjectName(QStringLiteral("FormDataContainer"));
    view->setIdentifier(DVTabType::FormData);
    // The link from view to controller is how pages are traced back: activeEditor(), refresh() and
    // the selection methods get from a page's view to its editor the same way.
    view->setController(this);
    view_ = view;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(30, 0, 0, 0);  // 30 points stay free left of the path bar
    pathBar_ = new DVPathBar(view);
    pathBar_->setObjectName(QStringLiteral("pathBar"));
    pathRow->addWidget(pathBar_);
    layout->addLayout(pathRow);
    tabView_ = new QTabWidget(view);
    tabView_->setObjectName(QStringLiteral("tabView"));
    tabView_->tabBar()->hide();
    tabView_->setDocumentMode(true);
    layout->addWidget(tabView_, 1);
    pathBar_->setTabView(tabView_);
    // A change of page runs both halves in order. Changes made while addEditor() inserts a page
    // are skipped, as it does the selecting itself, and index -1 means that no page is left.
    connect(tabView_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index < 0 || adding_)
            return;
        tabViewWillSelect(index);
        tabViewDidSelect(index);
    });

    // The long-text overlay, hidden until asked for.
    rtDummyView_ = new QWidget(view);
    rtDummyView_->setObjectName(QStringLiteral("rtDummyView"));
    // A plain widget paints its palette's window colour only with this on; the colour is black at
    // an alpha of 90 out of 255, so the form shows through dimmed.
    rtDummyView_->setAutoFillBackground(true);
    QPalette dim = rtDummyView_->palette();
    dim.setColor(QPalette::Window, QColor(0, 0, 0, 90));
    rtDummyView_->setPalette(dim);
    rtView_ = new QWidget(view);
    rtView_->setObjectName(QStringLiteral("rtView"));
    rtView_->setAutoFillBackground(true);
    auto* overlayLayout = new QVBoxLayout(rtView_);
    rtTextView_ = new KTBoundedPlainTextEdit(rtView_);
    rtTextView_->setObjectName(QStringLiteral("rtTextView"));
    overlayLayout->addWidget(rtTextView_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), rtView_);
    auto* ok = new QPushButton(QStringLiteral("OK"), rtView_);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    overlayLayout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DVFormDataContainer::okButtonPressed);
    connect(cancel, &QPushButton::clicked, this, &DVFormDataContainer::cancelButtonPressed);
    rtDummyView_->hide();
    rtView_->hide();
    new OverlayFit(view, rtView_, rtDummyView_);

    if (name.isEmpty())
        blurt(QStringLiteral("DVFD-31"), window);
    auto* top = new DVFormDataController(name, database, window, QString(), document, nullptr, QStringLiteral("-1"),
                                         KTDict(), false);
    // The editor must be in the tab widget before refreshExternalReferences(), which takes the
    // label from the first page.
    addEditor(top, name);
    refreshExternalReferences();
    datap_ = DVDataPanel::sharedManager();
}

DVFormDataContainer::~DVFormDataContainer()
{
    rtDelegate_ = nullptr;
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVFormDataContainer::registerWithTabs()
{
    // Lets the tab factory build this container by its class name from a request, without
    // depending on the class.
    DVTabControllerFactory::registerMaker(QStringLiteral("DVFormDataContainer"), [](const DVTabControllerRequest& r) -> QObject* {
        return new DVFormDataContainer(r.name, r.database, r.window, r.document, r.savedQuery);
    });
    DVTabControllerFactory::setFormGenerator(&FDFormGenerator::generateFormWithWindow);
}

QList<DVFormDataController*> DVFormDataContainer::tableEditViews() const
{
    QList<DVFormDataController*> views;
    // Entries that have become null are left out, so callers can use each pointer in the list
    // without a check.
    for (const auto& v : tableEditViews_)
        if (v)
            views << v;
    return views;
}

DVFormDataController* DVFormDataContainer::activeEditor() const
{
    // Null when there is no current page or its view has no form editor as controller; the callers
    // here check for that.
    auto* view = qobject_cast<DVIdentifiedView*>(tabView_ ? tabView_->currentWidget() : nullptr);
    return view ? qobject_cast<DVFormDataController*>(view->controller()) : nullptr;
}

QObject* DVFormDataContainer::queryView()
{
    DVFormDataController* editor = activeEditor();
    return editor ? editor->queryView() : nullptr;
}

DVDataPanel* DVFormDataContainer::dataPanel() const
{
    // datap_ is set last in the constructor, so a call made while the first editor is being added
    // gets the shared panel.
    return datap_ ? datap_.data() : DVDataPanel::sharedManager();
}

void DVFormDataContainer::reloadDataPanel()
{
    dataPanel()->reloadData();
}

void DVFormDataContainer::dataPanelShowsNothing()
{
    DVDataPanel* panel = dataPanel();
    // The value being edited is completed first, while the panel still points at its old source;
    // after that the empty field name and row -1 leave it with nothing to edit.
    panel->complete();
    panel->startEditingForDatasource(activeEditor(), QString(), -1);
}

// Makes the editor a child of the container, appends its page and selects it. The label is also
// stored as tab data, next to the tab's own text.
void DVFormDataContainer::addEditor(DVFormDataController* editor, const QString& label)
{
    editor->setParent(this);
    tableEditViews_.append(editor);
    editor->setContainer(this);
    // addTab() makes the very first page current and emits currentChanged at once, before the tab
    // data is set; the flag holds that signal back.
    adding_ = true;
    const int index = tabView_->addTab(editor->view(), label);
    tabView_->tabBar()->setTabData(index, label);
    adding_ = false;
    // The first page is already current, so setCurrentIndex() would emit nothing and the selection
    // step is called by hand. For later pages the signal runs both steps, and as the new page is
    // the last one, nothing is closed.
    if (tabView_->currentIndex() == index)
        tabViewWillSelect(index);
    else
        tabView_->setCurrentIndex(index);
    editor->superviewDidChange(nullptr);
    editor->superviewDidChange(nullptr, KTDict());
    pathBar_->refreshNumItems();
    refresh();
    // Unique connections keep an editor that is added a second time from validating the toolbar
    // twice for each signal.
    connect(editor, &DVFormDataController::recordsReloaded, this, &DVFormDataContainer::validateToolbarItems,
            Qt::UniqueConnection);
    connect(editor->recordBar(), &FESourceList::selectionDidChange, this, &DVFormDataContainer::validateToolbarItems,
            Qt::UniqueConnection);
}

void DVFormDataContainer::tabViewWillSelect(int index)
{
    validateToolbarItems();
    auto* view = qobject_cast<DVIdentifiedView*>(tabView_->widget(index));
    auto* editor = view ? qobject_cast<DVFormDataController*>(view->controller()) : nullptr;
    if (!editor)
        return;
    // The saved query is given to the editor each time its page is selected, not only when the
    // page is made.
    editor->superviewDidChange(nullptr, savedQuery_);
    editor->queryView()->update();
}

void DVFormDataContainer::tabViewDidSelect(int index)
{
    bool closed = false;
    // Closes the pages to the right of the selected one, from the end so that the remaining
    // indexes stay valid: with four pages and page 1 selected, 3 goes first and then 2. The
    // current page does not change, so no further selection signal comes from this.
    for (int i = tabView_->count() - 1; i > index; --i) {
        QWidget* page = tabView_->widget(i);
        // removeTab() does not delete the page, so it is hidden here. Its editor stays in
        // tableEditViews_, and cleanUp() therefore still reaches it.
        tabView_->removeTab(i);
        page->hide();
        closed = true;
    }
    pathBar_->refreshNumItems();
    if (closed)
        refresh();
    validateToolbarItems();
}

// Brings the displayed names up to date after a rename. The first page takes its own editor's
// name, whereas the document's tab takes the name of the editor currently shown, which may be a
// deeper one.
void DVFormDataContainer::refreshExternalReferences()
{
    if (tabView_->count() > 0) {
        auto* first = qobject_cast<DVIdentifiedView*>(tabView_->widget(0));
        if (auto* editor = first ? qobject_cast<DVFormDataController*>(first->controller()) : nullptr) {
            tabView_->setTabText(0, editor->name());
            tabView_->tabBar()->setTabData(0, editor->name());
        }
    }
    pathBar_->refreshNumItems();
    pathBar_->update();
    KTDocumentServices* doc = KTDocumentServices::of(document_);
    DVFormDataController* editor = activeEditor();
    KTTabViewItem* item = doc ? doc->tabViewItemWithController(this) : nullptr;
    // The path bar is already updated by now; only the document's tab needs both an item and an
    // active editor.
    if (!item || !editor)
        return;
    item->setLabel(editor->name());
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
        ident->refreshTabBar();
}

bool DVFormDataContainer::hasValidContentTable() const
{
    DVFormDataController* editor = activeEditor();
    const QString table = editor ? editor->contentTable() : QString();
    // A table name alone is not enough: the database must list it, so a form whose table was
    // removed counts as having none.
    return !table.isEmpty() && database_ && database_->tablesList().contains(table);
}

// ---- Notices from the document ------------------------------------------------------------------

void DVFormDataContainer::superviewDidChange(QObject*)
{
    const QList<DVFormDataController*> views = tableEditViews();
    if (views.isEmpty())
        return;
    // Only the first editor is told. It gets the plain notice and then the one with the saved
    // query, in the order addEditor() uses.
    views.first()->superviewDidChange(nullptr);
    views.first()->superviewDidChange(nullptr, savedQuery_);
    views.first()->queryView()->update();
}

void DVFormDataContainer::cleanUp()
{
    // Before a save, a tab switch or the close: what was typed into a form and not yet written
    // is written, as the data panel's value is.
    for (DVFormDataController* editor : tableEditViews())
        if (editor->feview())
            editor->feview()->commitEditing();
    // Comes after the forms have committed, because it takes the panel away from the field it was
    // editing.
    dataPanelShowsNothing();
}

void DVFormDataContainer::refresh()
{
    for (int i = 0; i < tabView_->count(); ++i) {
        auto* view = qobject_cast<DVIdentifiedView*>(tabView_->widget(i));
        if (auto* editor = view ? qobject_cast<DVFormDataController*>(view->controller()) : nullptr)
            editor->refresh();
    }
    validateToolbarItems();
}

void DVFormDataContainer::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    // Editors hear only of tables, queries and forms; the names on show are refreshed for any
    // kind. Closed pages are not told, since the loop goes through the tab widget.
    if (kind == QLatin1String("Tables") || kind == QLatin1String("Queries") || kind == QLatin1String("Forms"))
        for (int i = 0; i < tabView_->count(); ++i) {
            auto* view = qobject_cast<DVIdentifiedView*>(tabView_->widget(i));
            if (auto* editor = view ? qobject_cast<DVFormDataController*>(view->controller()) : nullptr)
                editor->itemDidRename(kind, oldName, newName);
        }
    refreshExternalReferences();
}

// ---- Toolbar actions ----------------------------------------------------------------------------

void DVFormDataContainer::addRowButtonPressed(QObject* sender)
{
    // Like the other toolbar actions below, this does nothing when no form editor is current.
    if (DVFormDataController* editor = activeEditor())
        editor->addButton(sender);
}

void DVFormDataContainer::removeRowButtonPressed(QObject* sender)
{
    if (DVFormDataController* editor = activeEditor())
        editor->deleteButton(sender);
}

void DVFormDataContainer::insertRowButtonPressed(QObject* sender)
{
    if (DVFormDataController* editor = activeEditor())
        editor->insertButton(sender);
}

void DVFormDataContainer::uninsertRowButtonPressed(QObject* sender)
{
    if (DVFormDataController* editor = activeEditor())
        editor->uninsertButton(sender);
}

void DVFormDataContainer::toggleData(QObject*)
{
    DVDataPanel* panel = dataPanel();
    // The field to follow, taken before the panel takes the focus.
    DVFormDataController* editor = activeEditor();
    FEView* form = editor ? editor->feview() : nullptr;
    // The guarded pointer turns null if toggling the panel destroys the widget, so the test
    // further down does not follow a dangling pointer.
    QPointer<QWidget> focused = form ? form->window()->focusWidget() : nullptr;
    panel->toggle();
    // A panel that just opened shows the field the user was in, not an empty pane.
    if (panel->panel()->isVisible() && form && focused)
        form->pointDataPanelAt(focused);
}

void DVFormDataContainer::toggleQueryView(QObject* sender)
{
    if (DVFormDataController* editor = activeEditor())
        editor->toggleQueryView(sender);
}

void DVFormDataContainer::switchToFormDesignCounterpart(QObject*)
{
    if (DVFormDataController* editor = activeEditor())
        editor->switchToFormDesignCounterpart();
}

void DVFormDataContainer::switchToTableDesignCounterpart(QObject*)
{
    if (DVFormDataController* editor = activeEditor())
        editor->switchToTableDesignCounterpart();
}

void DVFormDataContainer::switchToTableDataCounterpart(QObject*)
{
    if (DVFormDataController* editor = activeEditor())
        editor->switchToTableDataCounterpart();
}

// ---- Toolbar --------------------------------------------------------------------------------------

QStringList DVFormDataContainer::toolbarModes() const
{
    // The table modes are offered only while the form has a table they could open; otherwise just
    // the form's design and data remain.
    if (hasValidContentTable())
        return DVDataToolbar::toolbarModes();
    return {QStringLiteral("Form Design"), QStringLiteral("Form Data")};
}

bool DVFormDataContainer::validateToolbarItem(KTToolbarItem* item)
{
    if (!item)
        return false;
    const QString id = item->itemIdentifier();
    DVFormDataController* editor = activeEditor();
    // The editor updates its own buttons as part of this item's validation, before the item's
    // state is decided.
    if (id == QLatin1String("Insert Record") && editor)
        editor->validateButtons();
    bool enabled = true;
    // The first matching case decides, so the order matters. The mode items stay enabled even
    // without a table, and any other item needs one. Inserting and uninserting also need a page
    // beyond the first. "Uninsert Record" goes on to the last test and needs a form that is not
    // disabled as well, while "Insert Record" is enabled once past the first page.
    if (id == QLatin1String("Form Data") || id == QLatin1String("Modes"))
        enabled = true;  // no target: the mode the tab shows
    else if (!hasValidContentTable())
        enabled = false;
    else if ((id == QLatin1String("Insert Record") || id == QLatin1String("Uninsert Record")) && tabView_->currentIndex() <= 0)
        enabled = false;
    else if (id == QLatin1String("Delete Record") || id == QLatin1String("Uninsert Record"))
        enabled = editor && !editor->formIsDisabled();
    item->setEnabled(enabled);
    return enabled;
}

// ---- Long-text overlay ------------------------------------------------------------------------------

void DVFormDataContainer::startWithDelegate(DVFormDataTextEditorDelegate* delegate, const QString& text)
{
    // The delegate gets the outcome later, from the OK or the Cancel button; starting again
    // replaces it, and the earlier delegate is not told.
    rtDelegate_ = delegate;
    rtTextView_->setPlainText(text);
    // Backdrop and editor change within one animation block, so that they appear together.
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(rtDummyView_)->setHidden(false);
    RNViewAnimation::blockAnimator(rtView_)->setHidden(false);
    RNBlockAnimator::endBlock();
    // The order of the two calls matters: the backdrop rises above the form, then the editor above
    // the backdrop. Reversed, the backdrop would cover the editor and take its clicks.
    rtDummyView_->raise();
    rtView_->raise();
    rtTextView_->setFocus();
}

void DVFormDataContainer::close()
{
    // Only hides the two widgets and tells the delegate nothing; the button handlers have done
    // that before they call it.
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(rtView_)->setHidden(true);
    RNViewAnimation::blockAnimator(rtDummyView_)->setHidden(true);
    RNBlockAnimator::endBlock();
}

void DVFormDataContainer::okButtonPressed()
{
    // The text is read and handed over before the overlay closes, so the delegate still finds the
    // editor open.
    if (rtDelegate_)
        rtDelegate_->textEditorEndedWithNewText(rtTextView_->toPlainText());
    close();
}

void DVFormDataContainer::cancelButtonPressed()
{
    if (rtDelegate_)
        rtDelegate_->textEditorCancelled();
    close();
}

void DVFormDataContainer::a1()
{
    // Shows the text editor without the backdrop, directly and not through the animator.
    rtView_->show();
    rtDummyView_->hide();
}
