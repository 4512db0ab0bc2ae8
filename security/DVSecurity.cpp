/*
 * Shows a two-page sheet on which an administrator picks the document's protection level and then
 * confirms it. The caption of a button doubles as the sheet's state: okButton() and cancelButton()
 * read it to tell the choice page from the confirmation page. Moving between the pages slides the
 * labels, disables both buttons for a quarter of a second, and then a1() or b1() gives them new
 * captions and lets them trade places. Nothing is written to the document until "Yes" is clicked.
 * The object is a child of its own window, so it goes when the window closes.
 */
#include "security/DVSecurity.h"

#include "platform/KTEnvironment.h"
#include "security/DVLogin.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// These texts are both the captions of the radio buttons and the values that levelForTitle() and
// confirmationText() compare, so they stay out of tr(): a translated caption would match none of
// them.
const QString kUnsecured = QStringLiteral("Unsecured");
const QString kLow = QStringLiteral("Low");
const QString kHigh = QStringLiteral("High");

// The window has a fixed size, so whatever stands at x = 480 or beyond is out of sight. The
// sliding pages rely on this: they wait at 482 and further right.
constexpr int kWidth = 480;
constexpr int kHeight = 250;

}  // namespace

// Answers an empty text for a title that is none of the three, so the confirmation page would then
// show no explanation.
QString DVSecurity::confirmationText(const QString& title)
{
    if (title == kHigh)
        return tr("This setting permits only one admin user. All other admins will become ordinary users, leaving "
                  "this account (or, when no one has logged in, the first admin) as the sole admin.\n\n"
                  "Are you sure you want to continue?");
    if (title == kUnsecured)
        return tr("This setting removes the login: the document will open without asking who you are, so anyone "
                  "who opens it can read and change all its data. It is NOT RECOMMENDED.\n\n"
                  "Are you sure you want to continue?");
    if (title == kLow)
        return tr("This setting permits multiple admin users, and the login is asked for when the document opens. "
                  "Every admin password opens everything, so each one is a way in.\n\n"
                  "Are you sure you want to continue?");
    return QString();
}

// The number is what setSecurityLevel() receives. 0 stands for no known title, which includes the
// empty text selectedTitle() gives when no button is checked.
int DVSecurity::levelForTitle(const QString& title)
{
    if (title == kUnsecured)
        return 1;
    if (title == kLow)
        return 2;
    if (title == kHigh)
        return 3;
    return 0;
}

// Walks the list once and takes the flag from administrators other than the one kept. With A and C
// as administrators and B without the flag, a null `keep` leaves A and demotes C; with `keep` = C,
// A is demoted instead.
void DVSecurity::keepSoleAdministrator(const KTList& users, const KTDict& keep)
{
    const auto isAdmin = [](const KTDict& user) { return user.dict(QStringLiteral("Permissions")).boolValue(QStringLiteral("Admin")); };
    KTDict sole = !keep.isNull() && isAdmin(keep) ? keep : KTDict();
    for (const KTDict& user : users.dicts()) {
        if (!isAdmin(user))
            continue;
        if (sole.isNull()) {
            sole = user;
            continue;
        }
        if (user.isSame(sole))
            continue;
        // The change goes through the handle that dict() answers and lands in the user's own
        // record. The dictionary is known to be there, because isAdmin() has just read a true flag
        // from it.
        user.dict(QStringLiteral("Permissions")).set(QStringLiteral("Admin"), false);
    }
}

// The pointer answered belongs to the sheet's window. It is good until the sheet ends, so a caller
// must not delete it or keep it for longer.
DVSecurity* DVSecurity::openForCurrent()
{
    KTDocumentServices* document = KTDocumentServices::current();
    if (!document || !document->loginIsAdmin() || !document->mainWindow()) {
        KTEnvironment::beep();
        return nullptr;
    }
    auto* sheet = new DVSecurity(document);
    sheet->open();
    return sheet;
}

DVSecurity::DVSecurity(KTDocumentServices* document)
    : document_(document)
    , mainWindow_(document ? document->mainWindow() : nullptr)
{
    secWindow_ = new QDialog(mainWindow_, Qt::Sheet);
    // Closing the window deletes it, and setParent() below makes this object its child. Together
    // they free the controller without an owner elsewhere.
    secWindow_->setAttribute(Qt::WA_DeleteOnClose);
    secWindow_->setWindowModality(Qt::WindowModal);
    secWindow_->setWindowTitle(tr("Security"));
    secWindow_->setFixedSize(kWidth, kHeight);
    setParent(secWindow_);

    mainTitle_ = new QLabel(tr("Choose how strictly this document is protected:"), secWindow_);
    mainTitle_->setGeometry(13, 14, kWidth - 26, 22);
    QFont bold = mainTitle_->font();
    bold.setBold(true);
    mainTitle_->setFont(bold);
    mainView_ = new QWidget(secWindow_);
    mainView_->setGeometry(18, 44, kWidth - 36, 140);
    auto* column = new QVBoxLayout(mainView_);
    radioButtons_ = new QButtonGroup(this);
    const struct {
        QString title;
        const char* hint;
    } levels[] = {{kUnsecured, "No login when the document opens."},
                  {kLow, "Several admins; the login is asked for."},
                  {kHigh, "One admin only; the login is asked for."}};
    for (const auto& level : levels) {
        auto* radio = new QRadioButton(level.title, mainView_);
        radio->setToolTip(tr(level.hint));
        column->addWidget(radio);
        auto* hint = new QLabel(tr(level.hint), mainView_);
        hint->setIndent(24);
        QFont small = hint->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        hint->setFont(small);
        column->addWidget(hint);
        radioButtons_->addButton(radio);
    }
    column->addStretch();
    // Low is the starting choice whatever level the document has now; the sheet does not read the
    // current level.
    select(kLow);

    confirmTitle_ = new QLabel(tr("Are you sure?"), secWindow_);
    confirmTitle_->setFont(bold);
    // The confirmation page is built at x = 482 and 486, just right of the visible 480, and hidden
    // as well until okButton() slides it in.
    confirmTitle_->setGeometry(482, 14, kWidth - 26, 22);
    confirmView_ = new QLabel(secWindow_);
    confirmView_->setWordWrap(true);
    confirmView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    confirmView_->setGeometry(486, 44, kWidth - 36, 140);
    confirmTitle_->hide();
    confirmView_->hide();

    cancelButton_ = new QPushButton(tr("Cancel"), secWindow_);
    cancelButton_->setGeometry(kWidth - 196, kHeight - 46, 88, 30);
    okButton_ = new QPushButton(tr("OK"), secWindow_);
    okButton_->setGeometry(kWidth - 102, kHeight - 46, 88, 30);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, [this] { okButton(okButton_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelButton(cancelButton_); });
    // Escape ends the dialog without passing through either button. No level is stored that way,
    // even from the confirmation page.
    connect(secWindow_, &QDialog::rejected, this, [this] {
        if (secWindow_)
            secWindow_->close();
    });
}

void DVSecurity::open()
{
    if (secWindow_)
        secWindow_->open();
}

QString DVSecurity::selectedTitle() const
{
    QAbstractButton* checked = radioButtons_->checkedButton();
    return checked ? checked->text() : QString();
}

void DVSecurity::select(const QString& title)
{
    // The button group is exclusive, so checking one button unchecks the former one. A title that
    // no button carries leaves the choice as it was.
    for (QAbstractButton* button : radioButtons_->buttons())
        if (button->text() == title)
            button->setChecked(true);
}

void DVSecurity::okButton(QObject*)
{
    // The caption decides the step: "OK" turns to the confirmation page, any other caption means
    // "Yes" and stores the level. The same tr() text must be used here and in b1(), or the sheet
    // would store without asking.
    if (okButton_->text() == tr("OK")) {
        confirmView_->setText(confirmationText(selectedTitle()));
        confirmTitle_->show();
        confirmView_->show();
        RNBlockAnimator::startBlock();
        RNViewAnimation::blockAnimator(confirmTitle_)->setX(13);
        RNViewAnimation::blockAnimator(confirmView_)->setX(17);
        RNViewAnimation::blockAnimator(mainTitle_)->setX(482);
        RNViewAnimation::blockAnimator(mainView_)->setX(487);
        RNBlockAnimator::endBlock();
        // Both buttons stay off until swapButtons() turns them on. A second click during the move
        // would otherwise still find the caption "OK" and start the step again.
        okButton_->setEnabled(false);
        cancelButton_->setEnabled(false);
        RNAnimationClock::schedule(0.25, this, [this] { a1(); });
        return;
    }
    // "Yes": the level of the chosen title.
    const int level = levelForTitle(selectedTitle());
    if (KTDocumentServices* document = document_) {
        // Only High touches the user records. The logged-in administrator is handed over as the
        // one to keep.
        if (level == 3) {
            const std::shared_ptr<DVLogin> login = document->getLoginWithAuth(secWindow_);
            if (login && login->isAdmin())
                keepSoleAdministrator(document->users(), login->user());
        }
        // A refused level is told by the beep alone; the sheet closes either way.
        if (!document->setSecurityLevel(level))
            KTEnvironment::beep();
    }
    endSheet();
}

void DVSecurity::cancelButton(QObject*)
{
    // The same test as in okButton(): "Cancel" ends the sheet, any other caption means "No" and
    // returns to the choice, which keeps the button that was checked.
    if (cancelButton_->text() == tr("Cancel")) {
        endSheet();
        return;
    }
    // "No": back to the choice.
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(confirmTitle_)->setX(493);
    RNViewAnimation::blockAnimator(confirmView_)->setX(497);
    // 13 and 18 are the places the constructor gave the choice page, so the page returns to where
    // it began.
    RNViewAnimation::blockAnimator(mainTitle_)->setX(13);
    RNViewAnimation::blockAnimator(mainView_)->setX(18);
    RNBlockAnimator::endBlock();
    okButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    RNAnimationClock::schedule(0.25, this, [this] { b1(); });
}

// The buttons change their titles and swap places once the pages have moved.
void DVSecurity::a1() { swapButtons(tr("Yes"), tr("No")); }

void DVSecurity::swapButtons(const QString& okTitle, const QString& cancelTitle)
{
    // Both places are read before either button moves. On the first swap OK goes from 378 to 284
    // and Cancel from 284 to 378; the second swap brings them back. That holds because the buttons
    // are disabled until the earlier move is over.
    const int okX = okButton_->x(), cancelX = cancelButton_->x();
    okButton_->setText(okTitle);
    cancelButton_->setText(cancelTitle);
    RNBlockAnimator::startBlock();
    RNViewAnimation::blockAnimator(okButton_)->setX(cancelX);
    RNViewAnimation::blockAnimator(cancelButton_)->setX(okX);
    RNBlockAnimator::endBlock();
    okButton_->setEnabled(true);
    cancelButton_->setEnabled(true);
}

void DVSecurity::b1()
{
    // The captions must be "OK" and "Cancel" again, since they tell the two click handlers which
    // page is showing.
    swapButtons(tr("OK"), tr("Cancel"));
    confirmTitle_->hide();
    confirmView_->hide();
}

// Closing also disposes of this object through its window, so callers do nothing more after it.
void DVSecurity::endSheet()
{
    if (secWindow_)
        secWindow_->close();
}
