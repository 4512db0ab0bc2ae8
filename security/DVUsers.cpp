/*
 * Runs the window in which administrators edit a document's users and groups. The selected row of
 * the list picks a record, and tableViewSelectionDidChange() fills the editors from it; the mode
 * says whether that row counts in the users or the groups. Edits go through mayChange(), which
 * first takes over lists the document has replaced and then checks the right to administer. They
 * are written straight into the shared records, and changed() marks the document. While the code
 * itself fills widgets, filling_ and fillingPrivaliges_ keep their signals from being taken for
 * edits.
 */
#include "security/DVUsers.h"

#include "core/data/KTLoginRules.h"
#include "core/data/KTTableName.h"
#include "platform/KTDocumentBase.h"
#include "platform/KTFilePanel.h"
#include "platform/KTImage.h"
#include "platform/KTEnvironment.h"
#include "security/DVUserNames.h"
#include "security/DVUserPicture.h"
#include "security/DVUsersEmptyPermissions.h"
#include "security/NSString_Cryptography.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QEvent>
#include <QHash>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// These are keys and values of the stored records and stay untranslated. "none" is the group value
// a new user gets. The section switches lie under "ClassDefaultPermissions", while the Admin flag
// and the table switches lie under "Permissions".
const QString kName = QStringLiteral("Name");
const QString kGroup = QStringLiteral("Group");
const QString kNone = QStringLiteral("none");
const QString kSections = QStringLiteral("ClassDefaultPermissions");
const QString kPermissions = QStringLiteral("Permissions");
const QString kTable = QStringLiteral("Table");
const QString kTables = QStringLiteral("Tables");
// The widest a name is shown in a label of the editors.
constexpr int kLabelWidth = 360;

// The document's sections, as its mode list shows them, with their pictures.
struct Section {
    // Serves twice: as the key of the section's switch in the record, and as the source text that
    // tr() turns into the row's caption.
    const char* name;
    const char* image;
};
// The order is that of the rows. buildUserPrivaliges() finds the "Tables" row at index 1 when it
// remembers whether the row was open, so "Tables" must stay second.
constexpr Section kSectionRows[] = {{"Overview", "Overview 16"},
                                    {"Tables", "Tables small"},
                                    {"Queries", "Queries small"},
                                    {"Forms", "Forms small"},
                                    {"Reports", "Reports small"},
                                    {"Scripts", "Scripts small"}};

// The table switches of a permission dictionary, found as the rules find them: by the key with
// the table's name as SQLite reads it (KTTableName), of two switches of one table the refusal.
// Read once for a whole outline, so that a record of any number of keys is walked once, not for
// every table and right.
class TableSwitches {
public:
    explicit TableSwitches(const KTDict& permissions)
    {
        for (auto it = permissions.begin(); it != permissions.end(); ++it) {
            // The same dictionary also holds keys that are no table switches, such as "Admin";
            // they are passed over.
            if (!KTTableName::startsWith(it.key(), u"Table/"))
                continue;
            const bool on = KTVariantIsTrue(it.value());
            const QString key = KTTableName::folded(it.key());
            // Two keys of one table that differ only in letter case fold to one entry. If one is
            // true and the other false the result is false, in whichever order they come.
            auto known = switches_.find(key);
            if (known == switches_.end())
                switches_.insert(key, on);
            else
                known.value() = known.value() && on;
        }
    }
    // The switch of a table for a right; nothing when the record holds none.
    std::optional<bool> value(const QString& key) const
    {
        // "No switch" and "switched off" are different answers: without a switch a table follows
        // the Tables section, whereas a stored false refuses whatever the section says.
        const auto found = switches_.constFind(KTTableName::folded(key));
        return found == switches_.constEnd() ? std::nullopt : std::optional<bool>(found.value());
    }

private:
    QHash<QString, bool> switches_;
};

// A text shown in a label that never widens the window: cut to the width with an ellipsis, whole
// in its tool tip.
void setFittedText(QLabel* label, const QString& text, int width)
{
    // The cut is made in the middle, so the beginning and the end of a long name both stay
    // readable. A text that fits clears the tool tip a longer one may have left.
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

// The dictionary under the key, made and put in place when the record has none yet.
KTDict dictInPlace(KTDict record, const QString& key)
{
    // `record` is a handle passed by value, yet set() reaches the caller's record. The dictionary
    // answered is the stored one, so what callers set in it afterwards is part of the record. They
    // check for a null record before they call.
    KTDict dict = record.dict(key);
    if (dict.isNull()) {
        dict = KTDict::make();
        record.set(key, QVariant(dict));
    }
    return dict;
}

// The picture at twice the points it is shown at, for screens of high density.
QImage imageOf(const KTDict& user, int points) { return DVUserPicture::ofUser(user, points * 2); }

}  // namespace

// Builds the widgets, connects them, places the window and then enters user mode. That order
// matters: usersButton() fills the list, the pop-up and the editors, so all of them must exist by
// then. With a document, this object is a child of the document's base object and goes with it.
DVUsers::DVUsers(KTDocumentServices* document, const KTList& groups, const KTList& users)
    : QObject(document ? document->documentBase() : nullptr)
    , document_(document)
    , groups_(groups)
    , users_(users)
{
    window_ = new QWidget(document ? document->mainWindow() : nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("UsersAndGroupsWindow"));
    // Closing merely hides the window, so it can be shown again with its contents; the destructor
    // deletes it.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* outer = new QHBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The list with its buttons above it.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 6, 6);
    auto* bar = new QHBoxLayout;
    // Buttons join the bar in the order of the calls. The stretch added between "Groups" and "+"
    // therefore pushes "+" to the right edge.
    auto makeButton = [&](const QString& text, const QString& tip, const QString& image) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setToolTip(tip);
        if (!image.isEmpty()) {
            b->setIcon(KTImage::named(image));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    usersButton_ = makeButton(tr("Users"), tr("Show the users"), QStringLiteral("Users small"));
    groupsButton_ = makeButton(tr("Groups"), tr("Show the groups"), QStringLiteral("Groups small"));
    usersButton_->setCheckable(true);
    groupsButton_->setCheckable(true);
    bar->addStretch();
    addButton_ = makeButton(QStringLiteral("+"), tr("Add a user or group"), QString());
    usersButton_->setObjectName(QStringLiteral("usersButton"));
    groupsButton_->setObjectName(QStringLiteral("groupsButton"));
    addButton_->setObjectName(QStringLiteral("addButton"));
    leftLayout->addLayout(bar);
    // The list's width, or what its buttons need where the font is larger: their titles are
    // never cut.
    collapsedWidth_ = std::max(int(kCollapsedWidth), bar->sizeHint().width() + leftLayout->contentsMargins().left()
                                                         + leftLayout->contentsMargins().right());
    // The list column keeps this width in both states of the window. With no row selected it is
    // also the width of the whole window.
    left->setFixedWidth(collapsedWidth_);
    sourceList_ = new QTableWidget(0, 2);
    sourceList_->setObjectName(QStringLiteral("sourceList"));
    sourceList_->setHorizontalHeaderLabels({QStringLiteral("Image"), QStringLiteral("Name")});
    sourceList_->horizontalHeader()->hide();
    sourceList_->verticalHeader()->hide();
    sourceList_->setColumnWidth(0, 22);
    sourceList_->horizontalHeader()->setStretchLastSection(true);
    sourceList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sourceList_->setSelectionMode(QAbstractItemView::SingleSelection);
    sourceList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sourceList_->setShowGrid(false);
    leftLayout->addWidget(sourceList_);
    outer->addWidget(left);

    mainView_ = new QStackedWidget;
    buildUserView();
    buildGroupView();
    mainView_->addWidget(userView_);
    mainView_->addWidget(groupView_);
    outer->addWidget(mainView_, 1);
    buildSheets();

    connect(usersButton_, &QToolButton::clicked, this, [this] { usersButton(); });
    connect(groupsButton_, &QToolButton::clicked, this, [this] { groupsButton(); });
    connect(addButton_, &QToolButton::clicked, this, [this] { addButton(); });
    // A user's row opens the user's tab in the document window.
    connect(sourceList_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The row number is used as an index into users_, so it is checked against the list. In
        // group mode a double click does nothing.
        if (userMode_ && document_ && row >= 0 && row < users_.count())
            document_->switchToUsersGroups(users_.dictAt(row).string(kName), true);
    });
    connect(sourceList_, &QTableWidget::itemSelectionChanged, this, [this] {
        // reloadList() rebuilds the rows with filling_ set. The selection changes it causes are
        // ignored here, so the editors are not refilled from a half-built list.
        if (!filling_)
            tableViewSelectionDidChange();
    });

    // Tables made, renamed or deleted meanwhile are in the outline when the window comes back.
    window_->installEventFilter(this);
    // Reverted, the document holds the records read back: the window takes them once the revert
    // is done (every change asks again before it is made).
    if (KTDocumentBase* base = document ? document->documentBase() : nullptr) {
        // The call is queued because these signals can arrive while the revert is still at work.
        // By the time the event loop runs it, the document has its new lists.
        const auto follow = [this] {
            QMetaObject::invokeMethod(this, [this] { followDocument(); }, Qt::QueuedConnection);
        };
        connect(base, &KTDocumentBase::willRevert, this, follow);
        // A revert ends with the document clean, its records read back.
        connect(base, &KTDocumentBase::editedChanged, this, follow);
    }
    // The window is placed at its full editor width first. usersButton() then clears the
    // selection, which narrows the window around the same centre and remembers the full width for
    // the first row selected.
    placeWindow();
    fillGroupPopUp();
    usersButton();
    window_->show();
    // Shown, with its real decorations where the desktop has told them.
    KTEnvironment::fitWindowOnScreen(window_);
    window_->raise();
    window_->activateWindow();
}

DVUsers::~DVUsers() { delete window_; }

void DVUsers::placeWindow()
{
    // As large as the editors need, centred at the width it takes when a row is selected: over
    // the document window, or over the screen without one. Before it shows, its frame is taken
    // as its size with a title bar above it; move() places that frame, whole on the screen.
    window_->layout()->activate();
    // The wished size is the greater of the fixed initial size and what the layout needs, taken
    // separately for width and height.
    const QSize content = window_->sizeHint().expandedTo(window_->minimumSizeHint());
    const QSize size(qMax(kInitialWidth, content.width()), qMax(kInitialHeight, content.height()));
    const QMargins titleBar(0, KTEnvironment::titleBarAllowance, 0, 0);
    QWidget* over = document_ ? document_->mainWindow() : nullptr;
    const QRect area = over && over->isVisible() ? over->frameGeometry() : KTEnvironment::screenRect();
    // A frame here means the content plus the title bar. Were the allowance 30, a content of 700 x
    // 500 would be fitted as 700 x 530, and resize() below takes the 30 off again, because it
    // wants the content's size.
    QRect frame(QPoint(), size.grownBy(titleBar));
    frame.moveCenter(area.center());
    frame = KTEnvironment::fittedFrame(frame, KTEnvironment::screenRect(), window_->minimumSize().grownBy(titleBar));
    window_->resize(frame.size().shrunkBy(titleBar));
    window_->move(frame.topLeft());
}

// Builds the editor page of a user. Its widgets hold no state of their own: they show the selected
// record, and their signals lead to the methods that write to it.
void DVUsers::buildUserView()
{
    userView_ = new QWidget;
    auto* layout = new QVBoxLayout(userView_);
    auto* head = new QHBoxLayout;
    userImage_ = new QLabel;
    userImage_->setFixedSize(64, 64);
    userImage_->setFrameShape(QFrame::StyledPanel);
    userImage_->setAlignment(Qt::AlignCenter);
    auto* titles = new QVBoxLayout;
    userNameStatic_ = new QLabel;
    QFont big = userNameStatic_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    userNameStatic_->setFont(big);
    userGroupStatic_ = new QLabel;
    // Stored names of any length: the labels show them cut, the window keeps its width.
    for (QLabel* label : {userNameStatic_, userGroupStatic_})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(userNameStatic_);
    titles->addWidget(userGroupStatic_);
    head->addWidget(userImage_);
    head->addLayout(titles, 1);
    layout->addLayout(head);

    auto* form = new QFormLayout;
    userNameDynamic_ = new QLineEdit;
    userNameDynamic_->setObjectName(QStringLiteral("userName"));
    userGroupDynamic_ = new QComboBox;
    userGroupDynamic_->setObjectName(QStringLiteral("userGroup"));
    // The pop-up's width follows a fixed count of characters instead of its entries, so a long
    // group name cannot widen the window.
    userGroupDynamic_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    userGroupDynamic_->setMinimumContentsLength(20);
    auto* picture = new QPushButton(tr("Choose Picture…"));
    userPasswordButton_ = new QPushButton(tr("Set Password…"));
    userEmailButton_ = new QPushButton(tr("Password Reset Address…"));
    adminSwitch_ = new QCheckBox(tr("Administrator (manages users, groups and rights)"));
    userNameNotice_ = new QLabel;
    userNameNotice_->setObjectName(QStringLiteral("userNameNotice"));
    userNameNotice_->setWordWrap(true);
    userNameNotice_->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
    // The notice appears when userNameDynamic() refuses a name, and goes with the next refill of
    // the editors.
    userNameNotice_->hide();
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->addWidget(userNameDynamic_);
    nameColumn->addWidget(userNameNotice_);
    form->addRow(tr("Name:"), nameColumn);
    form->addRow(tr("Group:"), userGroupDynamic_);
    form->addRow(tr("Picture:"), picture);
    form->addRow(tr("Password:"), userPasswordButton_);
    form->addRow(tr("E-mail:"), userEmailButton_);
    form->addRow(QString(), adminSwitch_);
    layout->addLayout(form);

    // The user's rights: the sections, and under "Tables" every table's switches.
    layout->addWidget(new QLabel(tr("Rights:")));
    userPrivaliges_ = new QTreeWidget;
    userPrivaliges_->setObjectName(QStringLiteral("userPrivaliges"));
    userPrivaliges_->setColumnCount(6);
    userPrivaliges_->setHeaderLabels({tr("Section or table"), tr("Read"), tr("Write"), tr("Design"), tr("Rename"),
                                      tr("Delete")});
    const QString tips[6] = {tr("A section's switch shows the section and lets the user make objects of its kind; "
                                "an object without switches of its own follows it."),
                             tr("Read the table's records"),
                             tr("Add, change and delete the table's records (changing needs Read too)"),
                             tr("Open and change the table's design"),
                             tr("Rename the table"),
                             tr("Delete the table")};
    for (int c = 0; c < 6; ++c)
        userPrivaliges_->headerItem()->setToolTip(c, tips[c]);
    // The outline's rows are neither selected nor edited as text; their check boxes are what the
    // user can change.
    userPrivaliges_->setSelectionMode(QAbstractItemView::NoSelection);
    userPrivaliges_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    userPrivaliges_->setUniformRowHeights(true);
    userPrivaliges_->header()->setStretchLastSection(false);
    userPrivaliges_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 6; ++c)
        userPrivaliges_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    userPrivaliges_->setMinimumHeight(150);
    layout->addWidget(userPrivaliges_, 1);

    // editingFinished comes on Return and again when the field loses the focus. Comparing with the
    // stored name lets only a real change through, so the document is not marked as changed by
    // merely leaving the field.
    connect(userNameDynamic_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_ && selectedRecord().string(kName) != userNameDynamic_->text())
            userNameDynamic(userNameDynamic_->text());
    });
    // activated is emitted for a choice made by the user, not for setCurrentIndex(), so no check
    // of filling_ is needed.
    connect(userGroupDynamic_, &QComboBox::activated, this, [this](int) { userGroupDynamic(userGroupDynamic_->currentText()); });
    connect(picture, &QPushButton::clicked, this, [this] {
        auto* panel = new KTFilePanel(window_, tr("Choose a Picture"), KTFilePanel::OpenFile);
        panel->setObjectName(QStringLiteral("DVUserPicturePanel"));
        panel->setNameFilter(tr("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif)"));
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowModality(Qt::WindowModal);
        connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
            QImage image;
            // A file that cannot be read as an image leaves the picture as it was. A loaded one is
            // fitted into 128 x 128 with its proportions kept, twice the 64 points it is shown at:
            // 300 x 200 becomes 128 x 85.
            if (!path.isEmpty() && image.load(path))
                userImageView(image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        });
        panel->open();
    });
    connect(userPasswordButton_, &QPushButton::clicked, this, [this] { userPasswordButton(); });
    connect(userEmailButton_, &QPushButton::clicked, this, [this] { showEmailPasswordDialog(); });
    // clicked, unlike toggled, is not emitted by setChecked(), so showing a record's state does
    // not run the edit.
    connect(adminSwitch_, &QCheckBox::clicked, this, [this](bool on) { userAdminSwitch(on); });
    // itemChanged is emitted for changes made by the code too. Without the flag, filling the
    // outline would write the shown states back as switches of the record.
    connect(userPrivaliges_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!fillingPrivaliges_)
            privalegeClicked(item, column);
    });
}

// Builds the editor page of a group. The member list is for reading: it is worked out from the
// group names stored with the users, and membership is changed on the user's page.
void DVUsers::buildGroupView()
{
    groupView_ = new QWidget;
    auto* layout = new QVBoxLayout(groupView_);
    groupNameStatic_ = new QLabel;
    QFont big = groupNameStatic_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    groupNameStatic_->setFont(big);
    groupNameStatic_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(groupNameStatic_);
    auto* form = new QFormLayout;
    groupNameDynamic_ = new QLineEdit;
    groupNameDynamic_->setObjectName(QStringLiteral("groupName"));
    form->addRow(tr("Name:"), groupNameDynamic_);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Members:")));
    groupMembers_ = new QListWidget;
    groupMembers_->setObjectName(QStringLiteral("groupMembers"));
    layout->addWidget(groupMembers_, 1);
    // As with the user's name, an unchanged text is dropped here, so that leaving the field does
    // not rewrite the members' records.
    connect(groupNameDynamic_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_ && selectedRecord().string(kName) != groupNameDynamic_->text())
            groupNameDynamic(groupNameDynamic_->text());
    });
}

// Builds the password and e-mail sheets once. Both are children of the window, and both are hidden
// and reused rather than deleted, so their fields must be set or cleared each time they open.
void DVUsers::buildSheets()
{
    passwordVerifySheet_ = new QDialog(window_);
    passwordVerifySheet_->setObjectName(QStringLiteral("PasswordSheet"));
    passwordVerifySheet_->setWindowTitle(tr("Set Password"));
    passwordVerifySheet_->setWindowModality(Qt::WindowModal);
    auto* pl = new QVBoxLayout(passwordVerifySheet_);
    pl->addWidget(new QLabel(tr("Type the new password twice.")));
    auto* pf = new QFormLayout;
    password1_ = new QLineEdit;
    password2_ = new QLineEdit;
    for (QLineEdit* f : {password1_, password2_}) {
        f->setEchoMode(QLineEdit::Password);
        f->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    }
    pf->addRow(tr("Password:"), password1_);
    pf->addRow(tr("Verify:"), password2_);
    pl->addLayout(pf);
    auto* pb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    passwordOK_ = pb->button(QDialogButtonBox::Ok);
    pl->addWidget(pb);
    // OK can be clicked while both fields hold the same text and that text is not empty.
    // passwordSheetOK() tests the same again before it stores anything.
    auto check = [this] {
        passwordOK_->setEnabled(!password1_->text().isEmpty() && password1_->text() == password2_->text());
    };
    connect(password1_, &QLineEdit::textChanged, this, check);
    connect(password2_, &QLineEdit::textChanged, this, check);
    connect(pb, &QDialogButtonBox::accepted, this, [this] { passwordSheetOK(); });
    connect(pb, &QDialogButtonBox::rejected, this, [this] { passwordSheetCancel(); });

    emailNewPasswordWindow_ = new QDialog(window_);
    emailNewPasswordWindow_->setObjectName(QStringLiteral("EmailSheet"));
    emailNewPasswordWindow_->setWindowTitle(tr("Password Reset"));
    emailNewPasswordWindow_->setWindowModality(Qt::WindowModal);
    auto* el = new QVBoxLayout(emailNewPasswordWindow_);
    emailNewPassword_ = new QCheckBox(tr("A forgotten password may be reset by mail to:"));
    emailNewPasswordField_ = new QLineEdit;
    emailNewPasswordField_->setPlaceholderText(QStringLiteral("name@example.org"));
    el->addWidget(emailNewPassword_);
    el->addWidget(emailNewPasswordField_);
    // An address typed is an address meant: typing ticks the box, so OK keeps it.
    connect(emailNewPasswordField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited reports typing but not setText(), so filling the sheet from a record does not
        // tick the box. Emptying the field does not untick it either.
        if (!text.trimmed().isEmpty())
            emailNewPassword_->setChecked(true);
    });
    auto* eb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    el->addWidget(eb);
    connect(eb, &QDialogButtonBox::accepted, this, [this] { hideEmailPasswordDialog(true); });
    connect(eb, &QDialogButtonBox::rejected, this, [this] { hideEmailPasswordDialog(false); });
}

// ---- modes and the list ---------------------------------------------------------------------

void DVUsers::fillGroupPopUp()
{
    filling_ = true;
    userGroupDynamic_->clear();
    // "none" comes first and is stored as it reads here, because userGroupDynamic() takes the text
    // of the entry chosen.
    userGroupDynamic_->addItem(kNone);
    for (const KTDict& group : groups_.dicts())
        userGroupDynamic_->addItem(group.string(kName));
    filling_ = false;
}

// Enters user mode. userMode_ is set before the selection is cleared, since the selection handler
// reads it to choose between the two lists.
void DVUsers::usersButton()
{
    window_->setWindowTitle(tr("Users"));
    // Both buttons are set explicitly. They are checkable and a click toggles them, so clicking
    // the mode already showing would otherwise leave its button unchecked.
    usersButton_->setChecked(true);
    groupsButton_->setChecked(false);
    userMode_ = true;
    // Groups may have been added or renamed in group mode, so the choices of the pop-up are read
    // again on the way back.
    fillGroupPopUp();
    // The old row number belongs to the other list. Cleared before reloadList(), it cannot be
    // selected again there as an unrelated record.
    selectRow(-1);
    mainView_->setCurrentWidget(userView_);
    reloadList();
}

// Enters group mode by the same steps as usersButton(): the mode first, then the cleared
// selection, the page and the list.
void DVUsers::groupsButton()
{
    window_->setWindowTitle(tr("Groups"));
    usersButton_->setChecked(false);
    groupsButton_->setChecked(true);
    userMode_ = false;
    selectRow(-1);
    mainView_->setCurrentWidget(groupView_);
    reloadList();
}

// Rebuilds the rows of the current mode so that row i shows record i, the relation
// selectedRecord() depends on. It does not refill the editors; callers do that themselves where it
// is needed.
void DVUsers::reloadList()
{
    filling_ = true;
    // The selection is kept by position, not by record. That holds for edits in place and for
    // records appended at the end; a row beyond the new length is not selected again.
    const int selected = sourceList_->currentRow();
    const KTList list = userMode_ ? users_ : groups_;
    const int n = list.count();
    sourceList_->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const KTDict record = list.dictAt(i);
        auto* image = new QTableWidgetItem;
        if (userMode_) {
            const QImage picture = imageOf(record, 22);
            if (!picture.isNull())
                image->setIcon(QIcon(QPixmap::fromImage(picture)));
            else
                image->setIcon(KTImage::named(QStringLiteral("Users small")));
        } else {
            image->setIcon(KTImage::named(QStringLiteral("Groups small")));
        }
        sourceList_->setItem(i, 0, image);
        sourceList_->setItem(i, 1, new QTableWidgetItem(record.string(kName)));
    }
    if (selected >= 0 && selected < n)
        sourceList_->selectRow(selected);
    filling_ = false;
}

// Appends a record to the list of the current mode and selects it.
void DVUsers::addButton()
{
    if (!mayChange())
        return;
    if (userMode_) {
        // Pressed again while "New User" is taken, the button makes "New User 2", since user names
        // must be unique. The empty password makes the editor offer "Set Password…" instead of
        // "Change Password…".
        users_.append(QVariant(KTDict{{kName, DVUserNames::unique(users_, tr("New User"))},
                                      {kGroup, kNone},
                                      {QStringLiteral("Password"), QString()},
                                      {QStringLiteral("Permissions"), QVariant(DVUsersEmptyPermissions())}}));
    } else {
        groups_.append(QVariant(KTDict{{kName, QStringLiteral("New Group")}}));
    }
    changed();
    reloadList();
    // The new record was appended, so it is the last row. That row exists only after reloadList(),
    // hence the order.
    selectRow(sourceList_->rowCount() - 1);
}

// Selects a row, or clears the selection for a negative one, and refreshes the editors in both
// cases.
void DVUsers::selectRow(int row)
{
    if (row < 0)
        sourceList_->clearSelection();
    else
        sourceList_->selectRow(row);
    // clearSelection() leaves the current cell where it was, and reloadList() restores the
    // selection from the current row. Moving the current cell too keeps a cleared row from coming
    // back; NoUpdate leaves the selection itself alone.
    sourceList_->setCurrentCell(row, row < 0 ? -1 : 1, QItemSelectionModel::NoUpdate);
    // Called directly because the selection signal stays silent when the same row is selected
    // again, while its record may have changed.
    tableViewSelectionDidChange();
}

// Goes by the selection and not by the current cell. Without a selected row it answers a null
// record, which the edit methods take as "nothing to do". The record is shared with the list, so
// setting a value in it changes the list's record.
KTDict DVUsers::selectedRecord() const
{
    const QList<QTableWidgetSelectionRange> ranges = sourceList_->selectedRanges();
    if (ranges.isEmpty())
        return KTDict();
    return (userMode_ ? users_ : groups_).dictAt(ranges.first().topRow());
}

// Brings the right side in line with the selection. Without a record the editors are hidden and
// the window shrinks to its list; with one the editors are filled first, then shown at the
// remembered width.
void DVUsers::tableViewSelectionDidChange()
{
    userNameNotice_->hide();
    const KTDict record = selectedRecord();
    if (record.isNull()) {
        const int width = window_->width();
        // A window already narrowed must not overwrite the remembered width, or the editors would
        // come back as narrow as the list.
        if (width > collapsedWidth_)
            oldWidth_ = width;
        mainView_->hide();
        window_->layout()->activate();
        // The maximum keeps the user from stretching the window while there is nothing to edit.
        // Setting it may already narrow the window, which is why the width was read beforehand and
        // is passed on.
        window_->setMaximumWidth(collapsedWidth_);
        setWidthAroundCentre(collapsedWidth_, width);
        return;
    }
    filling_ = true;
    if (userMode_) {
        setFittedText(userNameStatic_, record.string(kName), kLabelWidth);
        userNameDynamic_->setText(record.string(kName));
        setFittedText(userGroupStatic_, record.string(kGroup), kLabelWidth);
        // A stored group that is no longer in the pop-up gives -1, and the pop-up then shows no
        // entry instead of a wrong one.
        const int index = userGroupDynamic_->findText(record.string(kGroup));
        userGroupDynamic_->setCurrentIndex(index);
        const QImage picture = imageOf(record, 64);
        userImage_->setPixmap(picture.isNull() ? QPixmap()
                                               : QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio)));
        adminSwitch_->setChecked(record.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin")));
        buildUserPrivaliges();
        userPasswordButton_->setText(record.string(QStringLiteral("Password")).isEmpty() ? tr("Set Password…")
                                                                                         : tr("Change Password…"));
    } else {
        groupMembers_->clear();
        const QString name = record.string(kName);
        // Users refer to their group by its name, so membership is an exact comparison of texts.
        // groupNameDynamic() has to rewrite those texts when a group is renamed.
        for (const KTDict& user : users_.dicts())
            if (user.string(kGroup) == name)
                groupMembers_->addItem(user.string(kName));
        setFittedText(groupNameStatic_, name, kLabelWidth);
        groupNameDynamic_->setText(name);
    }
    filling_ = false;
    // (Its editors shown, the window may grow to their least width at once.)
    const int width = window_->width();
    mainView_->show();
    // The limit set for the collapsed state must be lifted before the window can take its
    // remembered width.
    window_->setMaximumWidth(QWIDGETSIZE_MAX);
    window_->layout()->activate();
    setWidthAroundCentre(oldWidth_, width);
}

void DVUsers::setWidthAroundCentre(int width, int from)
{
    // Narrowed to its list or widened to the editors, the window stays where it stood: its
    // centre is kept, and its frame on the screen. (A maximum width may have narrowed it
    // already: the centre is the one it had at its former width.)
    const int grown = width - from;
    if (grown == 0)
        return;
    // Half of the difference goes to each side. From 800 down to 260, `grown` is -540, so the
    // window moves 270 to the right and loses 270 at either edge.
    window_->move(window_->pos() - QPoint(grown / 2, 0));
    window_->resize(width, window_->height());
    KTEnvironment::fitWindowOnScreen(window_);
}

// Brings the window up to date whenever it is activated. followDocument() comes before the test of
// the mode, so replaced lists are taken over in group mode too; when it has refilled the window,
// the outline needs no second pass. The event itself goes on to its usual handling.
bool DVUsers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::WindowActivate && !followDocument() && userMode_
        && !selectedRecord().isNull())
        buildUserPrivaliges();
    return QObject::eventFilter(watched, event);
}

// ---- rights -----------------------------------------------------------------------------------

QStringList DVUsers::documentTables() const
{
    // Lists the names in the document's order and leaves out tables without one, since their
    // switches could not be told apart by name.
    QStringList tables;
    if (document_)
        for (const KTDict& table : document_->tables().dicts())
            if (!table.string(kName).isEmpty())
                tables << table.string(kName);
    return tables;
}

// Rebuilds the outline only when it is empty or the list of tables differs from the one it was
// made for. Otherwise the rows stay, and with them what the user has opened, and just the check
// marks are read again.
void DVUsers::buildUserPrivaliges()
{
    const QStringList tables = documentTables();
    if (userPrivaliges_->topLevelItemCount() == 0 || tables != outlinedTables_) {
        fillingPrivaliges_ = true;
        // The open or closed state of the Tables row is read before clear() deletes the row. An
        // outline built for the first time starts open.
        const QTreeWidgetItem* oldTables = userPrivaliges_->topLevelItemCount() > 1 ? userPrivaliges_->topLevelItem(1) : nullptr;
        const bool expanded = !oldTables || oldTables->isExpanded();
        userPrivaliges_->clear();
        for (const Section& section : kSectionRows) {
            const QString name = QString::fromLatin1(section.name);
            auto* row = new QTreeWidgetItem(userPrivaliges_, {tr(section.name)});
            // The untranslated name travels with the row, because the caption is translated and
            // could not serve as the key of the switch.
            row->setData(0, Qt::UserRole, name);
            row->setIcon(0, KTImage::named(QString::fromLatin1(section.image)));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
            const QString kind = KTLoginRules::kindOfSection(name).toLower();
            if (!kind.isEmpty() && name != kTables)
                row->setToolTip(0, tr("The section shows and its objects can be made. A %1's own switches are set in "
                                      "the Inspector; a %1 without them follows this switch.")
                                       .arg(kind));
            if (name != kTables)
                continue;
            row->setToolTip(0, tr("The section shows and tables can be made. The tables below keep their own "
                                  "switches; a table made later follows this switch."));
            for (const QString& table : tables) {
                auto* child = new QTreeWidgetItem(row, {table});
                child->setData(0, Qt::UserRole, table);
                child->setIcon(0, KTImage::named(QStringLiteral("Tables small")));
                child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                // Columns 1 to 5 are the five rights, and column c belongs to rightColumns[c - 1].
                // Setting a state is also what makes the box appear. The true states follow in
                // showUserPrivaliges().
                for (int c = 1; c < 6; ++c)
                    child->setCheckState(c, Qt::Unchecked);
            }
            row->setExpanded(expanded);
        }
        // Remembered so that the next call can tell whether the rows still match the document's
        // tables.
        outlinedTables_ = tables;
        fillingPrivaliges_ = false;
    }
    showUserPrivaliges();
}

// Sets the check marks from the selected user's record without rebuilding rows. It changes what is
// shown, not what is stored.
void DVUsers::showUserPrivaliges()
{
    const KTDict user = userMode_ ? selectedRecord() : KTDict();
    const KTDict sections = user.dict(kSections);
    const KTDict permissions = user.dict(kPermissions);
    // An administrator may do everything: every switch shows on, and would change nothing.
    const bool admin = permissions.boolValue(QStringLiteral("Admin"));
    const bool tablesOn = sections.boolValue(kTables);
    // For an administrator the stored switches make no difference, so an empty dictionary is
    // passed and the real one is not walked.
    const TableSwitches own(admin ? KTDict() : permissions);
    fillingPrivaliges_ = true;
    for (int i = 0; i < userPrivaliges_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = userPrivaliges_->topLevelItem(i);
        const QString section = row->data(0, Qt::UserRole).toString();
        row->setCheckState(0, admin || sections.boolValue(section) ? Qt::Checked : Qt::Unchecked);
        for (int t = 0; t < row->childCount(); ++t) {
            QTreeWidgetItem* child = row->child(t);
            const QString table = child->data(0, Qt::UserRole).toString();
            for (int c = 1; c < 6; ++c) {
                const std::optional<bool> stored = own.value(KTLoginRules::permissionKey(rightColumns[c - 1], kTable, table));
                // A table's own switch wins over the section. With Tables on, a table without a
                // switch shows checked and one with a stored false shows unchecked; with Tables
                // off, a stored true still shows checked.
                const bool on = admin || stored.value_or(tablesOn);
                child->setCheckState(c, on ? Qt::Checked : Qt::Unchecked);
                child->setToolTip(c, admin || stored ? QString() : tr("As the Tables switch: no switch of its own yet"));
            }
        }
    }
    fillingPrivaliges_ = false;
    // Rights of an administrator cannot be switched one by one, so the outline is shown but
    // disabled; the same goes when no user is selected.
    userPrivaliges_->setEnabled(!user.isNull() && !admin);
}

// Turns a click into a stored switch. A section row counts in column 0 and a table row in columns
// 1 to 5, so a click on a table's column 3 passes rightColumns[2]. Other combinations store
// nothing and are taken back below.
void DVUsers::privalegeClicked(QTreeWidgetItem* item, int column)
{
    const bool on = item->checkState(column) == Qt::Checked;
    const QString name = item->data(0, Qt::UserRole).toString();
    bool stored = false;
    if (!item->parent() && column == 0)
        stored = userSectionSwitch(name, on);
    else if (item->parent() && column >= 1 && column < 6)
        stored = userTableSwitch(name, rightColumns[column - 1], on);
    // What the box shows is what is stored; a click that stored nothing is taken back, after
    // the view has finished with it.
    if (!stored)
        QMetaObject::invokeMethod(this, [this] { buildUserPrivaliges(); }, Qt::QueuedConnection);
}

// Stores a section's switch and answers whether it did; false tells privalegeClicked() to put the
// box back.
bool DVUsers::userSectionSwitch(const QString& section, bool on)
{
    if (!mayChange())
        return false;
    KTDict user = userMode_ ? selectedRecord() : KTDict();
    if (user.isNull())
        return false;
    bool known = false;
    // The name must be one of the rows above, so that no unknown key gets into the record.
    for (const Section& row : kSectionRows)
        known = known || section == QLatin1String(row.name);
    if (!known)
        return false;
    KTDict sections = dictInPlace(user, kSections);
    // Read before set() overwrites it. Only a change from off to on needs the step below;
    // switching on what was on already must leave the tables alone.
    const bool wasOn = sections.boolValue(section);
    sections.set(section, on);
    if (on && !wasOn && section == kTables) {
        // The section, not every table: each table stays as it stood, refused.
        KTDict permissions = dictInPlace(user, kPermissions);
        // Tables without a switch follow the section and would be opened by it. They get an
        // explicit false, while those with a switch keep it. If a table has only its Read switch
        // stored as true, Read stays on and its other rights are written as false.
        const TableSwitches own(permissions);
        for (const QString& table : documentTables())
            for (KTDocumentRights::Right right : rightColumns) {
                const QString key = KTLoginRules::permissionKey(right, kTable, table);
                if (!own.value(key))
                    permissions.set(key, false);
            }
    }
    changed();
    showUserPrivaliges();
    return true;
}

// Stores one right for one table and answers whether it did. As with sections, false makes the
// outline show the stored state again.
bool DVUsers::userTableSwitch(const QString& table, KTDocumentRights::Right right, bool on)
{
    if (!mayChange())
        return false;
    KTDict user = userMode_ ? selectedRecord() : KTDict();
    if (user.isNull())
        return false;
    // Only a table the document has (the outline may be older than a rename or a delete).
    const bool exists = documentTables().contains(table);
    const QString key = KTLoginRules::permissionKey(right, kTable, table);
    if (!exists || key.isEmpty())
        return false;
    KTDict permissions = dictInPlace(user, kPermissions);
    // One switch per table and right: the key of the same table as SQLite reads its name (ASCII
    // letters in another case) would leave the rules two answers. Keys of other tables stay,
    // however alike their names look.
    QStringList variants;
    // The keys are collected first and removed in a second loop, because removing entries while
    // walking the dictionary could invalidate the iterator.
    for (auto it = permissions.begin(); it != permissions.end(); ++it)
        if (it.key() != key && KTTableName::same(it.key(), key))
            variants << it.key();
    for (const QString& other : variants)
        permissions.remove(other);
    permissions.set(key, on);
    changed();
    showUserPrivaliges();
    return true;
}

// ---- editing --------------------------------------------------------------------------------

void DVUsers::changed()
{
    if (document_)
        document_->setChanged(true);
}

// Takes over the document's lists when they are no longer the same objects as the ones held here,
// and answers true if it did. Records and row numbers a caller had before are then out of date, so
// the caller must drop its edit.
bool DVUsers::followDocument()
{
    if (!document_)
        return false;
    const KTList users = document_->users();
    const KTList groups = document_->groups();
    // Sameness is that of the list objects, not of their contents. Edits made in this window
    // change records inside the lists and do not count as a replacement.
    if (users.isSame(users_) && groups.isSame(groups_))
        return false;
    users_ = users;
    groups_ = groups;
    // What was being typed belongs to records that are gone.
    passwordSheetCancel();
    emailNewPasswordWindow_->hide();
    if (groups_.isNull()) {
        // Read back without users and groups (saved before any were made): the window closes
        // with them; Users and Groups… makes the first ones again.
        window_->close();
        return true;
    }
    // Cleared under the flag, with the remembered tables forgotten, so the next build starts
    // afresh even if the tables have the same names as before.
    fillingPrivaliges_ = true;
    userPrivaliges_->clear();
    outlinedTables_.clear();
    fillingPrivaliges_ = false;
    // Entering the mode again clears the selection, so no row number of the old lists is applied
    // to the new ones.
    if (userMode_)
        usersButton();
    else
        groupsButton();
    return true;
}

// The gate for edits. If the lists were just replaced it answers false, even to an administrator:
// the edit was meant for a record that is gone, and the row is no longer selected. The right to
// administer is checked after that.
bool DVUsers::mayChange()
{
    if (followDocument())
        return false;
    if (KTDocumentRights::check(document_, KTDocumentRights::Right::Administer))
        return true;
    // The editors show what is stored again.
    if (!selectedRecord().isNull())
        tableViewSelectionDidChange();
    return false;
}

// Renames the selected user if no other user has the name. The answer says whether the name was
// stored.
bool DVUsers::userNameDynamic(const QString& name)
{
    if (!mayChange())
        return false;
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return false;
    // The user's own record is left out of the comparison, so changing "ann" to "Ann" is allowed
    // although both count as one name.
    if (DVUserNames::isTaken(users_, name, user)) {
        // Only the first of two users of one name could ever log in.
        KTEnvironment::beep();
        userNameNotice_->setText(tr("Another user is already named “%1”. Each user needs a name of their own.")
                                     .arg(userNameNotice_->fontMetrics().elidedText(name.trimmed(), Qt::ElideMiddle,
                                                                                    kLabelWidth / 2)));
        userNameNotice_->show();
        filling_ = true;
        // The refused text is replaced by the stored name, so the field does not show a name the
        // record lacks.
        userNameDynamic_->setText(user.string(kName));
        filling_ = false;
        return false;
    }
    user.set(kName, name);
    changed();
    // The refill updates the heading and hides a notice left by an earlier refusal; reloadList()
    // then shows the new name in the row.
    tableViewSelectionDidChange();
    reloadList();
    return true;
}

// Stores the text of the chosen entry as the group, "none" included. The list shows names and
// pictures but no groups, so it needs no reload.
void DVUsers::userGroupDynamic(const QString& group)
{
    if (!mayChange())
        return;
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    user.set(kGroup, group);
    setFittedText(userGroupStatic_, group, kLabelWidth);
    changed();
}

// Replaces the selected user's picture; a null image removes it, and the list shows the default
// again.
void DVUsers::userImageView(const QImage& image)
{
    if (!mayChange())
        return;
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    if (image.isNull()) {
        user.remove(QStringLiteral("Image"));
    } else {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // The picture is kept as encoded bytes, the form DVUserPicture decodes. One chosen in the
        // panel is at most 128 x 128, or 65,536 bytes at four bytes a pixel, far below the 4 MB
        // limit for decoding.
        image.save(&buffer, "TIFF");
        user.set(QStringLiteral("Image"), data);
    }
    changed();
    tableViewSelectionDidChange();
    reloadList();
}

void DVUsers::userAdminSwitch(bool admin)
{
    if (!mayChange())
        return;
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    // The document keeps at least one administrator, or nobody could manage it again.
    if (!admin) {
        // Looks for an administrator other than this user. Records are compared, not names.
        bool another = false;
        for (const KTDict& other : users_.dicts())
            if (!other.isSame(user) && other.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin")))
                another = true;
        // Taking the flag from the last administrator is refused: the box is ticked again and
        // nothing is stored. With two administrators the first can lose the flag, and the second
        // then cannot.
        if (!another && user.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin"))) {
            adminSwitch_->setChecked(true);
            return;
        }
    }
    KTDict permissions = user.dict(QStringLiteral("Permissions"));
    // A record without permissions gets the full empty set, put in place first so that the flag
    // set below lands in the record.
    if (permissions.isNull()) {
        permissions = DVUsersEmptyPermissions();
        user.set(QStringLiteral("Permissions"), QVariant(permissions));
    }
    permissions.set(QStringLiteral("Admin"), admin);
    changed();
    // The switch changes what the outline shows, since an administrator's rights all appear on and
    // locked, but not its rows.
    showUserPrivaliges();
}

// Opens the password sheet with empty fields for the selected user.
void DVUsers::userPasswordButton()
{
    if (!mayChange() || selectedRecord().isNull() || !userMode_)
        return;
    password1_->clear();
    password2_->clear();
    // Clearing fields that are empty already emits no textChanged, so the check would not run; the
    // button is disabled here explicitly.
    passwordOK_->setEnabled(false);
    passwordVerifySheet_->open();
}

// Stores the digest of the new password in the selected record. The password itself is not stored.
void DVUsers::passwordSheetOK()
{
    const QString entry = password1_->text();
    if (entry.isEmpty() || entry != password2_->text())
        return;  // the sheet stays
    // Asked again although the button asked before: while the sheet was open the records may have
    // been replaced or the right lost. The sheet then closes without storing.
    if (!mayChange()) {
        passwordSheetCancel();
        return;
    }
    KTDict user = selectedRecord();
    const QString digest = NSString_Cryptography::passwordDigest(entry);
    // The fields are emptied as soon as the digest is made, because the sheet is kept and would go
    // on holding the typed text while hidden.
    password1_->clear();
    password2_->clear();
    passwordVerifySheet_->hide();
    // An empty digest means none could be made. The former password then stays, since an empty
    // value would read as "no password set".
    if (user.isNull() || digest.isEmpty())
        return;
    user.set(QStringLiteral("Password"), digest);
    changed();
    // Refills the editors, so that the button's caption changes to "Change Password…".
    tableViewSelectionDidChange();
}

// Empties the fields and hides the sheet. It also serves when the records are replaced or a change
// is refused, and does no harm when the sheet is not open.
void DVUsers::passwordSheetCancel()
{
    password1_->clear();
    password2_->clear();
    passwordVerifySheet_->hide();
}

void DVUsers::showEmailPasswordDialog()
{
    if (!mayChange())
        return;
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    if (!user.contains(QStringLiteral("Email")))
        user.set(QStringLiteral("Email"), QString());
    const QString email = user.string(QStringLiteral("Email"));
    // The box is not stored by itself: it is ticked exactly when the record holds an address.
    emailNewPassword_->setChecked(!email.isEmpty());
    emailNewPasswordField_->setText(email);
    emailNewPasswordWindow_->open();
}

void DVUsers::hideEmailPasswordDialog(bool ok)
{
    // Cancel leaves the record null without asking for the right to change. On OK, mayChange()
    // runs before selectedRecord(), so a selection dropped with replaced lists is not used.
    KTDict user = ok && mayChange() ? selectedRecord() : KTDict();
    if (!user.isNull()) {
        // An unticked box stores an empty address whatever the field holds. An address equal to
        // the stored one is not written, so the document is not marked as changed.
        const QString email = emailNewPassword_->isChecked() ? emailNewPasswordField_->text().trimmed() : QString();
        if (user.string(QStringLiteral("Email")) != email) {
            user.set(QStringLiteral("Email"), email);
            changed();
        }
    }
    emailNewPasswordWindow_->hide();
}

// Renames the selected group together with the references to it.
void DVUsers::groupNameDynamic(const QString& name)
{
    if (!mayChange())
        return;
    KTDict group = selectedRecord();
    if (group.isNull() || userMode_)
        return;
    // The old name is read before it is overwritten, as it is what finds the members. Renaming
    // "Staff" to "Team" sets "Team" in the users whose group reads "Staff"; without this they
    // would belong to a group that no longer exists.
    const QString old = group.string(kName);
    for (KTDict user : users_.dicts())
        if (user.string(kGroup) == old)
            user.set(kGroup, name);
    group.set(kName, name);
    changed();
    // The member list is worked out by name, so it is refilled after both the users and the group
    // have the new one.
    tableViewSelectionDidChange();
    reloadList();
}
