/*
 * Leads a new user through a window of pages: welcome, help, an optional update check with its
 * result, and a closing page. buildWindow() makes all pages hidden; awakeFromNib() then shows the
 * window off the screen and schedules its fly-in. Each step sets the marks, gives the right button
 * its next action and calls setView(), which swaps the page and resizes the window through
 * moveTo(). moveTo() records the target frame and the end of the movement, and currentFrame()
 * relies on both when steps follow each other quickly. The update step branches: the check answers
 * later through a callback, while declining goes straight to the last page.
 */
#include "services/DVSetupAssistant.h"

#include "core/util/DVWindowHelpers.h"
#include "platform/KTDict.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTImage.h"
#include "platform/KTPropertyList.h"
#include "services/DVServiceRequest.h"
#include "services/DVSoftwareUpdate.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/ImagePushButton.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

constexpr double kSideWidth = 156;   // the marks' column left of the page
constexpr double kBottomHeight = 88;  // the buttons' bar below the page
// Page and surroundings add up to the window: 481 + 156 = 637 wide, and 267 + 88 = 355 or 179 + 88
// = 267 high. centreFrame() and firstFrame() hold such sums as plain numbers, so a change here has
// to be carried over there.
constexpr int kPageWidth = 481;
constexpr int kTallPage = 267;
constexpr int kShortPage = 179;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;

const char* const kStepNames[] = {"Welcome", "Help", "Updates", "Checking", "Done"};

QRectF screenRect() { return QRectF(RNGeometry::primaryScreen()); }

// Makes a hidden page of fixed size, since setView() derives the window's size from it. The layout
// holds the title at index 0, the text at index 1 if there is one, and a stretch last; callers
// that insert their own parts count on this order.
QWidget* page(QWidget* parent, const QString& name, int height, const QString& title, const QString& text)
{
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    view->setFixedSize(kPageWidth, height);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 22, 24, 8);
    layout->setSpacing(10);
    auto* heading = new QLabel(title, view);
    heading->setObjectName(QStringLiteral("title"));
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    // An empty text makes no label at all, which leaves index 1 free for the caller's own widget.
    if (!text.isEmpty()) {
        auto* body = new QLabel(text, view);
        body->setObjectName(QStringLiteral("text"));
        body->setWordWrap(true);
        body->setTextFormat(Qt::PlainText);
        layout->addWidget(body);
    }
    layout->addStretch(1);
    view->hide();
    return view;
}

ImagePushButton* imageButton(QWidget* parent, const QString& name)
{
    auto* button = new ImagePushButton(parent);
    button->setObjectName(name);
    // placeContents() works out the positions from these same constants, so the size must not
    // follow the image.
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setImages(ImagePushButton* button, const QString& normal, const QString& pushed)
{
    button->setNormalImage(KTImage::named(normal));
    button->setPushedImage(KTImage::named(pushed));
    button->setProperty("normalImageName", normal);
}

}  // namespace

// On a screen of 1920 by 1080 this gives x = 960 - 241 = 719 and y = -540. With a height of 267
// the window lies wholly outside the screen, ready to fly in.
QRectF DVSetupAssistant::firstFrame(const QSizeF& screen)
{
    return QRectF(screen.width() / 2 - 241, -screen.height() / 2, 481, 267);
}

// Half the window's size, rounded down, is taken from the middle: on 1920 by 1080 the origin is
// (960 - 318, 540 - 177) = (642, 363).
QRectF DVSetupAssistant::centreFrame(const QSizeF& screen)
{
    return QRectF(screen.width() / 2 - 318, screen.height() / 2 - 177, 637, 355);
}

// The top-left point stays and only the size follows the page: a page of 481 by 179 gives a window
// of 637 by 267.
QRectF DVSetupAssistant::frameForPage(const QRectF& frame, const QSizeF& page)
{
    return QRectF(frame.topLeft(), QSizeF(page.width() + kSideWidth, page.height() + kBottomHeight));
}

DVSetupAssistant::DVSetupAssistant(QObject* parent) : QObject(parent)
{
    // Has to come first: awakeFromNib() uses the pages, buttons and marks made here.
    buildWindow();
    awakeFromNib();
}

// The window has no parent widget that would delete it; its pages, marks and buttons go with it as
// its children.
DVSetupAssistant::~DVSetupAssistant() { delete window_; }

void DVSetupAssistant::buildWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("SetupAssistant"));
    window->setWindowTitle(QStringLiteral("Kelto Setup Assistant"));
    window->setAutoFillBackground(true);
    window_ = window;

    sidebar_ = new QWidget(window);
    sidebar_->setObjectName(QStringLiteral("marks"));
    auto* side = new QVBoxLayout(sidebar_);
    // The column fits the shortest page (179 points): the icon and five rows of 22.
    side->setContentsMargins(22, 14, 8, 6);
    side->setSpacing(6);
    auto* icon = new QLabel(sidebar_);
    icon->setPixmap(KTImage::named(QStringLiteral("Kelto")).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    side->addWidget(icon);
    side->addSpacing(4);
    for (const char* step : kStepNames) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* dot = new QLabel(sidebar_);
        dot->setFixedSize(16, 16);
        dot->setScaledContents(true);
        // Appended in the order of kStepNames, so that step n is found at index n - 1.
        dots_.append(dot);
        row->addWidget(dot);
        row->addWidget(new QLabel(QString::fromLatin1(step), sidebar_));
        row->addStretch(1);
        side->addLayout(row);
    }
    side->addStretch(1);

    mainView_ = new QWidget(window);
    mainView_->setObjectName(QStringLiteral("mainView"));

    quitButton_ = imageButton(window, QStringLiteral("quitButton"));
    leftButton_ = imageButton(window, QStringLiteral("leftButton"));
    rightButton_ = imageButton(window, QStringLiteral("rightButton"));
    // Connected once for the whole run. setRightButton() only replaces the stored action, so a
    // change of page needs no new connection.
    connect(rightButton_, &ImagePushButton::clicked, this, [this] {
        if (rightAction_)
            rightAction_();
    });

    welcomeView_ = page(mainView_, QStringLiteral("welcomeView"), kTallPage, QStringLiteral("Welcome to Kelto"),
                        QStringLiteral("Kelto keeps your data in database documents: tables of typed fields, saved "
                                       "queries, forms for entering records, reports for printing them and scripts "
                                       "that do the rest.\n\nThis assistant takes a minute. Press Next to go on, or "
                                       "Quit to leave Kelto."));
    helpView_ = page(mainView_, QStringLiteral("helpView"), kTallPage, QStringLiteral("Finding help"),
                     QStringLiteral("Help ▸ Help Pages shows the help pages of this program: how to make a database, "
                                    "design tables, enter records and write reports and scripts.\n\n"
                                    "Help ▸ Kelto Help (F1) opens the same pages in a tab of the database's window (in a "
                                    "window of their own while no database is open), and File ▸ Open a Sample "
                                    "Database gives you a small database to try things on."));
    updateStepView_ = page(mainView_, QStringLiteral("updateStepView"), kShortPage, QStringLiteral("Check for updates?"),
                           QStringLiteral("Kelto can ask its web site now whether a newer version is out. Nothing is "
                                          "downloaded or installed: you are only told what was found."));
    auto* choices = new QHBoxLayout;
    auto* check = new QPushButton(QStringLiteral("Check for Updates"), updateStepView_);
    check->setObjectName(QStringLiteral("checkButton"));
    auto* skip = new QPushButton(QStringLiteral("Don't Check"), updateStepView_);
    skip->setObjectName(QStringLiteral("dontCheckButton"));
    choices->addStretch(1);
    choices->addWidget(skip);
    choices->addWidget(check);
    // Added after the page's stretch, so the two buttons sit at the bottom of the page.
    static_cast<QVBoxLayout*>(updateStepView_->layout())->addLayout(choices);
    connect(check, &QPushButton::clicked, this, &DVSetupAssistant::checkForUpdates);
    connect(skip, &QPushButton::clicked, this, &DVSetupAssistant::dontCheckForUpdates);

    loadingView_ = page(mainView_, QStringLiteral("loadingView"), kShortPage, QString(), QString());
    loadingViewTitleField_ = loadingView_->findChild<QLabel*>(QStringLiteral("title"));
    loadingViewProgressTwirl_ = new QProgressBar(loadingView_);
    // A range from 0 to 0 makes the bar show activity without a measure, as the length of the
    // request is not known.
    loadingViewProgressTwirl_->setRange(0, 0);
    loadingViewProgressTwirl_->setTextVisible(false);
    // The page was made without text, so index 1 lies between the title and the stretch.
    static_cast<QVBoxLayout*>(loadingView_->layout())->insertWidget(1, loadingViewProgressTwirl_);

    upToDateView_ = page(mainView_, QStringLiteral("upToDateView"), kShortPage, QStringLiteral("Update check"), QString());
    upToDateText_ = new QLabel(upToDateView_);
    upToDateText_->setObjectName(QStringLiteral("text"));
    upToDateText_->setWordWrap(true);
    // The text can contain the version named by the server; as plain text, markup in it is shown
    // literally.
    upToDateText_->setTextFormat(Qt::PlainText);
    static_cast<QVBoxLayout*>(upToDateView_->layout())->insertWidget(1, upToDateText_);
    downloadButton_ = new QPushButton(QStringLiteral("Open Download Page"), upToDateView_);
    downloadButton_->setObjectName(QStringLiteral("downloadButton"));
    auto* download = new QHBoxLayout;
    download->addWidget(downloadButton_);
    download->addStretch(1);
    // Index 2 follows the text just inserted at 1 and still comes before the stretch.
    static_cast<QVBoxLayout*>(upToDateView_->layout())->insertLayout(2, download);
    // The address is read at the click, because checkForUpdates() fills it in long after this
    // connection is made.
    connect(downloadButton_, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl(downloadPage_)); });

    finished_ = page(mainView_, QStringLiteral("finished"), kShortPage, QStringLiteral("Kelto is ready"),
                     QStringLiteral("Press OK to start. You can run this assistant again from Help ▸ Setup "
                                    "Assistant…"));
    // Installed once the parts exist, since each resize of the window makes placeContents() move
    // them.
    window->installEventFilter(this);
}

void DVSetupAssistant::awakeFromNib()
{
    welcomeView_->setParent(mainView_);
    welcomeView_->show();
    setImages(quitButton_, QStringLiteral("Button_QuitButton_Normal"), QStringLiteral("Button_QuitButton_Aqua"));
    connect(quitButton_, &ImagePushButton::clicked, this, &DVSetupAssistant::quitApp);
    setRightButton(QStringLiteral("Next"), [this] { goToHelpView(); });
    leftButton_->hide();
    setMarks(1);

    const QSizeF screen = screenRect().size();
    frame_ = firstFrame(screen);
    window_->setGeometry(RNGeometry::geometryForFrame(window_, frame_));
    // Qt holds back the resize event of a hidden window until it is shown, so the parts are placed
    // directly for the size just set.
    placeContents();
    window_->show();
    // Waits half a second with the window still off the screen, then lets showMainWindow() bring
    // it in.
    RNAnimationClock::schedule(0.5, this, [this] { showMainWindow(); });
}

void DVSetupAssistant::showMainWindow()
{
    if (!window_)
        return;
    moveTo(centreFrame(screenRect().size()));
    // The welcome page needs 637 by 355, the size centreFrame() already has, so the second
    // moveTo() inside setView() keeps the same target.
    setView(welcomeView_);
    window_->raise();
    window_->activateWindow();
}

// Finds the page by its hidden flag, not by visibility: a child of a hidden window is not visible
// even when it is the chosen page. Answers null when every page is hidden.
QWidget* DVSetupAssistant::currentPage() const
{
    for (QWidget* child : mainView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            return child;
    return nullptr;
}

// Hides the old page before showing the new one, so currentPage() finds just one. A null page or a
// window that has gone changes nothing. pageShown goes out at once, possibly while the window is
// still moving to its new size.
void DVSetupAssistant::setView(QWidget* page)
{
    if (!page || !window_)
        return;
    if (QWidget* shown = currentPage(); shown && shown != page)
        shown->hide();
    moveTo(frameForPage(currentFrame(), page->size()));
    page->move(0, 0);
    page->show();
    page->raise();
    emit pageShown(page);
}

void DVSetupAssistant::goToHelpView()
{
    setMarks(2);
    setRightButton(QStringLiteral("Next"), [this] { goToUpdateStep(); });
    setView(helpView_);
}

// The right button still holds the action that leads here, so it is hidden. It comes back with the
// next setRightButton(), and therefore stays away while a check runs as well.
void DVSetupAssistant::goToUpdateStep()
{
    setMarks(3);
    // The page's own two buttons answer this step.
    rightButton_->hide();
    setView(updateStepView_);
}

void DVSetupAssistant::checkForUpdates()
{
    setMarks(4);
    // goToUpToDateView() hides the bar when a check ends, so each check has to show it again.
    loadingViewProgressTwirl_->show();
    loadingViewTitleField_->setText(QStringLiteral("Checking For Updates"));
    setView(loadingView_);
    const QString running = QCoreApplication::applicationVersion();
    // The request may outlast the assistant; the guarded pointer lets a late reply end without
    // touching it.
    QPointer<DVSetupAssistant> self(this);
    DVServiceRequest::get(DVSoftwareUpdate::updateServer() + QStringLiteral("/latestVersionInfo.plist"), this,
                          [self, running](const QByteArray& reply, bool ok) {
                              if (!self)
                                  return;
                              const std::optional<QVariant> plist = ok ? KTPropertyList::read(reply) : std::nullopt;
                              // A failed request, an unreadable reply and a property list whose
                              // top level is not a dictionary all end in the same message, without
                              // a download button.
                              if (!plist || plist->typeId() != QMetaType::QVariantMap) {
                                  self->goToUpToDateView(QStringLiteral("The update server could not be reached. "
                                                                        "Kelto ▸ Check for Updates… asks it again."),
                                                         false);
                                  return;
                              }
                              const KTDict description = KTDict::fromVariantMap(plist->toMap());
                              const QString version = description.string(QStringLiteral("Version"));
                              const QUrl page(description.string(QStringLiteral("Download Page")));
                              self->downloadPage_ = page.isValid() && page.scheme() == QLatin1String("https")
                                                        ? page.toString()
                                                        : DVWebsiteURL() + QStringLiteral("/kelto/");
                              // The versions are compared as text. With "1.2" running, a reply of
                              // "1.3" offers the download, "1.2" reports the newest version, and a
                              // missing or empty version offers nothing.
                              if (version.isEmpty())
                                  self->goToUpToDateView(QStringLiteral("The update server names no version."), false);
                              else if (version != running)
                                  self->goToUpToDateView(QStringLiteral("Kelto %1 is available; you have %2. Download "
                                                                        "and install it yourself from its web page.")
                                                             .arg(version, running),
                                                         true);
                              else
                                  self->goToUpToDateView(
                                      QStringLiteral("You have the newest version of Kelto (%1).").arg(running), false);
                          });
}

// The marks jump from 3 to 5, so "Checking" is marked as passed although no check was made.
void DVSetupAssistant::dontCheckForUpdates() { goToFinishedView(); }

// Leaves the marks at 4, where checkForUpdates() put them: the result still belongs to the
// "Checking" step.
void DVSetupAssistant::goToUpToDateView(const QString& text, bool offerDownload)
{
    loadingViewProgressTwirl_->hide();
    upToDateText_->setText(text);
    downloadButton_->setVisible(offerDownload);
    setRightButton(QStringLiteral("Next"), [this] { goToFinishedView(); });
    setView(upToDateView_);
}

void DVSetupAssistant::goToFinishedView()
{
    setMarks(5);
    setRightButton(QStringLiteral("OK"), [this] { exitSetup(); });
    leftButton_->hide();
    setView(finished_);
}

// Slides the window out at its present x to the height it first came from, and hides it when the
// movement is over. Hiding earlier would cut the animation off. The window is not deleted here;
// the destructor does that.
void DVSetupAssistant::exitSetup()
{
    if (!window_)
        return;
    const QRectF frame = currentFrame();
    const double seconds = moveTo(QRectF(frame.x(), -screenRect().height() / 2, frame.width(), frame.height()));
    QPointer<QWidget> window = window_;
    RNAnimationClock::schedule(seconds, this, [window] {
        if (window)
            window->hide();
    });
}

// Starts the movement and answers how long it takes, 0 with animations off, so that exitSetup()
// knows when to hide the window. Needs an existing window, which the callers check first. Started
// at clock time 10 with a duration of 0.25, it sets movingUntil_ to 10.25, and until then
// currentFrame() answers the target instead of the frame on the way.
double DVSetupAssistant::moveTo(const QRectF& frame)
{
    auto animator = RNViewAnimation::singleAnimator(window_);
    const double seconds = RNAnimator::animationsEnabled() ? animator->duration() : 0;
    animator->setFrame(frame);
    frame_ = frame;
    movingUntil_ = RNAnimationClock::now() + seconds;
    return seconds;
}

QRectF DVSetupAssistant::currentFrame() const
{
    // While the window moves, the next change starts from where it is going, so that a page
    // shown during the fly-in keeps the middle of the screen.
    if (RNAnimationClock::now() < movingUntil_)
        return frame_;
    // At rest the real frame counts, so a window the user has dragged stays where it is when the
    // page changes.
    return window_ ? RNGeometry::frame(window_) : frame_;
}

void DVSetupAssistant::quitApp() { KTDocumentControllerBase::quitApplication(); }

// Steps count from 1. A number outside the range, such as 0 or 6, gives null, which markImage()
// turns into an empty name.
QLabel* DVSetupAssistant::dot(int n) const { return dots_.value(n - 1); }

QString DVSetupAssistant::markImage(int n) const
{
    const QLabel* mark = dot(n);
    return mark ? mark->property("imageName").toString() : QString();
}

// With current = 3 the five marks become Before, Before, Now, Later, Later. The name is also kept
// as a property, because markImage() could not read it back from the pixmap.
void DVSetupAssistant::setMarks(int current)
{
    for (int i = 1; i <= dots_.size(); ++i) {
        const QString name = i < current ? QStringLiteral("Before") : i == current ? QStringLiteral("Now") : QStringLiteral("Later");
        dots_[i - 1]->setPixmap(KTImage::named(name));
        dots_[i - 1]->setProperty("imageName", name);
    }
}

// The kind becomes part of the image names: "Next" asks for "Button_NextButton_Normal" and
// "Button_NextButton_Aqua", so a new kind needs both images. The button is shown each time, which
// undoes the hiding in goToUpdateStep().
void DVSetupAssistant::setRightButton(const QString& kind, std::function<void()> action)
{
    setImages(rightButton_, QStringLiteral("Button_%1Button_Normal").arg(kind), QStringLiteral("Button_%1Button_Aqua").arg(kind));
    rightAction_ = std::move(action);
    rightButton_->show();
}

// For a content area of 637 by 267 the page area is 179 high and 481 wide. The buttons then lie at
// y = 179 + (88 - 28) / 2 = 209, the right one at x = 637 - 24 - 96 = 517 and the left one at 413.
void DVSetupAssistant::placeContents()
{
    if (!window_)
        return;
    const int w = window_->width(), h = window_->height();
    // Kept from going below 0 for a window lower than the button bar.
    const int pageHeight = std::max(0, h - int(kBottomHeight));
    sidebar_->setGeometry(0, 0, int(kSideWidth), pageHeight);
    mainView_->setGeometry(int(kSideWidth), 0, std::max(0, w - int(kSideWidth)), pageHeight);
    const int buttonsY = pageHeight + (int(kBottomHeight) - kButtonHeight) / 2;
    quitButton_->move(22, buttonsY);
    rightButton_->move(w - 24 - kButtonWidth, buttonsY);
    leftButton_->move(w - 24 - 2 * kButtonWidth - 8, buttonsY);
}

bool DVSetupAssistant::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize)
        placeContents();
    // The base class answers false, so the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}
