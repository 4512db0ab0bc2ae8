/*
 * Runs a bug report window with three pages, a form, a progress page and a result, and posts the
 * form as a ticket. send() checks the input, gathers the fields and posts them; showReply or
 * showMessage fills the result page, from which goBack leads on. Page changes go through
 * switchToView, which keeps currentView_ and the page area's own pointer in step. Apart from this,
 * the constructor sets a flag that applicationWillTerminate clears, and traces left by a run that
 * ended badly make the window open by itself at the next start.
 */
#include "services/CorbeckBugReporter.h"

#include "core/util/DVWindowHelpers.h"
#include "core/util/KTID.h"
#include "platform/KTBoundedPlainTextEdit.h"
#include "platform/KTSettings.h"
#include "services/CorbeckRunMarks.h"
#include "services/DVCrashLogFinder.h"
#include "services/DVServiceRequest.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QFileInfo>
#include <QVBoxLayout>

namespace {
const QString kFlag = QStringLiteral("ShutdownBad");
// These are the item data of the reply box, by which the entries are told apart: 0 is an address
// to send as shown, 1 the entry that sends none, and -2 the one that opens the login sheet.
constexpr int kOtherEmailTag = -2;
constexpr int kAddressTag = 0;
constexpr int kLayoutTag = 1;

// Keeps the shown page filling the page area.
class PageArea : public QWidget {
public:
    using QWidget::QWidget;
    // Set by switchToView, not owned; null until the first page is shown, when a resize has
    // nothing to fit.
    QWidget* current = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (current)
            current->setGeometry(rect());
    }
};
}  // namespace

CorbeckBugReporter::CorbeckBugReporter(QObject* parent) : QObject(parent)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("CorbeckReporterWindow"));
    window->setWindowTitle(QStringLiteral("Report a Bug"));
    window_ = window;
    auto* layout = new QVBoxLayout(window);
    auto* header = new QLabel(QStringLiteral("Tell us about a problem with %1.").arg(QStringLiteral("Kelto")), window);
    header->setObjectName(QStringLiteral("headerSubText"));
    layout->addWidget(header);
    mainView_ = new PageArea(window);
    mainView_->setMinimumSize(460, 300);
    layout->addWidget(mainView_, 1);

    // Page 1: the form.
    composeView_ = new QWidget(mainView_);
    auto* form = new QFormLayout(composeView_);
    bugType_ = new QComboBox(composeView_);
    bugType_->addItems({QStringLiteral("Bug"), QStringLiteral("Crash"), QStringLiteral("Feature Request")});
    form->addRow(QStringLiteral("Kind:"), bugType_);
    bugSubject_ = new QLineEdit(composeView_);
    bugSubject_->setObjectName(QStringLiteral("bugSubject"));
    form->addRow(QStringLiteral("Subject:"), bugSubject_);
    bugText_ = new KTBoundedPlainTextEdit(composeView_);
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    bugText_->setFont(font);
    form->addRow(QStringLiteral("Report:"), bugText_);
    replyToEmail_ = new QComboBox(composeView_);
    replyToEmail_->setObjectName(QStringLiteral("replyToEmail"));
    replyToEmail_->addItem(QStringLiteral("Don't Reply"), kLayoutTag);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(replyToEmail_, 1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), composeView_);
    ok_ = new QPushButton(QStringLiteral("Send"), composeView_);
    ok_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    form->addRow(QStringLiteral("Reply to:"), buttons);

    // Page 2: sending. Page 3: the result.
    progressView_ = new QWidget(mainView_);
    auto* progress = new QVBoxLayout(progressView_);
    progress->addStretch(1);
    progress->addWidget(new QLabel(QStringLiteral("Sending your report…"), progressView_), 0, Qt::AlignCenter);
    spinner_ = new QProgressBar(progressView_);
    // An empty range makes the bar show activity without a percentage, as the progress of the post
    // is not known here.
    spinner_->setRange(0, 0);
    progress->addWidget(spinner_);
    progress->addStretch(1);
    errorView_ = new QWidget(mainView_);
    auto* result = new QVBoxLayout(errorView_);
    errorText_ = new QLabel(errorView_);
    errorText_->setObjectName(QStringLiteral("errorText"));
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    result->addWidget(errorText_, 1);
    goBack_ = new QPushButton(QStringLiteral("Back"), errorView_);
    result->addWidget(goBack_, 0, Qt::AlignRight);
    // The pages lie on top of each other in the page area without a layout, so they stay hidden
    // until switchToView shows one.
    for (QWidget* page : {composeView_, progressView_, errorView_})
        page->hide();

    // The sheet for another address.
    customLoginWindow_ = new QDialog(window);
    customLoginWindow_->setWindowModality(Qt::WindowModal);
    auto* login = new QFormLayout(customLoginWindow_);
    customLoginEmail_ = new QLineEdit(customLoginWindow_);
    customLoginPassword_ = new QLineEdit(customLoginWindow_);
    customLoginPassword_->setEchoMode(QLineEdit::Password);
    login->addRow(QStringLiteral("E-mail:"), customLoginEmail_);
    login->addRow(QStringLiteral("Password:"), customLoginPassword_);
    auto* loginButtons = new QHBoxLayout;
    auto* loginCancel = new QPushButton(QStringLiteral("Cancel"), customLoginWindow_);
    auto* loginOK = new QPushButton(QStringLiteral("OK"), customLoginWindow_);
    loginButtons->addStretch(1);
    loginButtons->addWidget(loginCancel);
    loginButtons->addWidget(loginOK);
    login->addRow(loginButtons);
    connect(loginOK, &QPushButton::clicked, this, &CorbeckBugReporter::customLoginOK);
    connect(loginCancel, &QPushButton::clicked, this, &CorbeckBugReporter::customLoginCancel);

    connect(ok_, &QPushButton::clicked, this, &CorbeckBugReporter::send);
    connect(cancel_, &QPushButton::clicked, this, &CorbeckBugReporter::cancel);
    connect(goBack_, &QPushButton::clicked, this, &CorbeckBugReporter::goBack);
    // activated fires only on a choice by the user, so setting the index in code further down does
    // not open the login sheet.
    connect(replyToEmail_, &QComboBox::activated, this, &CorbeckBugReporter::replyToEmailChosen);

    window->resize(520, 400);
    // Direction 0 shows the form without sliding. The area may not have its final size yet;
    // PageArea fits the page again when the layout resizes it.
    switchToView(composeView_, 0);
    DVCenterWindow(window, false);

    const QStringList addresses = emailAddressesOfUser();
    if (!addresses.isEmpty()) {
        replyToEmail_->insertSeparator(replyToEmail_->count());
        for (const QString& address : addresses)
            replyToEmail_->addItem(address, kAddressTag);
        // Index 0 is the entry without a reply and 1 the separator, so 2 is the first address.
        // With no address known, the box stays on index 0.
        replyToEmail_->setCurrentIndex(2);
    }
    replyToEmail_->insertSeparator(replyToEmail_->count());
    replyToEmail_->addItem(QStringLiteral("Other Email…"), kOtherEmailTag);

    // The flag is YES while a copy runs. Read alone it cannot tell a copy that ended badly from
    // one still running: the marks of the running copies tell them apart. (Without a mark of
    // any copy, as after a run of an older version, the flag alone tells.)
    KTSettings& settings = KTSettings::standard();
    // The marks lie in a folder beside the settings file, so copies that share their settings also
    // see each other's marks.
    marks_ = std::make_unique<CorbeckRunMarks>(QFileInfo(settings.fileName()).absolutePath() + QStringLiteral("/Running"));
    // Has to be worked out before the flag is set below, or this run would read its own value. A
    // set flag with another copy running counts as normal; a set flag with no other copy running
    // counts as a bad end; a mark of a bad end counts whatever the flag says.
    const bool endedBadly = marks_->foundEndedBadly() || (settings.boolValue(kFlag) && !marks_->foundOthersRunning());
    settings.setValue(kFlag, true);
    // Written out at once, so that the flag is already stored if this run ends without reaching
    // applicationWillTerminate.
    settings.sync();
    // The delay lets the program go on starting first. With this object as context, the call is
    // dropped if the reporter is destroyed within that second.
    if (endedBadly)
        QTimer::singleShot(1000, this, &CorbeckBugReporter::show);
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &CorbeckBugReporter::applicationWillTerminate);
}

// The window was made without a parent, so it has to be deleted here; its pages and the login
// sheet are its children and go with it.
CorbeckBugReporter::~CorbeckBugReporter() { delete window_; }

QString CorbeckBugReporter::ticketAddress()
{
    KTSettings& settings = KTSettings::standard();
    // A stored value wins even when it is empty. An empty address or project name then makes the
    // whole result empty, which send() reports as not configured.
    QString url = settings.hasStoredValue(QStringLiteral("CorbeckInstallationURL"))
                      ? settings.string(QStringLiteral("CorbeckInstallationURL"))
                      : DVWebsiteURL() + QStringLiteral("/tickets/");
    const QString project = settings.hasStoredValue(QStringLiteral("CorbeckProjectName"))
                                ? settings.string(QStringLiteral("CorbeckProjectName"))
                                : QStringLiteral("Kelto");
    if (url.isEmpty() || project.isEmpty())
        return QString();
    if (!url.endsWith(u'/'))
        url += u'/';
    // A base ending in "tickets" gains a slash and becomes "tickets/Kelto/api/tickets/create". The
    // base is joined outside arg(), so a percent sequence in it is not taken for a place marker.
    return url + QStringLiteral("%1/api/tickets/create").arg(project);
}

QStringList CorbeckBugReporter::emailAddressesOfUser()
{
    const QString address = KTID::email();
    // The local placeholder address counts as no address, so it is never offered for replies.
    if (address.isEmpty() || address == QLatin1String("nobody@localhost"))
        return {};
    return {address};
}

void CorbeckBugReporter::show() { setShown(true); }
void CorbeckBugReporter::hide() { setShown(false); }
void CorbeckBugReporter::toggleShown() { setShown(!isShown()); }
bool CorbeckBugReporter::isShown() const { return window_ && window_->isVisible(); }

void CorbeckBugReporter::setShown(bool shown)
{
    // The window can be gone before the reporter, in which case showing and hiding do nothing.
    if (!window_)
        return;
    if (shown) {
        window_->show();
        // Showing alone does not bring forward a window that is already visible behind others.
        window_->raise();
        window_->activateWindow();
    } else {
        window_->hide();
    }
}

void CorbeckBugReporter::cancel() { hide(); }

KTDict CorbeckBugReporter::buildDictionaryFromFields() const
{
    KTDict items = KTDict::make();
    items.set(QStringLiteral("name"), bugSubject_->text());
    items.set(QStringLiteral("type"), bugType_->currentText());
    items.set(QStringLiteral("appname"), QStringLiteral("Kelto"));
    // The entry's tag decides what is sent: the entry without a reply adds no address, and the one
    // for another address adds nothing either while its field is empty.
    const int tag = replyToEmail_->currentData().toInt();
    if (tag == kAddressTag) {
        items.set(QStringLiteral("email"), replyToEmail_->currentText());
    } else if (tag == kOtherEmailTag && !customLoginEmail_->text().isEmpty()) {
        items.set(QStringLiteral("email"), customLoginEmail_->text());
        // A password never travels unencrypted.
        if (!customLoginPassword_->text().isEmpty() && DVServiceRequest::isEncrypted(QUrl(ticketAddress())))
            items.set(QStringLiteral("password"), customLoginPassword_->text());
    }
    const QString country = QLocale().name().section(u'_', 0, 0);
    if (!country.isEmpty() && country != QLatin1String("C"))
        items.set(QStringLiteral("country"), country);
    items.set(QStringLiteral("body"), bugText_->toPlainText());
    return items;
}

void CorbeckBugReporter::send()
{
    // Disabled before the checks so that a second click cannot send the report twice. Each way out
    // of this method ends on the result page or waits for the reply, and goBack enables both
    // buttons again when it returns to the form.
    ok_->setEnabled(false);
    cancel_->setEnabled(false);
    const QString address = ticketAddress();
    if (address.isEmpty()) {
        showMessage(QStringLiteral("URL or project name is not configured."));
        return;
    }
    if (bugSubject_->text().isEmpty()) {
        showMessage(QStringLiteral("Please enter a brief subject for the report."));
        return;
    }
    switchToView(progressView_, -1);
    KTDict items = buildDictionaryFromFields();
    // The newest crash log is attached whatever kind of report was chosen; an empty text leaves
    // the entry out.
    const QString crash = DVCrashLogFinder::newestCrashLogText(QCoreApplication::applicationName(),
                                                               DVCrashLogFinder::defaultFolder());
    if (!crash.isEmpty())
        items.set(QStringLiteral("crashreport"), crash);
    DVServiceRequest::post(address, KTDict::make(), items, this, [this](const QString& reply) { showReply(reply); });
}

void CorbeckBugReporter::showReply(const QString& reply)
{
    // A reply has exactly two parts, a code and a text. "0;Thank you" shows the text and turns the
    // button into Close; "3;Unknown project" shows the text and keeps Back. A text with a
    // semicolon of its own makes three parts and is handled as an unknown error.
    const QStringList parts = reply.split(u';');
    if (!reply.isEmpty() && parts.size() == 2) {
        if (parts.first() == QLatin1String("0")) {
            closeInsteadOfGoBack_ = true;
            goBack_->setText(QStringLiteral("Close"));
        }
        errorText_->setText(parts.last());
        switchToView(errorView_, -1);
        emit resultShown();
        return;
    }
    showMessage(reply.isEmpty() ? QStringLiteral("Could not communicate with the server. Please try again later.")
                                : QStringLiteral("The server responded with an unknown error. Please try again later."));
}

void CorbeckBugReporter::showMessage(const QString& message)
{
    errorText_->setText(message);
    switchToView(errorView_, -1);
    // Emitted for local failures as well as for replies, so a listener hears of each result page
    // shown.
    emit resultShown();
}

void CorbeckBugReporter::goBack()
{
    if (closeInsteadOfGoBack_) {
        hide();
        return;
    }
    // Direction 1 is the reverse of the -1 used on the way forward, so the form comes back in from
    // the left.
    switchToView(composeView_, 1);
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
}

void CorbeckBugReporter::replyToEmailChosen()
{
    // open() returns at once. The sheet's buttons are handled by their own slots, and the rest of
    // the program keeps running meanwhile.
    if (replyToEmail_->currentData().toInt() == kOtherEmailTag)
        customLoginWindow_->open();
}

// Nothing is copied out of the sheet: the fields keep their text, and buildDictionaryFromFields
// reads them there when the report is sent.
void CorbeckBugReporter::customLoginOK() { customLoginWindow_->hide(); }
void CorbeckBugReporter::customLoginCancel() { customLoginWindow_->hide(); }

// Makes page the current one. A negative direction moves both pages to the left, a positive one to
// the right, and 0 swaps them at once. With an area 460 wide and direction -1, the old page slides
// from 0 to -460 while the new one slides from 460 to 0.
void CorbeckBugReporter::switchToView(QWidget* page, int direction)
{
    // The cast holds because the constructor makes mainView_ a PageArea.
    auto* area = static_cast<PageArea*>(mainView_);
    const int width = mainView_->width();
    if (QWidget* old = currentView_; old && old != page) {
        if (direction == 0) {
            old->hide();
        } else {
            auto* out = new QPropertyAnimation(old, "pos", old);
            out->setDuration(300);
            out->setEndValue(QPoint(direction < 0 ? -width : width, 0));
            connect(out, &QPropertyAnimation::finished, old, [this, old] {
                // The page may have been called back while it was still sliding out; it is then
                // current again and must stay visible.
                if (old != currentView_)
                    old->hide();
            });
            out->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    currentView_ = page;
    area->current = page;
    // Sets the size as well as the place; the slide below changes only the place.
    page->setGeometry(mainView_->rect());
    page->show();
    page->raise();
    if (direction == 0)
        return;
    // Has to come before the animation starts: with no start value given, it begins from wherever
    // the page stands.
    page->move(direction < 0 ? width : -width, 0);
    auto* in = new QPropertyAnimation(page, "pos", page);
    in->setDuration(300);
    in->setEndValue(QPoint(0, 0));
    in->start(QAbstractAnimation::DeleteWhenStopped);
}

void CorbeckBugReporter::applicationWillTerminate()
{
    // The flag stays YES while marks of other copies remain: running, or ended badly.
    if (marks_ && marks_->removeOwn())
        return;
    // Reached when no other mark remains, or when there are no marks at all. Clearing and storing
    // the flag here keeps the next start from taking this run for one that ended badly.
    KTSettings::standard().setValue(kFlag, false);
    KTSettings::standard().sync();
}
