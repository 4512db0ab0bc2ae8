/*
 * Asks the update server for a property list about the latest version and shows the outcome in a
 * small window. The constructor builds the window in its checking state and sends the request; the
 * reply ends in checkingFinished() or checkFailed(), and both emit checked(). A quiet check goes
 * through the same steps with the window hidden, and shows it only when the server names a version
 * other than the running one. Text from the server passes through boundedFields() before a label
 * shows it.
 */
#include "services/DVSoftwareUpdate.h"

#include "core/util/DVWindowHelpers.h"
#include "platform/KTPropertyList.h"
#include "platform/KTSettings.h"
#include "services/DVServiceRequest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 482;
constexpr int kCheckingHeight = 165;
constexpr int kResultHeight = 210;

// The description is outside input: it is read within these bounds, and every field is cut to
// one short line before a label shows it.
constexpr qsizetype kMaxAnswerBytes = 64 * 1024;
constexpr qsizetype kMaxTitle = 200;
constexpr qsizetype kMaxVersion = 40;
constexpr qsizetype kMaxSize = 40;
constexpr qsizetype kMaxPage = 2048;

// The first line of the text, without control characters, at most max characters ("…" ends
// a cut one).
QString shortLine(const QString& text, qsizetype max)
{
    QString line;
    line.reserve(qMin(text.size(), max + 1));
    for (const QChar c : text) {
        // Only the first line counts, so a text that begins with a line break gives an empty
        // result.
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            break;
        // Format characters include the invisible marks that reverse the direction of text, which
        // could make a label read differently from its contents.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        // Reached only when one more character is due, so a text of exactly max characters stays
        // whole. With max 5, "abcdefg" becomes "abcd…", which is again 5 characters.
        if (line.size() == max) {
            line.chop(1);
            // The cut may fall inside a surrogate pair; half a pair is no character, so it goes
            // too.
            if (line.size() && line.back().isHighSurrogate())
                line.chop(1);
            return line + QChar(0x2026);
        }
        line.append(c);
    }
    return line.trimmed();
}

// A version is a short run of letters, digits and ".+-_"; anything else names no version.
QString versionOf(const QString& text)
{
    // A version is taken whole or not at all, since a shortened one would no longer match the
    // running version: "1.2-beta" passes, "1.2 beta" gives an empty string.
    const QString version = text.trimmed();
    if (version.isEmpty() || version.size() > kMaxVersion)
        return QString();
    // isLetterOrNumber() also accepts letters and digits of other scripts, hence the test for
    // ASCII.
    for (const QChar c : version)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'+' && c != u'-' && c != u'_')
            return QString();
    return version;
}
}  // namespace

KTDict DVSoftwareUpdate::descriptionFromAnswer(const QByteArray& answer)
{
    // An oversized answer returns a default KTDict, which the constructor's callback tests with
    // isNull() and reports as a failure. An unreadable answer gets an empty dictionary from make()
    // instead and goes on as a description without a version.
    if (answer.size() > kMaxAnswerBytes)
        return KTDict();
    // The byte count alone does not limit nesting or the number of values, so the reader gets
    // bounds for those as well.
    KTPropertyListLimits limits;
    limits.maxBytes = kMaxAnswerBytes;
    limits.maxDepth = 4;
    limits.maxNodes = 200;
    const std::optional<QVariant> plist = KTPropertyList::read(answer, nullptr, limits);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return KTDict::make();
    return boundedFields(KTDict::fromVariantMap(plist->toMap()));
}

// Can be applied to its own result: a title cut to 200 characters, "…" included, is not cut a
// second time.
KTDict DVSoftwareUpdate::boundedFields(const KTDict& description)
{
    // A value of another type counts as missing, so a Version stored as a number reads as empty.
    auto text = [&description](const char* key) {
        const QVariant value = description.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    KTDict bounded = KTDict::make();
    bounded.set(QStringLiteral("Title"), shortLine(text("Title"), kMaxTitle));
    bounded.set(QStringLiteral("Version"), versionOf(text("Version")));
    bounded.set(QStringLiteral("Size"), shortLine(text("Size"), kMaxSize));
    for (const char* key : {"Download Page", "Link"}) {
        const QString page = text(key).trimmed();
        // An overlong address is left out rather than cut, because a shortened one would name a
        // different page.
        if (!page.isEmpty() && page.size() <= kMaxPage)
            bounded.set(QLatin1String(key), page);
    }
    return bounded;
}

QString DVSoftwareUpdate::updateServer()
{
    QString url = KTSettings::standard().string(QStringLiteral("DVUpdateServerURL")).trimmed();
    if (url.isEmpty())
        url = DVWebsiteURL() + QStringLiteral("/kelto/update");
    // Callers append a path that begins with a slash, so trailing ones would be doubled.
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

DVSoftwareUpdate* DVSoftwareUpdate::checkAtStartup(QObject* parent)
{
    // The caller gets null when the setting is off; otherwise the parent owns the new check.
    if (!KTSettings::standard().boolValue(QStringLiteral("SUCheckAtStartup")))
        return nullptr;
    return new DVSoftwareUpdate(parent, true);
}

DVSoftwareUpdate::DVSoftwareUpdate(QObject* parent, bool quiet) : QObject(parent), quiet_(quiet)
{
    // The window has no parent widget, so Qt does not delete it along with this object; the
    // destructor does.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("SoftwareUpdateWindow"));
    window->setWindowTitle(QStringLiteral("Software Update"));
    window_ = window;
    auto* layout = new QVBoxLayout(window);

    infoFields_ = new QWidget(window);
    auto* grid = new QGridLayout(infoFields_);
    grid->setContentsMargins(0, 0, 0, 0);
    appIcon_ = new QLabel(infoFields_);
    appIcon_->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    grid->addWidget(appIcon_, 0, 0, 4, 1, Qt::AlignTop);
    updateAvailable_ = new QLabel(infoFields_);
    updateAvailable_->setObjectName(QStringLiteral("updateAvailable"));
    QFont bold = updateAvailable_->font();
    bold.setBold(true);
    updateAvailable_->setFont(bold);
    grid->addWidget(updateAvailable_, 0, 1);
    appTitle_ = new QLabel(infoFields_);
    appVersion_ = new QLabel(infoFields_);
    appSize_ = new QLabel(infoFields_);
    grid->addWidget(appTitle_, 1, 1);
    grid->addWidget(appVersion_, 2, 1);
    grid->addWidget(appSize_, 3, 1);
    layout->addWidget(infoFields_);

    checkingText_ = new QLabel(QStringLiteral("Checking for a new version of Kelto…"), window);
    checkingText_->setObjectName(QStringLiteral("checkingText"));
    checkingText_->setWordWrap(true);
    layout->addWidget(checkingText_);
    progressIndicator_ = new QProgressBar(window);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage.
    progressIndicator_->setRange(0, 0);
    layout->addWidget(progressIndicator_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    // The update button has a bar of its own so that it can be hidden during the check while the
    // close button stays.
    bottomBar_ = new QWidget(window);
    auto* bar = new QHBoxLayout(bottomBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    updateButton_ = new DVHudButton(bottomBar_);
    updateButton_->setObjectName(QStringLiteral("updateButton"));
    updateButton_->setImageNamed(QStringLiteral("Update Normal"));
    updateButton_->setToolTip(QStringLiteral("Open the download page in the web browser"));
    updateButton_->setTarget(this);
    bar->addWidget(updateButton_);
    closeButton_ = new DVHudButton(window);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setTag(1);  // hides the window
    closeButton_->setImageNamed(QStringLiteral("Update Close"));
    closeButton_->setTarget(this);
    buttons->addStretch(1);
    buttons->addWidget(bottomBar_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    infoFields_->hide();
    bottomBar_->hide();
    window->setFixedWidth(kWidth);
    setWindowHeight(kCheckingHeight, false);
    DVCenterWindow(window, false);
    if (!quiet_)
        window->show();

    // Sent last, because the callback writes to the widgets built above.
    DVServiceRequest::get(updateServer() + QStringLiteral("/latestVersionInfo.plist"), this,
                          [this](const QByteArray& reply, bool ok) {
                              if (!ok) {
                                  checkFailed();
                                  return;
                              }
                              const KTDict description = descriptionFromAnswer(reply);
                              if (description.isNull())
                                  checkFailed();
                              else
                                  checkingFinished(description);
                          });
}

DVSoftwareUpdate::~DVSoftwareUpdate() { delete window_; }

void DVSoftwareUpdate::setWindowHeight(int height, bool animate)
{
    if (!window_)
        return;
    // A hidden window takes its size at once, as there is no movement to see.
    if (!animate || !window_->isVisible()) {
        window_->resize(kWidth, height);
        return;
    }
    // The window keeps its bottom edge while it grows.
    QRect target = window_->geometry();
    // QRect::bottom() is top + height - 1, hence the + 1: a window from 300 to 464 (165 high) that
    // grows to 210 gets its top at 255.
    target.setTop(target.bottom() - height + 1);
    // The animation deletes itself when it stops, and as a child of the window it also goes if the
    // window is deleted first.
    auto* animation = new QPropertyAnimation(window_, "geometry", window_);
    animation->setDuration(200);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DVSoftwareUpdate::checkingFinished(const KTDict& description)
{
    // Fields are bounded again here: a description may come from elsewhere than the answer.
    const KTDict fields = boundedFields(description);
    const QString title = fields.string(QStringLiteral("Title"));
    const QString version = fields.string(QStringLiteral("Version"));
    const QString running = QCoreApplication::applicationVersion();
    // The versions are compared as text, without any ordering: a non-empty version that differs
    // from the running one counts as newer.
    const bool newer = !version.isEmpty() && version != running;
    // A quiet check with nothing to report leaves the window hidden, but still emits checked() for
    // whoever waits on it.
    if (quiet_ && !newer) {
        emit checked();
        return;
    }
    appTitle_->setText(title);
    appVersion_->setText(version);
    appSize_->setText(fields.string(QStringLiteral("Size")));
    // Tested first because newer is false for an empty version too, which would otherwise be
    // reported as up to date.
    if (version.isEmpty())
        updateAvailable_->setText(QStringLiteral("The update server names no version."));
    else if (newer)
        updateAvailable_->setText(QStringLiteral("Kelto %1 is available; you have %2.").arg(version, running));
    else
        updateAvailable_->setText(QStringLiteral("You have the newest version of Kelto (%1).").arg(running));
    const QUrl page(fields.string(QStringLiteral("Download Page")));
    // Only an https address from the server is used. A missing or invalid one, or one with another
    // scheme, gives way to the website's own page.
    downloadPage_ = page.isValid() && page.scheme() == QLatin1String("https") ? page : QUrl(DVWebsiteURL() + QStringLiteral("/kelto/"));

    checkingText_->hide();
    progressIndicator_->hide();
    infoFields_->show();
    bottomBar_->show();
    // Shown before the height changes, since setWindowHeight() animates only a visible window.
    // This is where a quiet check first appears.
    if (window_ && !window_->isVisible())
        window_->show();
    setWindowHeight(kResultHeight, true);
    emit checked();
}

void DVSoftwareUpdate::checkFailed()
{
    progressIndicator_->hide();
    checkingText_->setText(QStringLiteral("An error occurred"));
    // A quiet check fails without an alert; only the text in its hidden window changes.
    if (!quiet_ && window_) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Update Check Failed"),
                                      QMessageBox::Ok, window_);
        alert->setObjectName(QStringLiteral("updateFailed"));
        alert->setInformativeText(QStringLiteral("The update server could not be reached."));
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so checked() is emitted while the alert is still up; the alert
        // deletes itself when closed.
        alert->open();
    }
    emit checked();
}

void DVSoftwareUpdate::updateButton(DVHudButton*) { updateButtonClicked(); }

void DVSoftwareUpdate::updateButtonClicked()
{
    QDesktopServices::openUrl(downloadPage_);
    // Reuses the label that checkingFinished() hid, so it has to be shown again.
    checkingText_->setText(QStringLiteral("The download page has opened in your web browser."));
    checkingText_->show();
}
