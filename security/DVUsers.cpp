#include "security/DVUsers.h"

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
#include <QFileDialog>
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
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kName = QStringLiteral("Name");
const QString kGroup = QStringLiteral("Group");
const QString kNone = QStringLiteral("none");

// The picture at twice the points it is shown at, for screens of high density.
QImage imageOf(const KTDict& user, int points) { return DVUserPicture::ofUser(user, points * 2); }

}  // namespace

DVUsers::DVUsers(KTDocumentServices* document, const KTList& groups, const KTList& users)
    : QObject(document ? document->documentBase() : nullptr)
    , document_(document)
    , groups_(groups)
    , users_(users)
{
    window_ = new QWidget(document ? document->mainWindow() : nullptr, Qt::Window);
    window_->setObjectName(QStringLiteral("UsersAndGroupsWindow"));
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* outer = new QHBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The list with its buttons above it.
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 6, 6);
    auto* bar = new QHBoxLayout;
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
        if (userMode_ && document_ && row >= 0 && row < users_.count())
            document_->switchToUsersGroups(users_.dictAt(row).string(kName), true);
    });
    connect(sourceList_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!filling_)
            tableViewSelectionDidChange();
    });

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
    const QSize content = window_->sizeHint().expandedTo(window_->minimumSizeHint());
    const QSize size(qMax(kInitialWidth, content.width()), qMax(kInitialHeight, content.height()));
    const QMargins titleBar(0, KTEnvironment::titleBarAllowance, 0, 0);
    QWidget* over = document_ ? document_->mainWindow() : nullptr;
    const QRect area = over && over->isVisible() ? over->frameGeometry() : KTEnvironment::screenRect();
    QRect frame(QPoint(), size.grownBy(titleBar));
    frame.moveCenter(area.center());
    frame = KTEnvironment::fittedFrame(frame, KTEnvironment::screenRect(), window_->minimumSize().grownBy(titleBar));
    window_->resize(frame.size().shrunkBy(titleBar));
    window_->move(frame.topLeft());
}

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
    auto* picture = new QPushButton(tr("Choose Picture…"));
    userPasswordButton_ = new QPushButton(tr("Set Password…"));
    userEmailButton_ = new QPushButton(tr("Password Reset Address…"));
    adminSwitch_ = new QCheckBox(tr("Administrator (manages users, groups and rights)"));
    userNameNotice_ = new QLabel;
    userNameNotice_->setObjectName(QStringLiteral("userNameNotice"));
    userNameNotice_->setWordWrap(true);
    userNameNotice_->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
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
    layout->addStretch();

    connect(userNameDynamic_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_ && selectedRecord().string(kName) != userNameDynamic_->text())
            userNameDynamic(userNameDynamic_->text());
    });
    connect(userGroupDynamic_, &QComboBox::activated, this, [this](int) { userGroupDynamic(userGroupDynamic_->currentText()); });
    connect(picture, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(window_, tr("Choose a Picture"), QString(),
                                                          tr("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif)"));
        if (path.isEmpty())
            return;
        QImage image;
        if (image.load(path))
            userImageView(image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    connect(userPasswordButton_, &QPushButton::clicked, this, [this] { userPasswordButton(); });
    connect(userEmailButton_, &QPushButton::clicked, this, [this] { showEmailPasswordDialog(); });
    connect(adminSwitch_, &QCheckBox::clicked, this, [this](bool on) { userAdminSwitch(on); });
}

void DVUsers::buildGroupView()
{
    groupView_ = new QWidget;
    auto* layout = new QVBoxLayout(groupView_);
    groupNameStatic_ = new QLabel;
    QFont big = groupNameStatic_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    groupNameStatic_->setFont(big);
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
    connect(groupNameDynamic_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_ && selectedRecord().string(kName) != groupNameDynamic_->text())
            groupNameDynamic(groupNameDynamic_->text());
    });
}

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
    userGroupDynamic_->addItem(kNone);
    for (const KTDict& group : groups_.dicts())
        userGroupDynamic_->addItem(group.string(kName));
    filling_ = false;
}

void DVUsers::usersButton()
{
    window_->setWindowTitle(tr("Users"));
    usersButton_->setChecked(true);
    groupsButton_->setChecked(false);
    userMode_ = true;
    fillGroupPopUp();
    selectRow(-1);
    mainView_->setCurrentWidget(userView_);
    reloadList();
}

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

void DVUsers::reloadList()
{
    filling_ = true;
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

void DVUsers::addButton()
{
    if (userMode_) {
        users_.append(QVariant(KTDict{{kName, DVUserNames::unique(users_, tr("New User"))},
                                      {kGroup, kNone},
                                      {QStringLiteral("Password"), QString()},
                                      {QStringLiteral("Permissions"), QVariant(DVUsersEmptyPermissions())}}));
    } else {
        groups_.append(QVariant(KTDict{{kName, QStringLiteral("New Group")}}));
    }
    changed();
    reloadList();
    selectRow(sourceList_->rowCount() - 1);
}

void DVUsers::selectRow(int row)
{
    if (row < 0)
        sourceList_->clearSelection();
    else
        sourceList_->selectRow(row);
    sourceList_->setCurrentCell(row, row < 0 ? -1 : 1, QItemSelectionModel::NoUpdate);
    tableViewSelectionDidChange();
}

KTDict DVUsers::selectedRecord() const
{
    const QList<QTableWidgetSelectionRange> ranges = sourceList_->selectedRanges();
    if (ranges.isEmpty())
        return KTDict();
    return (userMode_ ? users_ : groups_).dictAt(ranges.first().topRow());
}

void DVUsers::tableViewSelectionDidChange()
{
    userNameNotice_->hide();
    const KTDict record = selectedRecord();
    if (record.isNull()) {
        if (window_->width() > collapsedWidth_)
            oldWidth_ = window_->width();
        mainView_->hide();
        window_->layout()->activate();
        window_->setMaximumWidth(collapsedWidth_);
        window_->resize(collapsedWidth_, window_->height());
        return;
    }
    filling_ = true;
    if (userMode_) {
        userNameStatic_->setText(record.string(kName));
        userNameDynamic_->setText(record.string(kName));
        userGroupStatic_->setText(record.string(kGroup));
        const int index = userGroupDynamic_->findText(record.string(kGroup));
        userGroupDynamic_->setCurrentIndex(index);
        const QImage picture = imageOf(record, 64);
        userImage_->setPixmap(picture.isNull() ? QPixmap()
                                               : QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio)));
        adminSwitch_->setChecked(record.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin")));
        userPasswordButton_->setText(record.string(QStringLiteral("Password")).isEmpty() ? tr("Set Password…")
                                                                                         : tr("Change Password…"));
    } else {
        groupMembers_->clear();
        const QString name = record.string(kName);
        for (const KTDict& user : users_.dicts())
            if (user.string(kGroup) == name)
                groupMembers_->addItem(user.string(kName));
        groupNameStatic_->setText(name);
        groupNameDynamic_->setText(name);
    }
    filling_ = false;
    mainView_->show();
    window_->setMaximumWidth(QWIDGETSIZE_MAX);
    window_->layout()->activate();
    window_->resize(oldWidth_, window_->height());
    // Grown to the right, its frame stays on the screen.
    KTEnvironment::fitWindowOnScreen(window_);
}

// ---- editing --------------------------------------------------------------------------------

void DVUsers::changed()
{
    if (document_)
        document_->setChanged(true);
}

bool DVUsers::userNameDynamic(const QString& name)
{
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return false;
    if (DVUserNames::isTaken(users_, name, user)) {
        // Only the first of two users of one name could ever log in.
        KTEnvironment::beep();
        userNameNotice_->setText(tr("Another user is already named “%1”. Each user needs a name of their own.")
                                     .arg(name.trimmed()));
        userNameNotice_->show();
        filling_ = true;
        userNameDynamic_->setText(user.string(kName));
        filling_ = false;
        return false;
    }
    user.set(kName, name);
    changed();
    tableViewSelectionDidChange();
    reloadList();
    return true;
}

void DVUsers::userGroupDynamic(const QString& group)
{
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    user.set(kGroup, group);
    userGroupStatic_->setText(group);
    changed();
}

void DVUsers::userImageView(const QImage& image)
{
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    if (image.isNull()) {
        user.remove(QStringLiteral("Image"));
    } else {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "TIFF");
        user.set(QStringLiteral("Image"), data);
    }
    changed();
    tableViewSelectionDidChange();
    reloadList();
}

void DVUsers::userAdminSwitch(bool admin)
{
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    // The document keeps at least one administrator, or nobody could manage it again.
    if (!admin) {
        bool another = false;
        for (const KTDict& other : users_.dicts())
            if (!other.isSame(user) && other.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin")))
                another = true;
        if (!another && user.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin"))) {
            adminSwitch_->setChecked(true);
            return;
        }
    }
    KTDict permissions = user.dict(QStringLiteral("Permissions"));
    if (permissions.isNull()) {
        permissions = DVUsersEmptyPermissions();
        user.set(QStringLiteral("Permissions"), QVariant(permissions));
    }
    permissions.set(QStringLiteral("Admin"), admin);
    changed();
}

void DVUsers::userPasswordButton()
{
    if (selectedRecord().isNull() || !userMode_)
        return;
    password1_->clear();
    password2_->clear();
    passwordOK_->setEnabled(false);
    passwordVerifySheet_->open();
}

void DVUsers::passwordSheetOK()
{
    const QString entry = password1_->text();
    if (entry.isEmpty() || entry != password2_->text())
        return;  // the sheet stays
    KTDict user = selectedRecord();
    const QString digest = NSString_Cryptography::passwordDigest(entry);
    password1_->clear();
    password2_->clear();
    passwordVerifySheet_->hide();
    if (user.isNull() || digest.isEmpty())
        return;
    user.set(QStringLiteral("Password"), digest);
    changed();
    tableViewSelectionDidChange();
}

void DVUsers::passwordSheetCancel()
{
    password1_->clear();
    password2_->clear();
    passwordVerifySheet_->hide();
}

void DVUsers::showEmailPasswordDialog()
{
    KTDict user = selectedRecord();
    if (user.isNull() || !userMode_)
        return;
    if (!user.contains(QStringLiteral("Email")))
        user.set(QStringLiteral("Email"), QString());
    const QString email = user.string(QStringLiteral("Email"));
    emailNewPassword_->setChecked(!email.isEmpty());
    emailNewPasswordField_->setText(email);
    emailNewPasswordWindow_->open();
}

void DVUsers::hideEmailPasswordDialog(bool ok)
{
    KTDict user = selectedRecord();
    if (ok && !user.isNull()) {
        const QString email = emailNewPassword_->isChecked() ? emailNewPasswordField_->text().trimmed() : QString();
        if (user.string(QStringLiteral("Email")) != email) {
            user.set(QStringLiteral("Email"), email);
            changed();
        }
    }
    emailNewPasswordWindow_->hide();
}

void DVUsers::groupNameDynamic(const QString& name)
{
    KTDict group = selectedRecord();
    if (group.isNull() || userMode_)
        return;
    const QString old = group.string(kName);
    for (KTDict user : users_.dicts())
        if (user.string(kGroup) == old)
            user.set(kGroup, name);
    group.set(kName, name);
    changed();
    tableViewSelectionDidChange();
    reloadList();
}
