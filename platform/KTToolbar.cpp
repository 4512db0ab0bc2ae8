/*
 * Turns a list of identifiers into KTToolbarItem objects, and those into the buttons, spaces and
 * boxes of a QToolBar. The items are built on demand and can exist without a widget; changes to
 * the list are followed by rebuildWidget(), which does nothing until widget() has been called. A
 * click travels from the button through the item to its target, after the selection has been
 * brought up to date. The customising sheet edits a list of its own and hands it back when the
 * user presses Done.
 */
#include "platform/KTToolbar.h"
#include "platform/KTWorkHold.h"

#include "platform/KTImage.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbarDelegate.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The extern declarations in the header give these constants external linkage, which const alone
// would deny them. The strings also end up in saved configurations: after a change here, an
// identifier saved earlier would no longer count as a system one and would be asked of the
// delegate.
const QString KTToolbarSeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");
const QString KTToolbarSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
const QString KTToolbarFlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
const QString KTToolbarCustomizeToolbarItemIdentifier = QStringLiteral("NSToolbarCustomizeToolbarItem");

namespace {

// Any other identifier comes back unchanged, so in the sheet a delegate's item without a palette
// label is listed under its raw identifier.
QString systemLabel(const QString& identifier)
{
    if (identifier == KTToolbarSeparatorItemIdentifier)
        return QStringLiteral("Separator");
    if (identifier == KTToolbarSpaceItemIdentifier)
        return QStringLiteral("Space");
    if (identifier == KTToolbarFlexibleSpaceItemIdentifier)
        return QStringLiteral("Flexible Space");
    if (identifier == KTToolbarCustomizeToolbarItemIdentifier)
        return QStringLiteral("Customize");
    return identifier;
}

// The customising sheet: the items the toolbar may show on the left, the items it shows on
// the right.
class KTToolbarCustomizeSheet : public QDialog {
public:
    // Fills the left list from the delegate and the right one from the toolbar's current
    // identifiers, then wires the buttons. Add, Remove and the moves change only the right list;
    // the toolbar sees the result when Done is pressed. Use Default Set is the exception and acts
    // on the toolbar at once, so closing the sheet afterwards does not undo it.
    KTToolbarCustomizeSheet(KTToolbar* toolbar, QWidget* parent)
        : QDialog(parent)
        , toolbar_(toolbar)
    {
        setWindowTitle(QStringLiteral("Customize Toolbar"));
        setWindowModality(Qt::WindowModal);
        // The sheet frees itself on closing, as runCustomizationPalette() keeps no pointer to it.
        setAttribute(Qt::WA_DeleteOnClose);
        // The window may take another toolbar while the sheet shows (another tab comes to the
        // front): the sheet goes with the toolbar it customises.
        connect(toolbar, &QObject::destroyed, this, &QDialog::reject);
        auto* top = new QVBoxLayout(this);
        top->addWidget(new QLabel(QStringLiteral("Choose the items of the toolbar and their order.")));
        auto* lists = new QHBoxLayout;
        allowed_ = new QListWidget;
        shown_ = new QListWidget;
        lists->addWidget(allowed_);
        auto* middle = new QVBoxLayout;
        auto* add = new QPushButton(QStringLiteral("Add \u2192"));
        auto* remove = new QPushButton(QStringLiteral("\u2190 Remove"));
        auto* up = new QPushButton(QStringLiteral("Move Up"));
        auto* down = new QPushButton(QStringLiteral("Move Down"));
        middle->addStretch();
        for (QPushButton* b : {add, remove, up, down})
            middle->addWidget(b);
        middle->addStretch();
        lists->addLayout(middle);
        lists->addWidget(shown_);
        top->addLayout(lists);
        auto* buttons = new QDialogButtonBox;
        auto* defaults = buttons->addButton(QStringLiteral("Use Default Set"), QDialogButtonBox::ResetRole);
        auto* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
        top->addWidget(buttons);

        if (KTToolbarDelegate* d = toolbar->delegate()) {
            for (const QString& id : d->toolbarAllowedItemIdentifiers(toolbar))
                addRow(allowed_, id);
        }
        for (const QString& id : toolbar->itemIdentifiers())
            addRow(shown_, id);

        // The chosen identifier is added at the end and stays in the left list, so one identifier
        // can be added several times, as separators and spaces need.
        connect(add, &QPushButton::clicked, this, [this] {
            if (QListWidgetItem* it = allowed_->currentItem())
                addRow(shown_, it->data(Qt::UserRole).toString());
        });
        // Deleting a QListWidgetItem also takes it out of its list; with no current row the
        // pointer is null and nothing happens.
        connect(remove, &QPushButton::clicked, this, [this] { delete shown_->currentItem(); });
        connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
        connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
        connect(defaults, &QPushButton::clicked, this, [this] {
            if (!toolbar_)
                return;
            // The toolbar resets first, so that the list below is refilled from the identifiers it
            // now uses.
            toolbar_->resetToDefaults();
            shown_->clear();
            for (const QString& id : toolbar_->itemIdentifiers())
                addRow(shown_, id);
        });
        // Reads the rows from top to bottom, which becomes the order of the items in the toolbar.
        connect(done, &QPushButton::clicked, this, [this] {
            QStringList ids;
            for (int i = 0; i < shown_->count(); ++i)
                ids << shown_->item(i)->data(Qt::UserRole).toString();
            if (toolbar_)
                toolbar_->setItemIdentifiers(ids);
            accept();
        });
    }

private:
    void addRow(QListWidget* list, const QString& id)
    {
        QString label = systemLabel(id);
        // The delegate is asked for an item just to learn its palette label. Passing false tells
        // it that the item will not be placed, and the unique_ptr deletes it right after, so the
        // delegate must hand out a new item on each call.
        if (!KTToolbar::isSystemIdentifier(id) && toolbar_ && toolbar_->delegate()) {
            std::unique_ptr<KTToolbarItem> item(toolbar_->delegate()->toolbarItemForItemIdentifier(toolbar_, id, false));
            if (item && !item->paletteLabel().isEmpty())
                label = item->paletteLabel();
        }
        // Constructing the row with the list appends it and gives the list ownership. The
        // identifier travels in UserRole because the label is only for display.
        auto* row = new QListWidgetItem(label, list);
        row->setData(Qt::UserRole, id);
    }
    // Moves the current row by one place up (-1) or down (1). With three rows, row 1 moved down
    // gives to = 2: taking it out leaves two rows, and inserting at 2 puts it last. A move past
    // either end does nothing, and neither does one without a current row, where row is -1.
    void moveCurrent(int by)
    {
        const int row = shown_->currentRow();
        const int to = row + by;
        if (row < 0 || to < 0 || to >= shown_->count())
            return;
        QListWidgetItem* it = shown_->takeItem(row);
        shown_->insertItem(to, it);
        // Taking the row out moved the current row elsewhere; setting it again lets repeated
        // clicks keep moving the same item.
        shown_->setCurrentRow(to);
    }

    // Cleared by Qt when the toolbar is destroyed, hence the null checks before each later use.
    QPointer<KTToolbar> toolbar_;
    QListWidget* allowed_ = nullptr;
    QListWidget* shown_ = nullptr;
};

}  // namespace

KTToolbar::KTToolbar(const QString& identifier, QObject* parent)
    : QObject(parent)
    , identifier_(identifier)
{
}

// Items go first: an item deletes its view only when the view has no parent, so a view placed in
// the widget is left to the widget. The widget itself is deleted here only while nothing has
// adopted it; otherwise its parent does that.
KTToolbar::~KTToolbar()
{
    qDeleteAll(items_);
    if (widget_ && !widget_->parent())
        delete widget_;
}

KTToolbarDelegate* KTToolbar::delegate() const
{
    // A delegate that is a QObject and went away answers nothing any more.
    if (delegateIsObject_ && delegateObject_.isNull())
        return nullptr;
    return delegate_;
}

void KTToolbar::setDelegate(KTToolbarDelegate* delegate)
{
    delegate_ = delegate;
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    // Remembered separately because a cleared QPointer looks the same as one that was never set. A
    // delegate that is not a QObject cannot be watched, so it has to outlive its use by the
    // toolbar.
    delegateIsObject_ = delegateObject_ != nullptr;
    // The next ensureItems() then builds items from the new delegate instead of keeping those of
    // the old one.
    itemsBuilt_ = false;
}

void KTToolbar::setShowsBaselineSeparator(bool shows)
{
    baseline_ = shows;
    applyStyle();
}

// Returns early when nothing changes, so the signal marks real changes only. Before the widget
// exists the state is just remembered, and widget() applies it on creation.
void KTToolbar::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (widget_)
        widget_->setVisible(visible);
    emit visibilityChanged(visible);
}

QString KTToolbar::configurationKey() const
{
    return QStringLiteral("NSToolbar Configuration %1").arg(identifier_);
}

bool KTToolbar::isSystemIdentifier(const QString& identifier)
{
    return identifier == KTToolbarSeparatorItemIdentifier || identifier == KTToolbarSpaceItemIdentifier
        || identifier == KTToolbarFlexibleSpaceItemIdentifier || identifier == KTToolbarCustomizeToolbarItemIdentifier;
}

// Once items are built, their own list answers; before that the saved list comes first and the
// delegate's default last. Calling this does not build any items.
QStringList KTToolbar::itemIdentifiers()
{
    if (itemsBuilt_)
        return identifiers_;
    if (autosaves_) {
        const QVariant saved = KTSettings::standard().value(configurationKey());
        // The test is whether a value is stored, not whether the list has entries, so a stored
        // empty list leaves the toolbar empty instead of bringing the defaults back.
        if (saved.isValid())
            return saved.toStringList();
    }
    if (KTToolbarDelegate* d = delegate())
        return d->toolbarDefaultItemIdentifiers(this);
    return {};
}

void KTToolbar::ensureItems()
{
    if (!itemsBuilt_)
        buildItems(itemIdentifiers());
}

// Replaces all items with new ones for the given identifiers. The old items are deleted, so
// pointers obtained earlier from items() or itemWithIdentifier() dangle afterwards, and an
// existing widget needs rebuildWidget() next.
void KTToolbar::buildItems(const QStringList& identifiers)
{
    qDeleteAll(items_);
    items_.clear();
    identifiers_ = identifiers;
    // Set before the delegate is asked, so a delegate that calls items() while answering gets the
    // items made so far rather than starting another build.
    itemsBuilt_ = true;
    KTToolbarDelegate* d = delegate();
    for (const QString& id : identifiers) {
        KTToolbarItem* item = nullptr;
        if (isSystemIdentifier(id)) {
            item = new KTToolbarItem(id, this);
            item->setLabel(systemLabel(id));
            item->setPaletteLabel(systemLabel(id));
            if (id == KTToolbarCustomizeToolbarItemIdentifier) {
                item->setImage(KTImage::named(QStringLiteral("Customize")));
                item->setTarget(this);
                item->setAction("runCustomizationPalette");
            }
        } else if (d) {
            // Passing true tells the delegate that the item will be placed. A null answer is
            // skipped below; for any other the toolbar becomes the parent.
            item = d->toolbarItemForItemIdentifier(this, id, true);
            if (item)
                item->setParent(this);
        }
        if (item)
            items_.append(item);
    }
}

QList<KTToolbarItem*> KTToolbar::items()
{
    ensureItems();
    return items_;
}

// With duplicates, such as several separators, the first one in toolbar order is returned; an
// unknown identifier gives nullptr. Builds the items if needed.
KTToolbarItem* KTToolbar::itemWithIdentifier(const QString& identifier)
{
    for (KTToolbarItem* item : items())
        if (item->itemIdentifier() == identifier)
            return item;
    return nullptr;
}

void KTToolbar::setItemIdentifiers(const QStringList& identifiers)
{
    if (autosaves_)
        KTSettings::standard().setValue(configurationKey(), identifiers);
    buildItems(identifiers);
    rebuildWidget();
}

void KTToolbar::resetToDefaults()
{
    // The saved list has to go before the items are built again, or itemIdentifiers() would read
    // it back in place of the defaults.
    if (autosaves_)
        KTSettings::standard().remove(configurationKey());
    // While this flag is set, itemIdentifiers() answers with the current list and ensureItems()
    // does nothing.
    itemsBuilt_ = false;
    ensureItems();
    rebuildWidget();
}

void KTToolbar::insertItemWithItemIdentifier(const QString& identifier, int index)
{
    // Building first makes the index refer to the real items; a build after the insertion would
    // throw the new item away.
    ensureItems();
    KTToolbarItem* item = nullptr;
    if (isSystemIdentifier(identifier)) {
        item = new KTToolbarItem(identifier, this);
        item->setLabel(systemLabel(identifier));
    } else if (KTToolbarDelegate* d = delegate()) {
        item = d->toolbarItemForItemIdentifier(this, identifier, true);
    }
    if (!item)
        return;
    item->setParent(this);
    // With three items, an index of 10 becomes 3 and appends, and -1 becomes 0.
    index = qBound(0, index, int(items_.size()));
    items_.insert(index, item);
    identifiers_.insert(index, identifier);
    rebuildWidget();
}

void KTToolbar::removeItemAtIndex(int index)
{
    ensureItems();
    if (index < 0 || index >= items_.size())
        return;
    KTToolbarItem* item = items_.takeAt(index);
    identifiers_.removeAt(index);
    // Freed from its box, the view has no parent any more, so the item's destructor deletes it
    // along with the item.
    if (item->view() && item->view()->parent())
        item->view()->setParent(nullptr);
    rebuildWidget();
    // Deleted only once the rebuilt widget no longer has a button for it.
    delete item;
}

void KTToolbar::setSelectedItemIdentifier(const QString& identifier)
{
    selected_ = identifier;
    validateSelection();
}

// The delegate is asked on each call. A selection it does not list is hidden but stays in
// selected_, so it shows again at a later validation once it is listed. Without a selectable
// delegate the stored identifier is returned as it is.
QString KTToolbar::shownSelectedItemIdentifier()
{
    if (selected_.isEmpty())
        return QString();
    if (auto* selectable = dynamic_cast<KTToolbarSelectableDelegate*>(delegate()))
        if (!selectable->toolbarSelectableItemIdentifiers(this).contains(selected_))
            return QString();
    return selected_;
}

// Finds buttons by object name, which rebuildWidget() sets to the item identifier. setChecked()
// does not emit clicked, so no action is sent from here.
void KTToolbar::validateSelection()
{
    if (!widget_)
        return;
    const QString shown = shownSelectedItemIdentifier();
    for (QToolButton* button : widget_->findChildren<QToolButton*>()) {
        if (!button->isCheckable())
            continue;
        button->setChecked(!shown.isEmpty() && button->objectName() == shown);
    }
}

namespace {
// An item's image, and for a dimmed item the same image faded: a grey picture looks the same
// greyed, so only its fading tells that the item does nothing now.
QIcon toolbarIcon(const QPixmap& image)
{
    QIcon icon(image);
    if (image.isNull())
        return icon;
    QPixmap faded(image.size());
    // Has to match the source before painting: a 64-pixel image with ratio 2 is drawn 32 units
    // wide, which would cover only half the width of a target with ratio 1.
    faded.setDevicePixelRatio(image.devicePixelRatio());
    // A new pixmap holds undefined pixels until it is filled.
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.35);
    painter.drawPixmap(0, 0, image);
    // Painting must end before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}
}  // namespace

void KTToolbar::applyStyle()
{
    if (!widget_)
        return;
    // The baseline rule is inserted after "border: none", since the later declaration wins; placed
    // before it, the line would vanish. The last selector matches the object name given to labels
    // under item views in rebuildWidget().
    widget_->setStyleSheet(
        QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e8e8e8, stop:1 #d1d1d1);"
                       " border: none; %1 padding: 2px 6px; spacing: 4px; }"
                       "QToolBar::separator { background: #b5b5b5; width: 1px; margin: 6px 6px; }"
                       "QToolButton { border: none; padding: 1px 4px; color: #262626; font-size: 11px; }"
                       "QToolButton:disabled { color: #a3a3a3; }"
                       "QToolButton:pressed { background: rgba(0,0,0,40); border-radius: 4px; }"
                       "QToolButton:checked { background: rgba(0,0,0,28); border: 1px solid rgba(0,0,0,38);"
                       " border-radius: 4px; }"
                       "QLabel#KTToolbarViewLabel { color: #262626; font-size: 11px; }")
            .arg(baseline_ ? QStringLiteral("border-bottom: 1px solid #9c9c9c;") : QString()));
}

QToolBar* KTToolbar::widget()
{
    // Being a QPointer, widget_ turns null when a window deletes the widget, and the next call
    // then creates a new one.
    if (!widget_) {
        widget_ = new QToolBar;
        widget_->setObjectName(identifier_);
        widget_->setMovable(false);
        widget_->setFloatable(false);
        widget_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        widget_->setIconSize(QSize(32, 32));
        widget_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            QMenu menu;
            QAction* hide = menu.addAction(QStringLiteral("Hide Toolbar"));
            QAction* customise = nullptr;
            if (allowsCustomization_)
                customise = menu.addAction(QStringLiteral("Customize Toolbar\u2026"));
            // The menu waits for the person while the window's events run: the toolbar's window
            // and tab stay meanwhile; a toolbar replaced all the same does nothing further.
            const QPointer<KTToolbar> self(this);
            // Declared outside the block so that the hold is released before the choice is acted
            // on.
            QAction* chosen = nullptr;
            {
                const KTWorkHold hold(widget_);
                chosen = menu.exec(widget_->mapToGlobal(pos));
            }
            if (!self)
                return;
            // A menu closed without a choice gives a null result. Since customise is null too when
            // customising is not allowed, the extra test of chosen keeps a dismissed menu from
            // opening the sheet.
            if (chosen == hide)
                setVisible(false);
            else if (chosen && chosen == customise)
                runCustomizationPalette();
        });
        applyStyle();
        widget_->setVisible(visible_);
        rebuildWidget();
    }
    return widget_;
}

// Empties the widget and fills it again from items_, in order. Every path that changes the list
// ends here, so the widget needs no partial updates.
void KTToolbar::rebuildWidget()
{
    if (!widget_)
        return;
    ensureItems();
    // Views belong to their items: take them back before clearing.
    for (KTToolbarItem* item : items_)
        if (item->view() && item->view()->parent())
            item->view()->setParent(nullptr);
    widget_->clear();
    for (KTToolbarItem* item : items_) {
        const QString id = item->itemIdentifier();
        if (id == KTToolbarSeparatorItemIdentifier) {
            widget_->addSeparator();
        } else if (id == KTToolbarSpaceItemIdentifier) {
            auto* space = new QWidget;
            space->setFixedWidth(24);
            widget_->addWidget(space);
        } else if (id == KTToolbarFlexibleSpaceItemIdentifier) {
            auto* space = new QWidget;
            // Takes up the width left over, pushing what follows towards the far end, whereas the
            // plain space above stays 24 wide.
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            widget_->addWidget(space);
        } else if (item->view()) {
            // Stacks the view above a label, so that it lines up with buttons that carry their
            // text under the icon.
            auto* box = new QWidget;
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(2, 0, 2, 0);
            layout->setSpacing(2);
            QWidget* view = item->view();
            view->setParent(box);
            layout->addWidget(view, 0, Qt::AlignHCenter);
            auto* label = new QLabel(item->label());
            label->setObjectName(QStringLiteral("KTToolbarViewLabel"));
            label->setAlignment(Qt::AlignHCenter);
            layout->addWidget(label);
            // Changing a widget's parent hides it, so the view has to be shown again explicitly.
            view->setVisible(true);
            QAction* a = widget_->addWidget(box);
            a->setObjectName(id);
        } else {
            auto* button = new QToolButton;
            button->setObjectName(id);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIcon(toolbarIcon(item->image()));
            button->setIconSize(QSize(32, 32));
            button->setText(item->label());
            // An item without a tool tip shows its palette label instead.
            button->setToolTip(item->toolTip().isEmpty() ? item->paletteLabel() : item->toolTip());
            button->setEnabled(item->isEnabled());
            // Buttons of a delegate with selectable items show the selection; a click on a
            // selectable one selects it first.
            if (dynamic_cast<KTToolbarSelectableDelegate*>(delegate()))
                button->setCheckable(true);
            // The item is the connection's context, so a click does nothing once the item is
            // deleted, even if the button is still there.
            connect(button, &QToolButton::clicked, item, [this, item] {
                if (auto* selectable = dynamic_cast<KTToolbarSelectableDelegate*>(delegate()))
                    if (selectable->toolbarSelectableItemIdentifiers(this).contains(item->itemIdentifier()))
                        selected_ = item->itemIdentifier();
                // A checkable button has already flipped its own state when clicked arrives; this
                // puts it back in line with the selection, also for items that are not selectable.
                validateSelection();
                // Comes last because the action may change the toolbar, and nothing of it is used
                // afterwards.
                item->sendAction();
            });
            // With the button as context, updates stop when either the button or the item goes
            // away.
            connect(item, &KTToolbarItem::changed, button, [button, item] {
                button->setIcon(toolbarIcon(item->image()));
                button->setText(item->label());
                button->setEnabled(item->isEnabled());
            });
            widget_->addWidget(button);
        }
    }
    // New buttons start unchecked, so the selection has to be applied again.
    validateSelection();
}

void KTToolbar::runCustomizationPalette()
{
    // Without a widget there is no window to attach to, and the sheet opens without a parent.
    QWidget* host = widget_ ? widget_->window() : nullptr;
    auto* sheet = new KTToolbarCustomizeSheet(this, host);
    // open() returns at once, so the caller goes on while the sheet is still showing.
    sheet->open();
}
