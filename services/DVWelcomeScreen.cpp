/*
 * Builds the fixed-size welcome window in code and acts as the controller behind its lists,
 * buttons and template downloads. The list models hold no rows of their own: they ask the
 * controller, which answers from source_ for recent documents and from templateRows_ for
 * templates. Those members therefore have to be refreshed before a model is reset, which
 * reloadTable() and reloadTemplateList() do. A search replaces root_ and rebuilds the template
 * rows, a selection fills the description column, and a double click opens a document or starts a
 * download. Construction first makes the widgets, then connects them and loads the lists.
 */
#include "services/DVWelcomeScreen.h"
#include "platform/KTCompositor.h"

#include "core/data/KTDocumentServices.h"
#include "core/util/RNL.h"
#include "exchange/DVTemplateDownloader.h"
#include "exchange/KTTemplateDownloader.h"
#include "exchange/KTTemplateInfo.h"
#include "exchange/KTTemplatePanel.h"
#include "exchange/KTTemplateRequest.h"
#include "platform/KTBoundedTextEdit.h"
#include "toolkit/controls/KTShownText.h"
#include "toolkit/controls/KTShownTextDelegate.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTImage.h"
#include "platform/KTModalAlert.h"
#include "services/DVWelcomScreenRecentsClearButton.h"
#include "services/DVWelcomeScreenBottomBarBackground.h"
#include "services/DVWelcomeScreenBottomBarButton.h"
#include "services/KTConnectPanel.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "shell/window/DVWelcomeWindow_Inactive.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>

#include <mutex>

namespace {

// 3 * 183 + 2 = 551, so the columns start at x = 0, 184 and 368. The geometries in buildWindow()
// repeat these numbers as literals and have to change together with this one.
constexpr int kWidth = 551;   // three columns of 183 points and their two separators
constexpr int kTitle = 40;    // the title row above the columns
constexpr int kHeight = 327 + kTitle;
constexpr int kGroupRole = Qt::UserRole + 1;

// Guards the check and the creation of the shared controller as one step. It is recursive, so a
// thread already holding it can enter again without blocking itself.
std::recursive_mutex& classLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Returns a reference to the pointer, so that sharedWelcome() and alloc() read and fill the same
// slot. Use it only while holding classLock().
DVWelcomeScreen*& sharedSlot()
{
    static DVWelcomeScreen* shared = nullptr;
    return shared;
}

QColor grey(double v) { return QColor::fromRgbF(v, v, v, 1); }

// The rows of one of the window's lists, asked of the controller every time.
class WelcomeListModel : public QAbstractListModel {
public:
    // The view is the model's parent, so the model goes away with its list. The view is also the
    // key by which the controller tells which list is asking.
    WelcomeListModel(DVWelcomeScreen* controller, QListView* view)
        : QAbstractListModel(view)
        , controller_(controller)
        , view_(view)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : controller_->numberOfRowsInTableView(view_);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        switch (role) {
        case Qt::DisplayRole:
            return controller_->tableViewObjectValue(view_, row);
        case kGroupRole:
            return controller_->tableViewIsGroupRow(view_, row);
        case Qt::ToolTipRole:
            // A recent row displays only the file's base name, so the tooltip gives the whole path
            // and tells files of the same name in different folders apart.
            if (view_ == controller_->recentItemsTable() && row < controller_->source().count())
                return controller_->source().at(row);
            return QVariant();
        case Qt::DecorationRole:
            if (view_ == controller_->recentItemsTable())
                return KTImage::icon(QStringLiteral("Kelto"));
            // Headings get no icon; the template rows below them do.
            if (!controller_->tableViewIsGroupRow(view_, row))
                return KTImage::icon(QStringLiteral("Tables small"));
            return QVariant();
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        // Headings stay enabled but cannot be selected, so their text does not reach
        // selectedName() as if it were a template's name.
        if (controller_->tableViewShouldSelectRow(view_, index.row()))
            f |= Qt::ItemIsSelectable;
        return f;
    }

    // Makes the view ask for everything again. A reset also clears the view's selection without
    // emitting selectionChanged, so code that depends on the selection has to be called by hand
    // afterwards, as reloadTemplateList() does.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    // Not owned: the controller has to outlive the lists, because every answer of this model goes
    // through it.
    DVWelcomeScreen* controller_;
    QListView* view_;
};

// Headings of a list are small grey capitals; other rows are drawn as usual. A row draws, and is
// measured by, only what of its text its room shows (a template's name may be millions of
// characters long).
class WelcomeRowDelegate : public KTShownTextDelegate {
public:
    using KTShownTextDelegate::KTShownTextDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The group role decides, not the text, so a template that happens to be named like a
        // heading is still drawn as an ordinary row.
        if (!index.data(kGroupRole).toBool()) {
            KTShownTextDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        QFont font = option.font;
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.8);
        painter->setFont(font);
        painter->setPen(grey(0.45));
        // The text is cut to the same inset rectangle it is drawn in, 14 points narrower than the
        // row, so the inset and the cut have to stay in step.
        const QRect room = option.rect.adjusted(10, 4, -4, 0);
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                          KTShownText::cut(index.data(Qt::DisplayRole).toString(), room.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = KTShownTextDelegate::sizeHint(option, index);
        // Headings are 24 high whatever their text measures; other rows take their measured height
        // but at least 22, so a row measured at 17 becomes 22.
        s.setHeight(index.data(kGroupRole).toBool() ? 24 : std::max(s.height(), 22));
        return s;
    }
};

// Makes a list wired to the controller. The three lists of the window come from here, and
// modelOf() relies on that.
QListView* makeList(DVWelcomeScreen* controller, QWidget* parent, const QString& name)
{
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setIconSize(QSize(16, 16));
    // Headings and ordinary rows differ in height, so the view must not take the first row's size
    // for all of them.
    list->setUniformItemSizes(false);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    list->setStyleSheet(QStringLiteral("QListView { background: white; outline: 0; }"
                                       "QListView::item { padding-left: 6px; }"));
    // A view takes ownership of neither its delegate nor its model, so both get the list as their
    // parent.
    list->setItemDelegate(new WelcomeRowDelegate(list));
    list->setModel(new WelcomeListModel(controller, list));
    return list;
}

// The static cast holds only because makeList() gave the list its model. A list set up in another
// way, or wrapped in a proxy model, must not be passed here. A null list gives null.
WelcomeListModel* modelOf(QListView* list) { return list ? static_cast<WelcomeListModel*>(list->model()) : nullptr; }

QLabel* makeLabel(QWidget* parent, const QString& text, double pointScale, bool bold, double greyValue)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // The size is relative to the application's label font, so the window's texts keep their
    // proportions when that font changes.
    font.setPointSizeF(font.pointSizeF() * pointScale);
    font.setBold(bold);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, grey(greyValue));
    label->setPalette(pal);
    return label;
}

}  // namespace

// ---- the shared controller -------------------------------------------------------------------

DVWelcomeScreen* DVWelcomeScreen::sharedWelcome()
{
    // The lock covers both the check and the creation, so two threads calling at the same time get
    // the same controller.
    std::lock_guard<std::recursive_mutex> guard(classLock());
    if (!sharedSlot())
        sharedSlot() = new DVWelcomeScreen;
    return sharedSlot();
}

// Creates the shared controller only if there is none yet. Unlike sharedWelcome() it answers null
// when one exists, so the caller has to check the result.
DVWelcomeScreen* DVWelcomeScreen::alloc()
{
    std::lock_guard<std::recursive_mutex> guard(classLock());
    if (sharedSlot())
        return nullptr;
    sharedSlot() = new DVWelcomeScreen;
    return sharedSlot();
}

QWidget* DVWelcomeScreen::sharedWelcomeWindow() { return sharedWelcome()->welcomeWindow(); }

QSize DVWelcomeScreen::windowSize() { return {kWidth, kHeight}; }

// The order matters: awakeFromNib() uses the window, lists and buttons that buildWindow() stores
// in members. The shared slot is filled only after this constructor returns, so nothing called
// from here may ask for sharedWelcome().
DVWelcomeScreen::DVWelcomeScreen()
{
    buildWindow();
    awakeFromNib();
}

DVWelcomeWindow_Inactive* DVWelcomeScreen::welcomeWindow() const { return welcomeWindow_; }
QWidget* DVWelcomeScreen::descriptionTextViewScrollView() const { return descriptionTextView_; }
KTDocumentControllerBase* DVWelcomeScreen::document() const { return document_; }

// Places the widgets by fixed coordinates instead of layouts, which works because the window
// cannot be resized. The background is their common parent and covers the whole window.
// Connections made here belong to single widgets; those that concern the lists follow in
// awakeFromNib().
void DVWelcomeScreen::buildWindow()
{
    auto* window = new DVWelcomeWindow_Inactive;
    window->setObjectName(QStringLiteral("DVWelcomeWindow"));
    window->setWindowTitle(QStringLiteral("Welcome to Kelto"));
    // Without a system frame there is no title bar, which is why a title row and a close button
    // are built below.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setFixedSize(windowSize());
    welcomeWindow_ = window;

    background_ = new DVWelcomeScreenBottomBarBackground(window);
    background_->setGeometry(0, 0, kWidth, kHeight);

    // Title row.
    auto* title = makeLabel(background_, QStringLiteral("Welcome to Kelto"), 1.0, true, 0.25);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 0, kWidth, kTitle);
    // Mouse events pass through the title to the background beneath it.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* close = new QToolButton(background_);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(KTImage::icon(QStringLiteral("CloseButton")));
    close->setIconSize(QSize(12, 12));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setGeometry(kWidth - 30, (kTitle - 20) / 2, 20, 20);
    // Closing only hides the window, because awakeFromNib() turns off deletion on close.
    connect(close, &QToolButton::clicked, window, [window] { window->close(); });
    auto* rule = new QWidget(background_);
    rule->setGeometry(0, kTitle - 1, kWidth, 1);
    rule->setStyleSheet(QStringLiteral("background: rgb(217, 217, 217);"));

    const int columnTop = kTitle;
    // Leaves 29 points at the bottom: 367 - 29 = 338, where both lists end.
    const int columnBottom = kHeight - 29;

    // Recent documents.
    auto* recentHeading = makeLabel(background_, QStringLiteral("RECENT DOCUMENTS"), 0.8, true, 0.45);
    recentHeading->setGeometry(10, columnTop + 8, 140, 18);
    clearButton_ = new DVWelcomScreenRecentsClearButton(background_);
    clearButton_->setObjectName(QStringLiteral("clearRecentsButton"));
    clearButton_->setGeometry(183 - 24, columnTop + 10, 14, 14);
    // The action is given as text and names the method clearRecents(), so renaming the method
    // means changing this string too.
    clearButton_->setTarget(this);
    clearButton_->setAction("clearRecents");
    recentItemsTable_ = makeList(this, background_, QStringLiteral("recentItemsTable"));
    recentItemsTable_->setGeometry(0, columnTop + 30, 183, columnBottom - columnTop - 30);
    // A child of the viewport, so it lies over the area of the rows and is hidden along with the
    // list. reloadTable() shows it while there are no recent documents.
    recentsEmpty_ = makeLabel(recentItemsTable_->viewport(), QStringLiteral("No recent documents"), 0.9, false, 0.6);
    recentsEmpty_->setAlignment(Qt::AlignCenter);
    recentsEmpty_->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150); background: transparent;"));
    recentsEmpty_->setGeometry(0, 0, 183, 60);

    // Templates.
    searchField_ = new QLineEdit(background_);
    searchField_->setObjectName(QStringLiteral("templateSearchField"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setGeometry(192, columnTop + 8, 167, 24);
    // Without a template service the field is disabled and says why, so no search can be started
    // from it.
    if (KTTemplateInfo::serviceAvailable()) {
        searchField_->setPlaceholderText(QStringLiteral("Search Templates"));
    } else {
        searchField_->setPlaceholderText(QStringLiteral("Search unavailable"));
        searchField_->setToolTip(QStringLiteral("No address is set for the template service."));
        searchField_->setEnabled(false);
    }
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { seachField(searchField_->text()); });
    // Typing alone sends nothing; Return does. Only an emptied field acts at once, so that the
    // clear button or deleting the text replaces the old results without a further key press.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            seachField(text);
    });
    templateCatagoryTable_ = makeList(this, background_, QStringLiteral("templateCatagoryTable"));
    templateCatagoryTable_->setGeometry(184, columnTop + 40, 183, columnBottom - columnTop - 40);
    templatesEmpty_ = makeLabel(templateCatagoryTable_->viewport(), QStringLiteral("No templates"), 0.9, false, 0.6);
    templatesEmpty_->setAlignment(Qt::AlignCenter);
    templatesEmpty_->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150); background: transparent;"));
    templatesEmpty_->setGeometry(0, 0, 183, 60);
    templatesEmpty_->setWordWrap(true);
    // The list of the older template system: it never has rows and is not shown.
    templateNameTable_ = makeList(this, background_, QStringLiteral("templateNameTable"));
    templateNameTable_->hide();

    // Description column: the application, or the selected template in its place, and the
    // start buttons.
    const int x3 = 368;
    // Occupies the same column as the description widgets below. tableViewSelectionDidChange()
    // shows either this or them.
    identity_ = new QWidget(background_);
    identity_->setObjectName(QStringLiteral("identity"));
    identity_->setGeometry(x3 + 1, columnTop + 1, 182, 150);
    auto* logo = new QLabel(identity_);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(KTImage::icon(QStringLiteral("Kelto")).pixmap(64, 64));
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(0, 20, 182, 64);
    auto* name = makeLabel(identity_, QStringLiteral("Kelto"), 1.4, true, 0.2);
    name->setAlignment(Qt::AlignCenter);
    name->setGeometry(0, 88, 182, 24);
    const QString versionText = QApplication::applicationVersion();
    auto* version = makeLabel(identity_, QStringLiteral("Version %1").arg(versionText), 0.85, false, 0.5);
    version->setAlignment(Qt::AlignCenter);
    version->setGeometry(0, 112, 182, 16);
    // Hides the line when the application has no version set, since it would read "Version" with
    // nothing after it.
    version->setVisible(!versionText.isEmpty());

    descriptionTitle_ = makeLabel(background_, QString(), 1.1, true, 0.15);
    descriptionTitle_->setObjectName(QStringLiteral("descriptionTitle"));
    descriptionTitle_->setTextFormat(Qt::PlainText);  // a template's name is outside text, never markup
    descriptionTitle_->setGeometry(x3 + 12, columnTop + 12, 160, 22);
    descriptionTextView_ = new KTBoundedTextEdit(background_);
    descriptionTextView_->setObjectName(QStringLiteral("descriptionTextView"));
    descriptionTextView_->setReadOnly(true);
    descriptionTextView_->setFrameShape(QFrame::NoFrame);
    descriptionTextView_->viewport()->setAutoFillBackground(false);
    descriptionTextView_->setGeometry(x3 + 8, columnTop + 36, 168, 120);
    descriptionTags_ = makeLabel(background_, QString(), 0.85, false, 0.4);
    descriptionTags_->setObjectName(QStringLiteral("descriptionTags"));
    descriptionTags_->setWordWrap(true);
    // Needed for the coloured keyword tokens. Outside text must be escaped before it is put into
    // this label, as tableViewSelectionDidChange() does for each word.
    descriptionTags_->setTextFormat(Qt::RichText);
    descriptionTags_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionTags_->setGeometry(x3 + 12, columnTop + 160, 160, 48);

    // New / Open as one segmented control.
    auto* segments = new QWidget(background_);
    segments->setObjectName(QStringLiteral("buttons"));
    segments->setGeometry(x3 + 12, columnBottom - 62, 159, 26);
    auto* segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    buttons_ = new QButtonGroup(this);
    // The placeholder takes the style of one segment's outer corners. The second segment also
    // drops its left border, so the edge between the two is drawn once.
    const QString segmentStyle = QStringLiteral(
        "QToolButton { border: 1px solid rgb(150,150,150); background: qlineargradient(x1:0,y1:0,x2:0,y2:1,"
        "stop:0 rgb(252,252,252), stop:1 rgb(226,226,226)); color: rgb(40,40,40); padding: 2px 6px; %1 }"
        "QToolButton:pressed { background: rgb(196,196,196); }");
    const QString segmentTitles[] = {QStringLiteral("New"), QStringLiteral("Open…")};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QToolButton(segments);
        segment->setText(segmentTitles[i]);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        segment->setStyleSheet(segmentStyle.arg(i == 0 ? QStringLiteral("border-top-left-radius: 4px; "
                                                                         "border-bottom-left-radius: 4px;")
                                                       : QStringLiteral("border-left: none; border-top-right-radius: 4px;"
                                                                         " border-bottom-right-radius: 4px;")));
        // The index becomes the id that idClicked hands to buttonsAtBottom(): 0 for New, 1 for
        // Open.
        buttons_->addButton(segment, i);
        segmentsLayout->addWidget(segment);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &DVWelcomeScreen::buttonsAtBottom);
    // The bar at the bottom already offers New and Open…: the segments stay out of sight, so
    // that each command is shown once.
    segments->hide();
    auto* connectButton = new QPushButton(QStringLiteral("Connect…"), background_);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setFlat(true);
    connectButton->setCursor(Qt::PointingHandCursor);
    connectButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(40, 90, 180); border: none; }"
                                                "QPushButton:pressed { color: rgb(20, 50, 120); }"));
    connectButton->setGeometry(x3 + 12, columnBottom - 30, 159, 22);
    connect(connectButton, &QPushButton::clicked, this, [this] { connect_(); });

    // The bottom bar's buttons, on the bar of the background.
    const QRectF bar = DVWelcomeScreenBottomBarBackground::bar(QSizeF(kWidth, kHeight));
    // Rounded down, with the remainder going to the middle button. For a bar 551 wide, third is
    // 183 and the middle button gets 551 - 2 * 183 = 185, so no gap is left.
    const int third = int(bar.width() / 3);
    // Each entry carries the address of the member that receives its button, so one loop can fill
    // all three. The action texts name methods of this class and have to follow a rename.
    struct {
        DVWelcomeScreenBottomBarButton** slot;
        const char* name;
        const char* title;
        const char* action;
        int x, w;
    } bars[] = {{&barQuitButton_, "barQuitButton", "Quit", "quit", int(bar.x()), third},
                {&barOpenButton_, "barOpenButton", "Open…", "open", int(bar.x()) + third, int(bar.width()) - 2 * third},
                {&barNewButton_, "barNewButton", "New", "new_", int(bar.right()) - third, third}};
    for (const auto& b : bars) {
        auto* button = new DVWelcomeScreenBottomBarButton(background_);
        button->setObjectName(QString::fromLatin1(b.name));
        // The titles are read as UTF-8 because "Open…" holds a character outside Latin-1.
        button->setTitle(QString::fromUtf8(b.title));
        button->setTarget(this);
        button->setAction(b.action);
        // Starts one point above the bar and is one point taller, so the button covers the bar's
        // top edge and still ends at its bottom.
        button->setGeometry(b.x, int(bar.y()) - 1, b.w, int(bar.height()) + 1);
        *b.slot = button;
    }
}

// Second half of the construction: sets up the window, connects the lists and loads them. It
// expects the widgets of buildWindow() to exist.
void DVWelcomeScreen::awakeFromNib()
{
    DVWelcomeWindow_Inactive* window = welcomeWindow_;
    // The window is closed and shown again during the life of the controller, which keeps using
    // its widgets, so closing must not delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_NoSystemBackground);
    KTCompositor::adaptWindow(window, Qt::white);
    barQuitButton_->setLineSide(1);
    barQuitButton_->setEndType(-1);
    barOpenButton_->setLineSide(-1);
    barOpenButton_->setEndType(0);
    barNewButton_->setLineSide(-1);
    barNewButton_->setEndType(1);
    // Has to come before reloadTable(), which takes the recent documents from document_ and shows
    // an empty list without it.
    document_ = KTDocumentControllerBase::sharedDocumentController();
    for (QListView* list : {recentItemsTable_, templateCatagoryTable_, templateNameTable_}) {
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list] { doubleClicked(list); });
        // The selection model exists because makeList() has already set the list's model. Setting
        // another model later would replace the selection model and lose this connection.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, list] { tableViewSelectionDidChange(list); });
    }
    // Start with nothing selected: the application's own logo and version are shown instead of a
    // description.
    descriptionTitle_->hide();
    descriptionTextView_->hide();
    descriptionTags_->hide();
    identity_->show();
    window->installEventFilter(this);
    reloadTable();
    reloadTemplateList();
}

bool DVWelcomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Both events lead to a fresh list of recent documents, since documents may have been opened
    // while the window was hidden or in the background. The event is only observed and goes on to
    // the window.
    if (watched == welcomeWindow_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
        windowDidBecomeKey();
    return QObject::eventFilter(watched, event);
}

void DVWelcomeScreen::windowDidBecomeKey() { reloadTable(); }

// ---- actions --------------------------------------------------------------------------------

void DVWelcomeScreen::closeWindow()
{
    // The window closes as if its close button were clicked, but only while a document is open
    // or opening: an application without any window ends on this desktop.
    if (!welcomeWindow_)
        return;
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    // With a controller but no documents the window stays. If there is no controller at all, the
    // test is passed over and the window closes.
    if (controller && controller->documents().isEmpty())
        return;
    welcomeWindow_->close();
}

void DVWelcomeScreen::new_(QObject*)
{
    // The document has to be made first, because closeWindow() closes only when the controller
    // lists at least one document.
    if (document_)
        document_->newDocument();
    closeWindow();
}

void DVWelcomeScreen::open(QObject*)
{
    // The open panel runs by itself; each document it opens closes this window once its own
    // window has loaded.
    if (document_)
        document_->openDocument();
    // If the panel is still waiting and no document is open yet, this call leaves the window in
    // place.
    closeWindow();
}

void DVWelcomeScreen::quit(QObject*)
{
    KTDocumentControllerBase::quitApplication();
}

void DVWelcomeScreen::buttonsAtBottom(int selectedSegment)
{
    // The ids are those given to the segments in buildWindow(). Any other number does nothing.
    if (selectedSegment == 0)
        new_();
    else if (selectedSegment == 1)
        open();
}

void DVWelcomeScreen::connect_(QObject*) { new KTConnectPanel; }

void DVWelcomeScreen::clearRecents(QObject*)
{
    if (document_)
        document_->clearRecentDocuments();
    // Reads the list back from the document controller instead of just emptying source_, so the
    // window shows what the controller really holds.
    reloadTable();
}

void DVWelcomeScreen::reloadTable()
{
    // source_ has to be renewed before the model is reset, because the model reads it when the
    // view asks again. Without a document controller the list is empty.
    source_ = document_ ? document_->recentDocumentPaths() : QStringList();
    if (auto* model = modelOf(recentItemsTable_))
        model->reload();
    if (recentsEmpty_)
        recentsEmpty_->setVisible(source_.isEmpty());
}

void DVWelcomeScreen::reloadTemplateList()
{
    // Builds one flat list of texts: a heading and the search results, then a heading and the
    // downloaded templates, leaving out a section that is empty. Three results and two downloads
    // give 1 + 3 + 1 + 2 = 7 rows.
    templateRows_.clear();
    if (!root_.isEmpty()) {
        templateRows_ << QStringLiteral("SEARCH RESULTS");
        templateRows_ << root_.values();
    }
    const KTList downloaded = KTTemplateInfo::sharedManager()->downloadedTemplates();
    // tableViewIsGroupRow() works out the headings from this count and root_, so it has to be
    // updated together with templateRows_ and before the model is reset.
    downloadedCount_ = int(downloaded.count());
    if (downloadedCount_ > 0) {
        templateRows_ << QStringLiteral("DOWNLOADED");
        for (const KTDict& record : downloaded.dicts())
            templateRows_ << record.string(QStringLiteral("Name"));
    }
    if (auto* model = modelOf(templateCatagoryTable_))
        model->reload();
    // Headings count as rows too, but they are added only with their section, so zero rows means
    // that there is neither a result nor a download.
    if (templatesEmpty_)
        templatesEmpty_->setVisible(numberOfRowsInTableView(templateCatagoryTable_) == 0);
    // The reset dropped the selection without a signal. This call brings the description column in
    // line with it, back to the application's logo.
    tableViewSelectionDidChange(templateCatagoryTable_);
}

void DVWelcomeScreen::seachField(const QString& text)
{
    // A newer search replaces the one still running.
    if (searchRequest_) {
        // deleteLater() takes effect only when control is back in the event loop. Disconnecting
        // first keeps signals of the old request from arriving in the meantime.
        searchRequest_->disconnect();
        searchRequest_->deleteLater();
    }
    searchRequest_ = KTTemplateInfo::sharedManager()->search(
        text, this, [this](const KTTemplateInfo::Found& found, bool, const QString& failure) {
            // The answer replaces the earlier results as a whole, even when it reports a failure.
            // It has to be stored before reloadTemplateList() builds the rows from it.
            root_ = found;
            // An answer past the bound says so where the list would be.
            if (templatesEmpty_)
                templatesEmpty_->setText(failure == KTTemplateRequest::tooLargeText() ? KTTemplatePanel::tooLargeAnswerText()
                                                                                      : QStringLiteral("No templates"));
            reloadTemplateList();
        });
}

// ---- lists ----------------------------------------------------------------------------------

int DVWelcomeScreen::numberOfRowsInTableView(const QAbstractItemView* table) const
{
    if (table == recentItemsTable_)
        return source_.count();
    if (table == templateCatagoryTable_)
        return int(templateRows_.count());
    // The second template list shows the older system's catalogue, which stays empty.
    if (table == templateNameTable_)
        return int(DVTemplateDownloader::templates().count());
    // An unknown list has no rows. This also covers a list under construction: makeList() attaches
    // the model before buildWindow() has stored the list in its member.
    return 0;
}

QString DVWelcomeScreen::tableViewObjectValue(const QAbstractItemView* table, int row) const
{
    // Only the last suffix is removed, so "/a/plan.v2.kelto" is shown as "plan.v2". A row out of
    // range gives an empty text instead of failing.
    if (table == recentItemsTable_)
        return row >= 0 && row < source_.count() ? QFileInfo(source_.at(row)).completeBaseName() : QString();
    if (table == templateCatagoryTable_)
        return row >= 0 && row < templateRows_.count() ? templateRows_.at(row) : QString();
    return QString();
}

// Derives the headings from the counts instead of marking rows, so it must match the order in
// which reloadTemplateList() adds them.
bool DVWelcomeScreen::tableViewIsGroupRow(const QAbstractItemView* table, int row) const
{
    if (table != templateCatagoryTable_)
        return false;
    const int s = int(root_.count());
    const int d = downloadedCount_;
    // The first row is a heading as soon as either section exists, since the section that comes
    // first opens with one.
    if (row == 0)
        return s > 0 || d > 0;
    // A second heading exists only when both sections do, right after the results. With s = 3 and
    // d = 2, row 0 is a heading, rows 1 to 3 are results, row 4 is the second heading and rows 5
    // and 6 are downloads.
    return s > 0 && d > 0 && row == s + 1;
}

bool DVWelcomeScreen::tableViewShouldSelectRow(const QAbstractItemView* table, int row) const
{
    return !tableViewIsGroupRow(table, row);
}

// The name of the selected template, or an empty text when nothing is selected.
QString DVWelcomeScreen::selectedName() const
{
    if (!templateCatagoryTable_ || !templateCatagoryTable_->selectionModel())
        return QString();
    const QModelIndexList rows = templateCatagoryTable_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return QString();
    return tableViewObjectValue(templateCatagoryTable_, rows.first().row());
}

// The rows hold names only, so the uid is looked up again from the name.
QString DVWelcomeScreen::selectedUid() const { return KTTemplateInfo::sharedManager()->uidForName(selectedName()); }

// Fills and shows the description column for the selected template, or brings back the
// application's logo. It runs on a change of selection, after a rebuild of the list, and once more
// when missing keywords have arrived.
void DVWelcomeScreen::tableViewSelectionDidChange(QAbstractItemView* table)
{
    // The other lists report here as well, but only the template list has a description.
    if (table != templateCatagoryTable_)
        return;
    const bool selected = templateCatagoryTable_->selectionModel()
        && !templateCatagoryTable_->selectionModel()->selectedRows().isEmpty();
    if (selected) {
        const KTDict info = KTTemplateInfo::sharedManager()->infoForUid(selectedUid());
        // A record found by a search lacks its keywords: they are asked for, and shown when
        // the reply comes while the same template is still selected.
        if (!info.isNull() && !info.contains(QStringLiteral("Keywords")) && !infoRequest_) {
            // The uid is kept by value in the callback, to be compared with whatever is selected
            // when the reply arrives.
            const QString uid = selectedUid();
            infoRequest_ = KTTemplateInfo::sharedManager()->completeInfoForUid(uid, this, [this, uid](const KTDict& record) {
                // A reply that still lacks keywords ends here. Running the method again for it
                // could ask for the same record over and over.
                if (!record.isNull() && record.contains(QStringLiteral("Keywords")) && selectedUid() == uid)
                    tableViewSelectionDidChange(templateCatagoryTable_);
            });
        }
        // The service's texts are shown as far as their room shows them: a name cut to its line,
        // the description to what its view holds at once, the keywords to what the tokens' lines
        // show.
        descriptionTitle_->setText(KTShownText::cut(info.string(QStringLiteral("Name")), descriptionTitle_->width()));
        const QString description = info.string(QStringLiteral("Description"));
        // Short descriptions go in unchanged; only one longer than kPreview is reduced first, so
        // the view is not handed a huge text.
        descriptionTextView_->setPlainText(description.size() <= KTShownText::kPreview ? description
                                                                                        : KTShownText::editorPreview(description));
        // The keywords as tokens.
        const QString keywords = info.string(QStringLiteral("Keywords"));
        const QString shownKeywords = KTShownText::cut(keywords, descriptionTags_->width(), 4, true);
        QStringList tokens;
        // Splitting drops empty parts and the test below drops blank ones, so "tax, ,home" gives
        // the two tokens "tax" and "home". Each word is escaped because the label reads its text
        // as HTML.
        for (const QString& word : shownKeywords.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!word.trimmed().isEmpty())
                tokens << QStringLiteral("<span style=\"background-color:#dfe7f4; color:#1f3554;\">&nbsp;%1&nbsp;</span>")
                              .arg(word.trimmed().toHtmlEscaped());
        // The plain spaces between the tokens are where the label can wrap; the non-breaking
        // spaces inside a token pad its coloured background.
        descriptionTags_->setText(tokens.join(QStringLiteral(" ")));
        // Made from the uncut keywords, so the tooltip can show words that did not fit into the
        // label.
        descriptionTags_->setToolTip(KTShownText::forToolTip(keywords));  // tooltips show their texts as written
    }
    descriptionTitle_->setVisible(selected);
    descriptionTextView_->setVisible(selected);
    descriptionTags_->setVisible(selected);
    // The exact opposite of the three lines above, because both views share the same place.
    identity_->setVisible(!selected);
}

// Downloads the template with the given uid, or the selected one when the uid is empty. With
// neither, nothing happens and a download already running is left alone.
void DVWelcomeScreen::downloadAndInsertTemplateWithUID(const QString& requested)
{
    QString uid = requested;
    if (uid.isEmpty()) {
        const QString name = selectedName();
        if (name.isEmpty())
            return;
        KTDict record;
        // The first record with the selected name is taken. If none matches, record stays empty,
        // and so does its uid, which ends the method below.
        for (const KTDict& info : KTTemplateInfo::sharedManager()->infos().dicts())
            if (info.string(QStringLiteral("Name")) == name) {
                record = info;
                break;
            }
        uid = record.string(QStringLiteral("Uid"));
        if (uid.isEmpty())
            return;
    }
    // Deleting later rather than at once keeps the old downloader valid until control returns to
    // the event loop, even if one of its own calls led here.
    if (downloader_)
        downloader_->deleteLater();
    downloader_ = new KTTemplateDownloader(this);
    // The delegate is set before the start, so that progress reported early already has a
    // receiver.
    downloader_->setDelegate(this);
    downloader_->downloadAndInsertTemplateWithUID(uid);
}

void DVWelcomeScreen::doubleClicked(QAbstractItemView* sender)
{
    // A template is inserted into a document by its download, so this case returns without going
    // through closeWindow().
    if (sender == templateCatagoryTable_) {
        downloadAndInsertTemplateWithUID(QString());
        return;
    }
    if (sender == templateNameTable_) {
        KTModalAlert::runModal(RNL("Template system isn't working right now"),
                               RNL("The Kelto template system is currently under contruction, please try again in "
                                   "a few weeks"),
                               QString(), {RNL("OK"), RNL("DO'H")}, welcomeWindow_);
        return;
    }
    // The remaining case is the list of recent documents. A missing sender or selection model
    // counts as no selection.
    const QModelIndexList rows = sender && sender->selectionModel() ? sender->selectionModel()->selectedRows()
                                                                    : QModelIndexList();
    if (!rows.isEmpty() && rows.first().row() < source_.count()) {
        const QString path = source_.at(rows.first().row());
        // The file may have been moved or deleted since the list was loaded. Then nothing is
        // opened, and closeWindow() keeps this window unless another document is open.
        if (QFileInfo::exists(path) && document_) {
            QString error;
            document_->openDocumentWithContentsOfPath(path, true, &error);
        }
    }
    closeWindow();
}

// ---- template downloads ---------------------------------------------------------------------

void DVWelcomeScreen::downloadOrInsertDidProgress(double progress, KTTemplateDownloader*, const QString&)
{
    // As long as the downloader has no document there is nowhere to show progress, so the report
    // is dropped.
    if (downloader_ && downloader_->document())
        downloader_->document()->setTemplatedProgress(progress);
}

void DVWelcomeScreen::downloadOrInsertDidEnd(KTTemplateDownloader*, const QString&)
{
    // A template downloaded joins the list's downloaded ones.
    reloadTemplateList();
    // The list above is reloaded in any case; the steps from here on need the document that the
    // template went into.
    KTDocumentServices* document = downloader_ ? downloader_->document() : nullptr;
    if (!document)
        return;
    // The document is told first that its template is complete; then its source list, if it has
    // one, is expanded.
    document->templateHasLoaded();
    if (document->sourceList())
        document->sourceList()->expandAll();
}
