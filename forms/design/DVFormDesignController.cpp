/*
 * Builds the design view of one form: a canvas on a backdrop, an inspector of panes beside it, a
 * sliding name panel above and the toolbar items that act on the selection. The canvas holds the
 * working state, and its record goes to the document's "Forms" list when the name panel is
 * confirmed or when work is stored. A copy of the last stored or loaded record tells real changes
 * from untouched forms. A form opened without a name counts as first-time until the panel is
 * confirmed, which limits the toolbar. While the tab is being discarded, a cancelling flag stops
 * anything from being stored.
 */
#include "forms/design/DVFormDesignController.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTDocumentServices.h"
#include "forms/design/FDBackground.h"
#include "forms/design/FDCanvas.h"
#include "forms/design/FDControl.h"
#include "forms/design/FDFormGenerator.h"
#include "forms/inspector/DVOptionsDataPane.h"
#include "forms/inspector/FDOptionsActionPane.h"
#include "forms/inspector/FDOptionsCanvasPane.h"
#include "forms/inspector/FDOptionsControlsPane.h"
#include "forms/inspector/FDOptionsForm.h"
#include "forms/inspector/FDOptionsSizePane.h"
#include "forms/inspector/FDOptionsToolbarSegControl.h"
#include "forms/inspector/FDOptionsScrollView.h"
#include "forms/inspector/FDOptionsView.h"
#include "platform/KTEnvironment.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "platform/KTTabViewItem.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "shell/tabs/DVIdentifiedView.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "shell/tabs/DVTabControllerFactory.h"
#include "shell/tabs/TBTabItemIdentifier.h"
#include "shell/tabs/TBTabManager.h"
#include "shell/window/DVAttributesView.h"
#include "shell/window/DVStandardToolbarItems.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/window/RNToolbarItemGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUndoStack>

namespace {

// Used both as the panel's height and as the offset of the views below it: closed, the panel lies
// at y = -36 and the views start at 0; open, it lies at 0 and they start at 36.
constexpr int kPanelHeight = 36;

// An item with a null action gets neither target nor action in makeItem().
struct ItemSpec {
    const char* identifier;
    const char* label;
    const char* image;
    const char* action;  // on the controller
};

// The identifiers are compared as plain strings here, in the toolbar lists and in
// validateToolbarItem(), and the actions are method names kept as text. Renaming either means
// changing the strings by hand, as the compiler does not check them.
const ItemSpec kItems[] = {
    {"Form Design", "Form Design", "TB_FormDesign", nullptr},
    {"Form Data", "Form Data", "TB_FormData", "switchToFormDataCounterpart"},
    {"Table Design", "Table Design", "TB_TableDesign", "switchToTableDesignCounterpart"},
    {"Table Data", "Table Data", "TB_TableData", "switchToTableDataCounterpart"},
    {"Send to Back", "Send to Back", "TB_N2_SendBack", "sendToBack"},
    {"Send Backwards", "Send Backwards", "TB_N2_Backwards", "sendBackwards"},
    {"Bring Forwards", "Bring Forwards", "TB_N2_Forwards", "bringForwards"},
    {"Bring to Front", "Bring to Front", "TB_N2_BringFront", "bringToFront"},
    {"Lock/Unlock", "Lock/Unlock", "TB_Lock", "lockUnlock"},
    {"Actions/Outlets", "Add Action", "TB_ActionsButton", "addAction"},
    {"Rename", "Rename", "Rename", "askForNameOpenButton"},
    {"Delete", "Delete", "TB_Delete", "deleteMe"},
};

// The comparison is exact and case-sensitive, and the first match wins. The result is a position
// in the list as it stands now, so look it up again after the list may have changed.
int indexOfForm(const KTList& forms, const QString& name)
{
    for (int i = 0; i < forms.count(); ++i)
        if (forms.dictAt(i).string(QStringLiteral("Name")) == name)
            return i;
    return -1;
}

}  // namespace

// The page selector of the palette tells the palette which page to show.
class DVFormDesignController::PalettePages : public FDOptionsToolbarSegControlDelegate {
public:
    explicit PalettePages(FDOptionsControlsPane* palette) : palette_(palette) {}
    void switchToViewAtIndex(int index) override
    {
        if (palette_)
            palette_->switchToViewAtIndex(index);
    }

private:
    // The palette lives in the widget tree while this delegate is owned by the controller, so the
    // palette can go first. The pointer then turns null and page switches are ignored.
    QPointer<FDOptionsControlsPane> palette_;
};

QWidget* DVFormDesignController::makeAttributesPane(FDCanvas* canvas)
{
    return FDOptionsForm::attachedTo(canvas);
}

DVFormDesignController::DVFormDesignController(const QString& name, KTDatabase* database, QWidget* window,
                                               QObject* documentObject)
    : name_(name)
    , database_(database)
    , window_(window)
    , document_(documentObject)
{
    view_ = new DVIdentifiedView;
    view_->setIdentifier(QStringLiteral("Form Design"));
    view_->setController(this);
    view_->setObjectName(QStringLiteral("Form Design"));

    backgroundScrollView_ = new QScrollArea(view_);
    backgroundScrollView_->setFrameShape(QFrame::NoFrame);
    // The backdrop keeps the size it is given and scrolls, instead of being stretched to the
    // viewport.
    backgroundScrollView_->setWidgetResizable(false);
    // The backdrop leaves 15 points of the scroll view bare on the right and at the bottom: they
    // show the backdrop's own colour.
    QPalette dark = backgroundScrollView_->viewport()->palette();
    dark.setColor(QPalette::Window, FDBackground::backdropColor());
    backgroundScrollView_->viewport()->setPalette(dark);
    backgroundScrollView_->viewport()->setAutoFillBackground(true);
    backdrop_ = new FDBackground;
    backdrop_->resize(800, 600);
    canvas_ = new FDCanvas(backdrop_);
    backdrop_->setCanvas(canvas_);
    backgroundScrollView_->setWidget(backdrop_);
    // The starting frame of the canvas, 20 in from the backdrop's corner; generateControls() later
    // changes the size but keeps this kind of offset by reusing the position.
    canvas_->setFrame(QRect(20, 20, 500, 400));

    // The inspector: six panes, each told by the canvas about the selection.
    optionsScrollView_ = new FDOptionsScrollView(view_);
    auto* options = new FDOptionsView;
    inspector_ = options;
    // The panes leave room for the scroller, so their content has the same width whether the
    // scroller is out or not.
    const int paneWidth = FDOptionsView::inspectorWidth - FDOptionsView::scrollerWidth;
    // Gives a pane's content its width and the larger of its minimum height and its hint: a
    // minimum of 200 with a hint of 260 gives 260. The height it had before is disregarded.
    auto fit = [paneWidth](QWidget* content) {
        content->resize(paneWidth, std::max(content->minimumHeight(), content->sizeHint().height()));
        return content;
    };

    auto* sizePane = new FDOptionsSizePane;
    sizePane->setCanvas(canvas_);
    canvas_->setSizePane(sizePane);

    auto* dataPane = new DVOptionsDataPane;
    dataPane->setCanvas(canvas_);
    dataPane->setDatabase(database_);
    canvas_->setDataPane(dataPane);

    // Kept in a member, unlike the other panes, because refresh() reloads its scripts.
    actionPane_ = new FDOptionsActionPane;
    actionPane_->setCanvas(canvas_);
    actionPane_->setDocument(document_);
    actionPane_->reloadScripts();
    canvas_->setActionPane(actionPane_);

    auto* canvasPane = new FDOptionsCanvasPane;
    canvasPane->setCanvas(canvas_);
    canvas_->setCanvasPane(canvasPane);

    QWidget* attributes = makeAttributesPane(canvas_);

    // The palette under its page selector.
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("controlsContent"));
    auto* palette = new FDOptionsControlsPane(controls);
    auto* pages = new FDOptionsToolbarSegControl(controls);
    pages->setObjectName(QStringLiteral("controlsPages"));
    pages->setGeometry(0, 0, paneWidth, FDOptionsToolbarSegControl::segmentSize);
    palette->move(0, FDOptionsToolbarSegControl::segmentSize);
    palette->resize(paneWidth, std::max(palette->height(), palette->minimumHeight()));
    // The selector gets a bare pointer, so the controller keeps the delegate alive in
    // palettePages_.
    palettePages_ = std::make_unique<PalettePages>(palette);
    pages->setDelegate(palettePages_.get());
    controls->resize(paneWidth, FDOptionsToolbarSegControl::segmentSize + palette->height());

    // The Attributes pane sizes itself to its rows.
    const QList<QWidget*> contents{attributes, fit(dataPane), fit(sizePane), fit(actionPane_), fit(canvasPane),
                                   controls};
    QList<QWidget*> panes;
    int tag = 0;
    // The tag indexes the titles and the contents alike, so the order of the contents list must
    // follow the order of the titles. A title beyond the sixth would get a null content, since
    // value() returns a default past the end.
    for (const QString& title : FDOptionsView::titles()) {
        panes << FDOptionsView::makePane(title, tag, contents.value(tag));
        ++tag;
    }
    options->setPanes(panes);
    // The panes are stacked, so the options view is as high as the sum of their heights; the
    // scroll view around it needs that full height.
    int stack = 0;
    for (QWidget* p : panes)
        stack += p->height();
    options->resize(FDOptionsView::inspectorWidth, stack);
    optionsScrollView_->setWidget(options);
    optionsScrollView_->setFixedWidth(FDOptionsView::inspectorWidth);
    options->setCanvasViews(backgroundScrollView_, backgroundScrollView_);
    options->awakeFromNib();
    // The canvas wakes with its panes connected: nothing selected, the canvas pane filled in.
    canvas_->selectControls({});
    canvas_->alertCanvasPane();
    // Closing the document must not throw a change away without asking.
    connect(canvas_, &FDCanvas::canvasDidChange, this, [this] {
        if (KTDocumentServices* doc = document())
            doc->setChanged(true);
    });

    // The name panel and the drape under it.
    drape_ = new QLabel(view_);
    drape_->setObjectName(QStringLiteral("drape"));
    drape_->setAutoFillBackground(true);
    QPalette pal = drape_->palette();
    // An alpha of 200 out of 255 is roughly 78 percent opaque, so what lies under the drape still
    // shows faintly.
    pal.setColor(QPalette::Window, QColor(40, 40, 44, 200));
    drape_->setPalette(pal);
    atts_ = new DVAttributesView(view_);
    atts_->setObjectName(QStringLiteral("namePanel"));
    auto* row = new QHBoxLayout(atts_);
    row->setContentsMargins(10, 4, 10, 4);
    row->addWidget(new QLabel(tr("Form Name:"), atts_));
    askForNameText_ = new QLineEdit(atts_);
    askForNameText_->setMinimumWidth(160);
    row->addWidget(askForNameText_);
    row->addWidget(new QLabel(tr("Table:"), atts_));
    askForNameTable_ = new QComboBox(atts_);
    askForNameTable_->setMinimumWidth(140);
    row->addWidget(askForNameTable_);
    askForNameAutoGenerate_ = new QCheckBox(tr("Generate controls from the table"), atts_);
    row->addWidget(askForNameAutoGenerate_);
    row->addStretch(1);
    askForNameCancelButton_ = new QPushButton(tr("Cancel"), atts_);
    askForNameCancelButton_->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(askForNameCancelButton_);
    connect(askForNameCancelButton_, &QPushButton::clicked, this, [this] { askForNameCancel(); });
    askForNameCloseButton_ = new QPushButton(tr("OK"), atts_);
    askForNameCloseButton_->setDefault(true);
    row->addWidget(askForNameCloseButton_);
    connect(askForNameCloseButton_, &QPushButton::clicked, this, [this] { askForNameOkButton(); });
    connect(askForNameText_, &QLineEdit::returnPressed, this, [this] { askForNameOkButton(); });
    // A name typed and not yet confirmed is taken before the document saves or closes.
    KTEditsUnderWay::addReturnField(askForNameText_, [this] {
        // An empty result means the name was taken, any other text is the reason it was not. The
        // duplicate is looked for first because closeAskForName() reports a refusal just by false,
        // which would give the vaguer message. The last function limits all this to the time the
        // panel is open.
        const QString typed = askForNameText_->text().trimmed();
        KTDocumentServices* doc = document();
        if (doc && typed != canvas_->name() && indexOfForm(doc->forms(), typed) >= 0)
            return QStringLiteral("There is already a form named \u201C%1\u201D.").arg(typed);
        return closeAskForName() ? QString() : QStringLiteral("The form was not named \u201C%1\u201D.").arg(typed);
    }, this, [this] { return panelOpen_; });
    // activated comes from a choice made by the user, not from setCurrentIndex(). Refilling or
    // selecting in code therefore does not put a table's title into the name field.
    connect(askForNameTable_, &QComboBox::activated, this, [this] { askForNameTable(); });
    // Arrange, Lock/Unlock and Actions/Outlets depend on how many controls are selected, so they
    // are checked again on each change of selection.
    connect(canvas_, &FDCanvas::selectionDidChange, this, &DVFormDesignController::validateAllToolbarItems);
    canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built afresh for each request, so its enabled entries match the selection of
    // that moment. popup() returns at once, which is why the menu has to delete itself on closing.
    connect(canvas_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = makeCanvasMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(canvas_->mapToGlobal(at));
    });
    // The filter turns resizes of the view into a new layout, see eventFilter().
    view_->installEventFilter(this);
    // Escape anywhere in the panel is its Cancel.
    for (QWidget* w : {static_cast<QWidget*>(atts_), static_cast<QWidget*>(askForNameText_),
                       static_cast<QWidget*>(askForNameTable_), static_cast<QWidget*>(askForNameAutoGenerate_),
                       static_cast<QWidget*>(askForNameCloseButton_), static_cast<QWidget*>(askForNameCancelButton_)})
        w->installEventFilter(this);
    view_->resize(1000, 700);

    // This leaves "None" chosen even for a stored form. The form's own table is selected later, by
    // refresh() or when the name panel opens.
    fillTablePopUp(QString());
    // A named form is loaded from the document; if no record has that name the canvas just takes
    // the name, and the next store adds the record. Without a name the form is a new one and the
    // name panel opens by itself.
    if (!name_.isEmpty()) {
        drape_->hide();
        firstTime_ = false;
        // Stays disabled until openAskForName() enables the fields of the panel.
        askForNameCloseButton_->setEnabled(false);
        KTDocumentServices* doc = document();
        const KTList forms = doc ? doc->forms() : KTList();
        const int index = indexOfForm(forms, name_);
        if (index >= 0)
            load(forms.dictAt(index));
        else
            canvas_->setName(name_);
    } else {
        drape_->show();
        firstTime_ = true;
        // The panel opens 200 ms later, unless it is open by then or the form has been named. With
        // this object as context, the call is dropped if the controller is deleted meanwhile.
        QTimer::singleShot(200, this, [this] {
            if (firstTime_ && !panelOpen_)
                askForNameOpenButton();
        });
    }
    placePanel(false);
}

DVFormDesignController::~DVFormDesignController()
{
    DVIdentifiedView::deleteUnplacedView(this, view_);
}

void DVFormDesignController::registerWithTabs()
{
    // An empty name in the request leads to a new form, whose name panel opens by itself.
    DVTabControllerFactory::registerMaker(QStringLiteral("DVFormDesignController"),
                                          [](const DVTabControllerRequest& r) -> QObject* {
                                              return new DVFormDesignController(r.name, r.database, r.window, r.document);
                                          });
}

QUndoStack* DVFormDesignController::undoStack() const { return canvas_ ? canvas_->undoStack() : nullptr; }

// The object handed to the constructor comes first, the window's document is the fallback. The
// result may be null, so callers test it; storeForm() relies on its callers having done so.
KTDocumentServices* DVFormDesignController::document() const
{
    if (KTDocumentServices* doc = KTDocumentServices::of(document_))
        return doc;
    return window_ ? KTDocumentServices::forWindow(window_) : nullptr;
}

// ---- Content-table pop-up ---------------------------------------------------------------------

void DVFormDesignController::fillTablePopUp(const QString& select)
{
    // The positions matter: "None" is at 0, the separator at 1 and the tables follow from 2.
    // selectTable() counts on 0 being "None", and chosenTable() on the tag that tells it from the
    // tables, which carry 0 as data.
    askForNameTable_->clear();
    askForNameTable_->addItem(QStringLiteral("None"), kNoTableTag);
    askForNameTable_->insertSeparator(1);
    if (database_)
        for (const QString& t : database_->tablesList())
            askForNameTable_->addItem(t, 0);
    selectTable(select);
}

// An empty name, or a table that is not in the list, ends at "None": findText() gives -1 for a
// missing table and that becomes 0.
void DVFormDesignController::selectTable(const QString& table)
{
    const int index = table.isEmpty() ? 0 : askForNameTable_->findText(table);
    askForNameTable_->setCurrentIndex(index < 0 ? 0 : index);
}

QString DVFormDesignController::chosenTable() const
{
    // "None" stands for no content table, even when a user table carries that name.
    if (askForNameTable_->currentData().toInt() == kNoTableTag || askForNameTable_->currentText() == QLatin1String("None"))
        return QString();
    return askForNameTable_->currentText();
}

// Proposes the chosen table's title as the form's name, but just while the name field is empty, so
// typed text is not overwritten.
void DVFormDesignController::askForNameTable()
{
    const QString title = askForNameTable_->currentText();
    if (!title.isEmpty() && askForNameText_->text().isEmpty())
        askForNameText_->setText(title);
}

// Reads the table list again, for instance after tables came or went, and lets the data pane
// follow. The pop-up falls back to "None" until refresh() or the opening of the panel selects the
// form's table.
void DVFormDesignController::setUpSubviews()
{
    fillTablePopUp(QString());
    if (canvas_->dataPane())
        if (auto* pane = dynamic_cast<FDCanvasPane*>(canvas_->dataPane()))
            pane->contentTableDidChange();
}

// A stored table name is not enough, as the table may have gone from the database since.
// modeItems() offers the two table views on this answer.
bool DVFormDesignController::hasValidContentTable() const
{
    const QString table = canvas_->contentTable();
    return !table.isEmpty() && database_ && database_->tablesList().contains(table);
}

// ---- Name panel -----------------------------------------------------------------------------------

void DVFormDesignController::askForNameOpenButton(QObject*) { openAskForName(); }
void DVFormDesignController::askForNameOkButton(QObject*) { closeAskForName(); }

// Has two outcomes: an untouched new form loses its tab, while any other form keeps its name and
// just has the panel put away. Nothing typed reaches the canvas in either case.
void DVFormDesignController::askForNameCancel()
{
    if (!panelOpen_)
        return;
    if (firstTime_ && canvas_->name().isEmpty() && canvas_->controls().isEmpty()) {
        // A new form that was never named nor given a control: nothing was stored and nothing
        // is; its tab goes.
        cancelling_ = true;
        placePanel(false);
        KTDocumentServices* doc = document();
        if (TBTabManager* tabs = doc ? doc->tabManager() : nullptr)
            if (TBTabItemIdentifier* item = tabs->itemWithView(view_)) {
                item->close();
                return;
            }
        // No tab was found to close, so the controller lives on and must be able to store again;
        // cleanUp(), storeWork() and refresh() do nothing while the flag is set. After a close the
        // flag stays set on purpose, so that the discarded form is not stored.
        cancelling_ = false;
        return;
    }
    // A rename (or a new form with controls on it) keeps its name: the panel just closes.
    for (QWidget* w : {static_cast<QWidget*>(askForNameCloseButton_), static_cast<QWidget*>(askForNameText_),
                       static_cast<QWidget*>(askForNameAutoGenerate_), static_cast<QWidget*>(askForNameTable_)})
        w->setEnabled(false);
    canvas_->setFocus();
    placePanel(false);
    validateAllToolbarItems();
}

void DVFormDesignController::openAskForName()
{
    // Generating controls is offered for the first naming alone. On a later rename the box is
    // hidden and unchecked.
    askForNameAutoGenerate_->setVisible(firstTime_);
    askForNameAutoGenerate_->setChecked(firstTime_);
    validateAllToolbarItems();
    // The same four widgets are disabled when the panel is cancelled or confirmed and enabled
    // again after a refused creation. A field added to the panel belongs in all of these lists.
    for (QWidget* w : {static_cast<QWidget*>(askForNameCloseButton_), static_cast<QWidget*>(askForNameText_),
                       static_cast<QWidget*>(askForNameAutoGenerate_), static_cast<QWidget*>(askForNameTable_)})
        w->setEnabled(true);
    // The fields are filled from the canvas at each opening, so text left from a cancelled rename
    // does not come back.
    askForNameText_->setText(canvas_->name());
    selectTable(canvas_->contentTable());
    placePanel(true);
    askForNameText_->setFocus();
}

// Takes the typed name and table into the form and stores it. The order is: check the name, let
// the document rename a stored form, change the canvas, take its record, then replace or add that
// record. Returns true once the document has accepted it; a refusal flashes the panel and leaves
// it open.
bool DVFormDesignController::closeAskForName()
{
    KTDocumentServices* doc = document();
    KTList forms = doc ? doc->forms() : KTList();
    const QString typed = askForNameText_->text().trimmed();
    // The form's own name is allowed, so that the panel can be confirmed to change the table
    // alone. With the canvas named "Orders", typing "Orders " is trimmed and passes, while
    // "Clients" is refused if another form has that name.
    if (typed.isEmpty() || (indexOfForm(forms, typed) >= 0 && typed != canvas_->name()) || !doc) {
        atts_->flash();
        KTEnvironment::beep();
        return false;
    }
    // Remembered before the canvas changes: it finds the stored record, shows whether this is a
    // rename, and is put back if the document refuses a new form.
    const QString oldName = canvas_->name();
    // A new form committed under an "untitled" name while the panel was open is renamed, not
    // added again.
    const int existing = oldName.isEmpty() ? -1 : indexOfForm(forms, oldName);
    auto refused = [this] {
        atts_->flash();
        KTEnvironment::beep();
        return false;
    };
    // A stored form is renamed by the document: the right, the permission switches, the other
    // tabs. (The canvas writes its name into the record, so this comes first.)
    if (existing >= 0 && oldName != typed && !doc->renameObject(QStringLiteral("Forms"), forms.dictAt(existing), typed, this))
        return refused();
    for (QWidget* w : {static_cast<QWidget*>(askForNameCloseButton_), static_cast<QWidget*>(askForNameText_),
                       static_cast<QWidget*>(askForNameAutoGenerate_), static_cast<QWidget*>(askForNameTable_)})
        w->setEnabled(false);
    canvas_->setName(typed);
    canvas_->setContentTable(chosenTable());
    name_ = typed;
    // Must follow setContentTable(): the table decides whether the switcher has two segments or
    // four.
    updateViewSwitcher();
    // Runs before the record is taken from the canvas below, so that the generated controls are
    // stored with the form.
    if (firstTime_ && askForNameAutoGenerate_->isChecked())
        generateControls();
    KTDict record = canvas_->dictionary();
    // Creator and dates are written at the first naming. That includes a form storeForm() has
    // already put away as "untitled 1", since storing does not end the first-time state.
    if (firstTime_) {
        const QDateTime now = QDateTime::currentDateTime();
        record.set(QStringLiteral("Meta: Creator"), KTDatabase::currentUserFullName());
        record.set(QStringLiteral("Meta: Date Created"), now);
        record.set(QStringLiteral("Meta: Date Modified"), now);
    }
    // The canvas may be working in the very record the document holds, which then has the changes
    // already. Only a different record has to be put in its place.
    if (existing >= 0) {
        if (!forms.dictAt(existing).isSame(record))
            doc->replaceObject(QStringLiteral("Forms"), forms.dictAt(existing), record);
    } else if (!doc->addObject(QStringLiteral("Forms"), record)) {
        // The login may not create forms (the document said so): the form stays unnamed.
        canvas_->setName(oldName);
        name_ = oldName;
        // The user can then try again or cancel; the panel is still open at this point.
        for (QWidget* w : {static_cast<QWidget*>(askForNameCloseButton_), static_cast<QWidget*>(askForNameText_),
                           static_cast<QWidget*>(askForNameAutoGenerate_), static_cast<QWidget*>(askForNameTable_)})
            w->setEnabled(true);
        return refused();
    }
    // A deep copy is needed because the canvas keeps writing into its record. A shared one would
    // equal itself at each comparison and storeForm() would miss later edits.
    committed_ = record.deepCopy();
    doc->setChanged(true);
    reloadSourceList();
    labelTab(typed);
    canvas_->setFocus();
    placePanel(false);
    // Cleared before the toolbar is checked, as the first-time state is what kept items such as
    // Rename, Delete and the groups disabled.
    firstTime_ = false;
    validateAllToolbarItems();
    return true;
}

void DVFormDesignController::generateControls()
{
    // One control per field of the content table, placed as a generated form places them; the
    // canvas takes the size they need. Nothing for no table or one the database does not have.
    const QString table = canvas_->contentTable();
    if (table.isEmpty() || !database_ || !database_->tablesList().contains(table))
        return;
    const FDGeneratedLayout placed = FDFormGenerator::layout(database_, table, QSizeF(canvas_->size()));
    const KTDict generated = FDFormGenerator::formRecord(database_, table);
    KTDict record = canvas_->dictionary();
    // A record without controls has no list to append to. The new list is set into the record
    // first, so that the entries appended below become part of it.
    KTList controls = record.list(QStringLiteral("Controls"));
    if (controls.isNull()) {
        controls = KTList::make();
        record.set(QStringLiteral("Controls"), controls);
    }
    // Appended after the controls already on the canvas, which stay as they are.
    for (const KTDict& entry : generated.list(QStringLiteral("Controls")).dicts())
        controls.append(entry);
    canvas_->setDictionary(record);
    // The position is kept and just the size follows the layout.
    canvas_->setFrame(QRect(canvas_->pos(), placed.canvasSize.toSize()));
    canvas_->alertCanvasPane();
}

// The menu belongs to the view until the caller arranges for its deletion. What is enabled is
// settled here, once, from the selection at the time of building.
QMenu* DVFormDesignController::makeCanvasMenu()
{
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("canvasMenu"));
    FDCanvas* c = canvas_;
    const int selected = int(c->selection().size());
    // The menu is the context of the connection, so the connection ends with it. The action is
    // returned for entries that need more setting up, such as the grid's tick.
    auto add = [menu](const QString& title, bool enabled, auto&& slot) {
        QAction* a = menu->addAction(title);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, menu, slot);
        return a;
    };
    // Aligning needs a reference and one more control.
    add(tr("Align Left Edges"), selected >= 2, [c] { c->align_left(); });
    add(tr("Align Right Edges"), selected >= 2, [c] { c->align_right(); });
    add(tr("Align Top Edges"), selected >= 2, [c] { c->align_top(); });
    add(tr("Align Bottom Edges"), selected >= 2, [c] { c->align_bottom(); });
    menu->addSeparator();
    add(tr("Bring to Front"), selected > 0, [c] { c->bringToFront(); });
    add(tr("Bring Forwards"), selected > 0, [c] { c->bringForwards(); });
    add(tr("Send Backwards"), selected > 0, [c] { c->sendBackwards(); });
    add(tr("Send to Back"), selected > 0, [c] { c->sendToBack(); });
    add(tr("Lock/Unlock"), selected > 0, [c] { c->lockUnlock(); });
    menu->addSeparator();
    add(tr("Cut"), selected > 0, [c] { c->cut(); });
    add(tr("Copy"), selected > 0, [c] { c->copy(); });
    // Needs no selection, and the clipboard is not examined here.
    add(tr("Paste"), true, [c] { c->paste(); });
    add(tr("Delete"), selected > 0, [c] { c->delete_(); });
    add(tr("Select All"), !c->controls().isEmpty(), [c] { c->selectAll(); });
    menu->addSeparator();
    // The tick shows the canvas's state at building time. It needs no updating afterwards, because
    // the next request builds a new menu.
    QAction* grid = add(tr("Show Grid"), true, [c] { c->showHideGrid(); });
    grid->setCheckable(true);
    grid->setChecked(c->showGrid());
    // Nothing snaps to the grid (the flag is only kept with the form): dimmed, as in the Arrange
    // menu.
    add(tr("Snap to Grid"), false, [c] { c->snapToGrid(nullptr); });
    return menu;
}

// The one place that changes panelOpen_. It slides the panel when the state really changes on a
// visible view; otherwise, as in the constructor, it lays everything out at once. The drape
// appears just for the first naming.
void DVFormDesignController::placePanel(bool open)
{
    // Worked out before panelOpen_ is overwritten, since it compares the old state with the new
    // one.
    const bool moves = panelOpen_ != open && view_ && view_->isVisible();
    panelOpen_ = open;
    drape_->setVisible(firstTime_ && open);
    // The panel slides in or out with the views below it, in one 0.2 s animation.
    if (moves)
        slidePanel();
    else
        frameChanged();
}

// Animates the panel and the two views below it to their end positions. In a view 700 high,
// opening moves the panel to y = 0 and starts the views at 36 with a height of 664; closing moves
// it to -36 and gives the views 0 and 700.
void DVFormDesignController::slidePanel()
{
    const int w = view_->width(), h = view_->height();
    const int top = panelOpen_ ? kPanelHeight : 0;
    // frameChanged() hides a closed panel, so it has to be shown before it can be seen sliding in.
    atts_->show();
    atts_->raise();
    RNBlockAnimator::startBlock();
    RNBlockAnimator::setDuration(0.2);
    RNBlockAnimator::doDisableSlowSpeed();
    RNViewAnimation::blockAnimator(atts_)->setGeometry(QRect(0, top - kPanelHeight, w, kPanelHeight));
    QRect canvasArea = backgroundScrollView_->geometry();
    // setTop() moves the upper edge and keeps the lower one, so it alters the height too. The
    // height is therefore set after it. Left edge and width stay as they are until frameChanged()
    // runs.
    canvasArea.setTop(top);
    canvasArea.setHeight(h - top);
    RNViewAnimation::blockAnimator(backgroundScrollView_)->setGeometry(canvasArea);
    QRect inspectorArea = optionsScrollView_->geometry();
    inspectorArea.setTop(top);
    inspectorArea.setHeight(h - top);
    RNViewAnimation::blockAnimator(optionsScrollView_)->setGeometry(inspectorArea);
    // The drape is not part of the animation and takes its end position at once.
    drape_->setGeometry(0, top, w, h - top);
    // Read while the block is still open, as the duration was set for this block. For 0.2 s the
    // timer below waits 250 ms.
    const double seconds = RNBlockAnimator::duration();
    RNBlockAnimator::endBlock();
    // Once the slide is over the layout settles (the backdrop refits, a closed panel hides).
    QTimer::singleShot(int(seconds * 1000) + 50, this, [this] { frameChanged(); });
}

// Sets the resting layout from the view's size and panelOpen_ alone, so it can be called at any
// time: on a resize, on an unanimated change of the panel and after a slide.
void DVFormDesignController::frameChanged()
{
    if (!view_)
        return;
    const int w = view_->width(), h = view_->height();
    const int top = panelOpen_ ? kPanelHeight : 0;
    atts_->setGeometry(0, top - kPanelHeight, w, kPanelHeight);
    atts_->setVisible(panelOpen_);
    // The inspector's scroller lies beyond the right edge while its stack fits; the canvas area
    // gives way to it when it is out.
    auto* options = static_cast<FDOptionsView*>(inspector_);
    const int optionsWidth = optionsScrollView_->width();
    // With an inspector 260 wide and a scroller of 16, for example, a hidden scroller leaves 244
    // showing. In a view 1000 wide the canvas area then gets 756, and the inspector reaches from
    // 756 to 1016, its last 16 beyond the edge.
    const int shown = optionsWidth - (options->scrollIsOut() ? 0 : FDOptionsView::scrollerWidth);
    // A view narrower than the inspector gives the canvas area no width instead of a negative one.
    const int canvasWidth = std::max(0, w - shown);
    backgroundScrollView_->setGeometry(0, top, canvasWidth, h - top);
    optionsScrollView_->setGeometry(canvasWidth, top, optionsWidth, h - top);
    drape_->setGeometry(0, top, w, h - top);
    // The canvas gets the frame it already has. Nothing moves, but setFrame() lets the backdrop
    // refit itself to the new area.
    canvas_->setFrame(canvas_->geometry());
    // The order gives the stacking: the drape covers the canvas and inspector, and the panel
    // raised after it lies on top and can be used.
    if (drape_->isVisible())
        drape_->raise();
    atts_->raise();
}

bool DVFormDesignController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view on its way out still sends events, and is no view to compare.
    if (event->type() == QEvent::Resize && watched == view_)
        frameChanged();
    // The watched object is not asked for, so Escape arriving at the view itself also cancels
    // while the panel is open. The key is consumed here; a resize, by contrast, is passed on.
    if (event->type() == QEvent::KeyPress && panelOpen_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        askForNameCancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DVFormDesignController::reloadSourceList()
{
    KTDocumentServices* doc = document();
    if (KTNewSourceList* list = doc ? doc->sourceList() : nullptr) {
        list->reloadData();
        list->setRootWithPattern(QStringLiteral("form*"), true);
    }
}

// Does nothing when no tab holds this controller, so the form can be named before it has one. The
// tab bar is refreshed separately, through the item's identifier.
void DVFormDesignController::labelTab(const QString& label)
{
    KTDocumentServices* doc = document();
    KTTabViewItem* item = doc ? doc->tabViewItemWithController(this) : nullptr;
    if (!item)
        return;
    item->setLabel(label);
    if (auto* ident = qobject_cast<TBTabItemIdentifier*>(item->identifier()))
        ident->refreshTabBar();
}

// ---- Commit, refresh, renames ---------------------------------------------------------------------

void DVFormDesignController::cleanUp()
{
    // Unlike storeWork(), this also empties the undo stack and stores an unnamed form that has
    // controls, for which storeForm() finds an "untitled" name.
    if (cancelling_)
        return;
    if (!document())
        return;
    if (QUndoStack* undo = canvas_->undoStack())
        undo->clear();
    storeForm();
}

// Stores without side effects on the editing: the undo stack stays, and an unnamed form is left
// alone instead of being given a name.
void DVFormDesignController::storeWork()
{
    if (cancelling_ || !document() || canvas_->name().isEmpty())
        return;
    storeForm();
}

// Puts the canvas's record into the document, naming the form first if it has to. The document
// must exist; both callers check that. It is marked changed just when a record was added or
// differs from committed_.
void DVFormDesignController::storeForm()
{
    KTDocumentServices* doc = document();
    KTList forms = doc->forms();
    bool changed = false;
    // A new form left without a name and without a control (the naming bar opened by accident,
    // then left) makes nothing.
    if (canvas_->name().isEmpty() && canvas_->controls().isEmpty())
        return;
    if (canvas_->name().isEmpty()) {
        QString free;
        // Takes the lowest free number: with "untitled 1" and "untitled 3" present the form
        // becomes "untitled 2". If no number is free nothing is stored.
        for (int n = 1; n < 999999 && free.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("untitled %1").arg(n);
            if (indexOfForm(forms, candidate) < 0)
                free = candidate;
        }
        if (free.isEmpty())
            return;
        // Set before the record is taken below, so that the record carries the name. The search
        // that follows then finds no such form and the record is added as a new one.
        canvas_->setName(free);
        // The tab carries the name too, so that opening the form finds this tab.
        labelTab(free);
        changed = true;
    }
    const int index = indexOfForm(forms, canvas_->name());
    const KTDict record = canvas_->dictionary();
    // The document takes the record in (its rights: a new form's Create, another record's Design).
    if (index >= 0) {
        // A refusal leaves committed_ as it was, so the form still counts as changed and the next
        // store tries again.
        if (!forms.dictAt(index).isSame(record) && !doc->replaceObject(QStringLiteral("Forms"), forms.dictAt(index), record))
            return;
    } else {
        if (!doc->addObject(QStringLiteral("Forms"), record))
            return;
        changed = true;
    }
    // The canvas writes into the very record it keeps: compare with what was loaded or
    // committed last, so that leaving a form untouched does not mark the document changed.
    if (!(committed_ == record))
        changed = true;
    // Copied even when nothing changed; the copy must not share its contents with the record the
    // canvas goes on editing.
    committed_ = record.deepCopy();
    if (changed) {
        doc->setChanged(true);
        reloadSourceList();
    }
}

void DVFormDesignController::load(const KTDict& record)
{
    canvas_->setDictionary(record);
    // The canvas's own writing of the form (its settings filled in) counts as unchanged.
    committed_ = canvas_->dictionary().deepCopy();
}

// Brings the view in line with the document. The form is loaded again when its stored record
// differs from committed_; if they are equal the canvas is left alone. An unnamed form has no
// record to look for, but its table, scripts and toolbar are still brought up to date.
void DVFormDesignController::refresh()
{
    if (cancelling_)
        return;
    KTDocumentServices* doc = document();
    if (doc && !canvas_->name().isEmpty()) {
        const KTList forms = doc->forms();
        const int index = indexOfForm(forms, canvas_->name());
        if (index >= 0 && !(forms.dictAt(index) == committed_))
            load(forms.dictAt(index));
    }
    selectTable(canvas_->contentTable());
    if (actionPane_)
        actionPane_->reloadScripts();
    validateAllToolbarItems();
}

// Follows renames made elsewhere in the document. For this form the name changes in the canvas, in
// name_, in the name field and on the tab. For a table, the form's link to it is updated and the
// pop-up is filled again.
void DVFormDesignController::itemDidRename(const QString& kind, const QString& oldName, const QString& newName)
{
    if (kind == QLatin1String("Forms")) {
        if (oldName != canvas_->name() || oldName.isEmpty())
            return;
        canvas_->setName(newName);
        name_ = newName;
        askForNameText_->setText(newName);
        labelTab(newName);
        return;
    }
    if (kind != QLatin1String("Tables"))
        return;
    const bool ours = !oldName.isEmpty() && oldName == canvas_->contentTable();
    // Read before the refill, which clears the list and the choice with it.
    const QString before = askForNameTable_->currentText();
    if (ours) {
        canvas_->setContentTable(newName);
        // Stores the form with the table's new name straight away, which also empties the undo
        // stack.
        cleanUp();
    }
    // A table of this form is selected under its new name; otherwise the earlier choice is
    // restored, or "None" if that title is no longer listed.
    fillTablePopUp(ours ? newName : before);
}

void DVFormDesignController::itemDidDelete(const QString& kind, const QString& name)
{
    if (kind != QLatin1String("Form") || name.isEmpty() || name != canvas_->name() || cancelling_)
        return;
    // Set now and not in the delayed call, so that a store arriving in between cannot add the
    // deleted form again. It also makes a second notice for the same form return early, as does
    // the flag set by deleteMe().
    cancelling_ = true;
    // Not while the document is still telling its tabs.
    QTimer::singleShot(0, this, [this] { closeOwnTab(); });
}

void DVFormDesignController::closeOwnTab()
{
    KTDocumentServices* doc = document();
    if (TBTabManager* tabs = doc ? doc->tabManager() : nullptr)
        if (TBTabItemIdentifier* item = tabs->itemWithView(view_))
            item->close();
}

// ---- Commands ---------------------------------------------------------------------------------------

void DVFormDesignController::deleteMe(QObject*)
{
    KTDocumentServices* doc = document();
    // Set before the removal: a notice coming back through itemDidDelete() is then ignored, and
    // closing the tab does not store the form anew. If the removal is refused the flag is taken
    // back and the user is told.
    cancelling_ = true;
    if (doc && doc->removeFormNamed(canvas_->name())) {
        closeOwnTab();
        return;
    }
    cancelling_ = false;
    KTModalAlert::runModal(QString(), QStringLiteral("Form not deleted"), QStringLiteral("The form was not deleted."),
                           {QStringLiteral("OK")}, window_);
}

// The pane is reached as a plain QObject and the method by its name, so that name has to stay
// invokable on the pane. Without a pane the command does nothing.
void DVFormDesignController::addAction(QObject* sender)
{
    if (QObject* pane = canvas_->actionPane())
        QMetaObject::invokeMethod(pane, "addAction", Q_ARG(QObject*, sender));
}

void DVFormDesignController::switchToFormDataCounterpart(QObject*)
{
    if (KTDocumentServices* doc = document())
        doc->switchToFormDataView(canvas_->name());
}

// This and the table data command take the form's content table; modeItems() offers them just when
// the database has that table.
void DVFormDesignController::switchToTableDesignCounterpart(QObject*)
{
    if (KTDocumentServices* doc = document())
        doc->switchToTableDesignView(canvas_->contentTable());
}

void DVFormDesignController::switchToTableDataCounterpart(QObject*)
{
    if (KTDocumentServices* doc = document())
        doc->switchToTableEditView(canvas_->contentTable());
}

// The toolbar items have the controller as their target, so these commands are passed on to the
// canvas, which acts on its own selection.
void DVFormDesignController::sendToBack(QObject* sender) { canvas_->sendToBack(sender); }
void DVFormDesignController::sendBackwards(QObject* sender) { canvas_->sendBackwards(sender); }
void DVFormDesignController::bringForwards(QObject* sender) { canvas_->bringForwards(sender); }
void DVFormDesignController::bringToFront(QObject* sender) { canvas_->bringToFront(sender); }
void DVFormDesignController::lockUnlock(QObject* sender) { canvas_->lockUnlock(sender); }

// ---- Toolbar ------------------------------------------------------------------------------------------

QStringList DVFormDesignController::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    // "Modes" and "Arrange" stand for whole groups. Their segments are not listed, as they are
    // made inside the group and not offered singly.
    return DVStandardToolbarItems::standardAllowedItemIdentifiersPlus(
        {"Modes", "Actions/Outlets", "Arrange", "Lock/Unlock", "Rename", "Delete"});
}

QStringList DVFormDesignController::toolbarDefaultItemIdentifiers(KTToolbar*)
{
    return DVStandardToolbarItems::standardDefaultItemIdentifiersPlus(
        {"Modes", KTToolbarSpaceItemIdentifier, "Actions/Outlets", KTToolbarSpaceItemIdentifier, "Arrange", "Lock/Unlock",
         KTToolbarSpaceItemIdentifier, "Rename", "Delete"});
}

// Makes an item from its row in kItems and records it in items_, so that validateAllToolbarItems()
// reaches it. An identifier without a row gives an item that has no label, image or action set
// here.
KTToolbarItem* DVFormDesignController::makeItem(const QString& identifier)
{
    auto* item = new KTToolbarItem(identifier);
    for (const ItemSpec& spec : kItems) {
        if (identifier != QLatin1String(spec.identifier))
            continue;
        item->setLabel(QString::fromLatin1(spec.label));
        item->setPaletteLabel(QString::fromLatin1(spec.label));
        item->setImage(KTImage::named(QString::fromLatin1(spec.image)));
        if (spec.action) {
            item->setTarget(this);
            item->setAction(spec.action);
        }
    }
    items_.append(item);
    return item;
}

// Writes to current the position of "Form Design", the view on show, so the number must be changed
// together with the order of the items.
QList<KTToolbarItem*> DVFormDesignController::modeItems(int* current)
{
    // With a valid table there are four segments and "Form Design" is third, index 2; without one
    // there are two and it is first, index 0.
    if (hasValidContentTable()) {
        *current = 2;
        return {makeItem("Table Design"), makeItem("Table Data"), makeItem("Form Design"), makeItem("Form Data")};
    }
    *current = 0;
    return {makeItem("Form Design"), makeItem("Form Data")};
}

// Nothing to do until the toolbar has asked for the "Modes" group. The segments are replaced
// before the current one is set, because the index counts in the new list.
void DVFormDesignController::updateViewSwitcher()
{
    if (!modes_)
        return;
    int current = 0;
    modes_->setSubitems(modeItems(&current));
    modes_->setCurrentSegment(current);
}

// Standard items are tried first, then the two groups, then the single items of kItems. Items made
// here are validated before they are returned, so they appear in the right state without waiting
// for a change of selection.
KTToolbarItem* DVFormDesignController::toolbarItemForItemIdentifier(KTToolbar*, const QString& identifier, bool)
{
    // Standard items are not entered in items_, so validateAllToolbarItems() does not touch them.
    if (KTToolbarItem* standard = DVStandardToolbarItems::standardItemForIdentifier(identifier, document_))
        return standard;
    if (identifier == QLatin1String("Modes") || identifier == QLatin1String("Arrange")) {
        auto* group = new RNToolbarItemGroup(identifier);
        items_.append(group);
        if (identifier == QLatin1String("Modes")) {
            group->setLabel(QStringLiteral("View"));
            group->setPaletteLabel(QStringLiteral("View"));
            // Remembered so that updateViewSwitcher() can change the segments when the content
            // table changes.
            modes_ = group;
            int current = 0;
            group->setSubitems(modeItems(&current));
            group->setCurrentSegment(current);
        } else {
            group->setLabel(identifier);
            group->setPaletteLabel(identifier);
            group->setSubitems({makeItem("Send to Back"), makeItem("Send Backwards"), makeItem("Bring Forwards"),
                                makeItem("Bring to Front")});
            // These segments are commands, not states, so none of them is shown as selected.
            group->setCurrentSegment(-1);
        }
        validateToolbarItem(group);
        return group;
    }
    KTToolbarItem* item = makeItem(identifier);
    validateToolbarItem(item);
    return item;
}

// Settles whether an item can be used from the first-time state and the selection, and for
// Actions/Outlets its label too. The first matching test decides, so the order of the tests
// matters.
bool DVFormDesignController::validateToolbarItem(KTToolbarItem* item)
{
    if (!item)
        return false;
    const QString id = item->itemIdentifier();
    const bool grouped = id == QLatin1String("Modes") || id == QLatin1String("Arrange");
    const int selected = int(canvas_->selection().size());
    bool enabled = true;
    // The groups are settled first: off for a new form, and Arrange also off without a selection.
    // The overview, source list and search items come before the general first-time test, so they
    // stay usable in an unnamed form, while Delete, for example, falls through to that test and is
    // disabled.
    if (firstTime_ && grouped)
        enabled = false;
    else if (selected == 0 && id == QLatin1String("Arrange"))
        enabled = false;
    else if (grouped)
        enabled = true;
    else if (selected == 0 && id == QLatin1String("Lock/Unlock"))
        enabled = false;
    else if (id == QLatin1String("DVST_Overview") || id == QLatin1String("DVST_Source List") || id == QLatin1String("DVST_Search"))
        enabled = true;
    else if (firstTime_)
        enabled = false;
    else if (id != QLatin1String("Actions/Outlets"))
        enabled = true;
    else {
        // The script is looked up for exactly one selected control, which also keeps first() off
        // an empty selection. One control with a script gives "Edit Action", enabled; two controls
        // give "Add Action", disabled.
        bool hasScript = false;
        if (selected == 1)
            hasScript = !canvas_->selection().first()->info().string(QStringLiteral("Control Action Script")).isEmpty();
        item->setLabel(hasScript ? QStringLiteral("Edit Action") : QStringLiteral("Add Action"));
        enabled = selected == 1;
    }
    item->setEnabled(enabled);
    // An item may have a widget of its own, which is set to the same state.
    if (item->view())
        item->view()->setEnabled(enabled);
    return enabled;
}

// Entries can be null by now and are passed over.
void DVFormDesignController::validateAllToolbarItems()
{
    for (const auto& item : items_)
        if (item)
            validateToolbarItem(item);
}
