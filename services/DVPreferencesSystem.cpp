/*
 * Runs the Preferences window with one shared controller that builds its panes once and keeps
 * those not on view in a hidden shelf widget. Controls write straight to KTSettings, and its
 * changed signal comes back to refresh controls, previews, colour wells and open documents. A
 * toolbar choice normally leads to animateToView(), which brings a pane from the shelf into the
 * content area, animates the window to the new height and later returns the old pane to the shelf.
 * Security instead replaces the whole central widget, and the next animateToView() puts the usual
 * content area back.
 */
#include "services/DVPreferencesSystem.h"
#include "platform/KTFontName.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDocumentServices.h"
#include "platform/KTDocumentControllerBase.h"
#include "core/util/RNAdditions.h"
#include "core/util/RNColor.h"
#include "core/util/RNHex.h"
#include "platform/KTDateFormatter.h"
#include "platform/KTEnvironment.h"
#include "platform/KTImage.h"
#include "platform/KTNotificationCenter.h"
#include "platform/KTSettings.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "services/DVPreferencesSystemWindow.h"
#include "shell/sourcelist/KTNewSourceList.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNAnimator.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"
#include "toolkit/controls/KTColorWell.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>
#include <mutex>

namespace {

// Recursive because sharedManager() and alloc() hold it while init() runs: code called from there
// that asks for the manager on the same thread would block for ever on a plain mutex.
std::recursive_mutex& classLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Returns a reference so that callers can fill and clear the slot as well as read it. Each caller
// holds classLock() while it does so.
DVPreferencesSystem*& sharedSlot()
{
    static DVPreferencesSystem* shared = nullptr;
    return shared;
}

// One colour setting with its red, green and blue parts, from 0 to 1, in each of the two palettes.
struct StyleColour {
    const char* key;
    double defaultStyle[3];
    double textMate[3];
};

// The order matters: colourKeys() hands it on, and buildScriptEditorView() pairs the keys with its
// list of titles by position. A colour added or moved here needs the same change there.
const StyleColour kColours[] = {
    {"DVForm_Color_Background", {1, 1, 1}, {1, 1, 1}},
    {"DVForm_Color_Selection", {0.71, 0.835, 0.996}, {0.71, 0.835, 0.996}},
    {"DVForm_Color_Keywords", {0.467, 0.055, 0.314}, {0.118, 0, 0.984}},
    {"DVForm_Color_Strings", {0.537, 0.075, 0.094}, {0, 0.416, 0.055}},
    {"DVForm_Color_Numbers", {0.118, 0, 0.984}, {0.094, 0, 0.792}},
    {"DVForm_Color_Variables", {0.369, 0.141, 0.592}, {0.192, 0.518, 0.58}},
    {"DVForm_Color_Comments", {0.122, 0.443, 0.153}, {0.102, 0.392, 0.988}},
    {"DVForm_Color_APIFunctions", {0.192, 0.039, 0.424}, {0.235, 0.298, 0.447}},
};

// switchToGeneral() compares this with the sender's object name and with its "text" property; a
// match on either skips the animation.
const char* const kDontAnimate = "Don't animate";

// The PostScript name (name id 6 of the "name" table) of the font Qt resolves for the font.
QString postScriptName(const QFont& font)
{
    return KTFontName::postScriptName(QRawFont::fromFont(font));
}

// The font stored as a PostScript name ("BitstreamVeraSansMono-Roman") or a family name; the
// system's fixed-pitch font when neither is available.
QFont fontForName(const QString& name, double size)
{
    const QStringList families = QFontDatabase::families();
    QString family;
    if (families.contains(name)) {
        family = name;
    } else {
        // "BitstreamVeraSansMono-Roman" names the family "Bitstream Vera Sans Mono".
        const QString base = name.section(QLatin1Char('-'), 0, 0);
        QString spaced;
        for (int i = 0; i < base.size(); ++i) {
            // A space goes in only where a capital follows a small letter, so runs of capitals
            // stay together: "CourierNew-Bold" gives "Courier New", while "PTMono-Regular" stays
            // "PTMono".
            if (i > 0 && base.at(i).isUpper() && base.at(i - 1).isLower())
                spaced += QLatin1Char(' ');
            spaced += base.at(i);
        }
        // Both spellings are compared without regard to case. The loop runs to the end, so with
        // several matches the last family in the list wins.
        for (const QString& f : families)
            if (f.compare(spaced, Qt::CaseInsensitive) == 0 || f.compare(base, Qt::CaseInsensitive) == 0)
                family = f;
    }
    // The part after the hyphen is not applied: a name ending in "-Bold" yields the family in its
    // normal weight.
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
    // setPointSizeF() takes only sizes above zero, so 0 or a negative setting becomes 11 points.
    font.setPointSizeF(size > 0 ? size : 11.0);
    return font;
}

QLabel* sectionLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel* noteLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0x6b, 0x6b, 0x6b));
    label->setPalette(pal);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() - 1);
    label->setFont(f);
    return label;
}

// A check box over a boolean setting: it shows the setting and writes it only when clicked.
QCheckBox* settingCheckBox(const QString& title, const QString& key, QObject* owner)
{
    auto* box = new QCheckBox(title);
    box->setChecked(KTSettings::standard().boolValue(key));
    // Listens to clicked, not toggled: setChecked() in the handler below does not send clicked, so
    // showing a changed setting cannot write it back and start a loop.
    QObject::connect(box, &QCheckBox::clicked, owner, [key](bool on) { KTSettings::standard().setValue(key, on); });
    // The box is the context object, so the connection ends with the box and the lambda cannot
    // reach a deleted one.
    QObject::connect(&KTSettings::standard(), &KTSettings::changed, box, [box, key](const QString& changed) {
        if (changed == key)
            box->setChecked(KTSettings::standard().boolValue(key));
    });
    return box;
}

// A pop-up over a text setting whose items are the stored texts.
QComboBox* settingTextPopUp(const QStringList& values, const QString& key, QObject* owner)
{
    auto* popUp = new QComboBox;
    popUp->addItems(values);
    auto show = [popUp, key] {
        // A stored text that is not among the items shows as the first one. That is display only:
        // the setting keeps its text until the user picks an item.
        const int i = popUp->findText(KTSettings::standard().string(key));
        popUp->setCurrentIndex(i < 0 ? 0 : i);
    };
    show();
    // activated comes from a choice by the user and not from setCurrentIndex(), so show() does not
    // write to the setting.
    QObject::connect(popUp, &QComboBox::activated, owner,
                     [popUp, key](int) { KTSettings::standard().setValue(key, popUp->currentText()); });
    QObject::connect(&KTSettings::standard(), &KTSettings::changed, popUp, [show, key](const QString& changed) {
        if (changed == key)
            show();
    });
    return popUp;
}

// A pop-up over a style-number setting ("0" to "4").
QComboBox* styleNumberPopUp(const QString& key, QObject* owner)
{
    auto* popUp = new QComboBox;
    popUp->addItems({QStringLiteral("None"), QStringLiteral("Short"), QStringLiteral("Medium"), QStringLiteral("Long"),
                     QStringLiteral("Full")});
    auto show = [popUp, key] {
        bool ok = false;
        const int style = KTSettings::standard().string(key).toInt(&ok);
        // The number is the item's index: "3" shows "Long". Text that is no number, or one outside
        // 0 to 4 such as "7", shows "Medium" and leaves the setting alone.
        popUp->setCurrentIndex(ok && style >= 0 && style <= 4 ? style : 2);
    };
    show();
    QObject::connect(popUp, &QComboBox::activated, owner, [key](int index) { KTSettings::standard().setValue(key, index); });
    QObject::connect(&KTSettings::standard(), &KTSettings::changed, popUp, [show, key](const QString& changed) {
        if (changed == key)
            show();
    });
    return popUp;
}

QWidget* pane(int width, int height, const QString& name)
{
    auto* view = new QWidget;
    view->setObjectName(name);
    view->resize(width, height);
    return view;
}

// Shared by the window and its panes; init() fixes the window at this width, so switching panes
// changes the height alone.
constexpr int kPaneWidth = 520;
// A pane that scrolls keeps the height it would like here; it is shown no taller than the screen.
const char* const kNaturalHeight = "naturalHeight";
// The strip along the bottom of a pane where the help button sits.
constexpr int kHelpStrip = 38;

}  // namespace

// ---- the shared controller -------------------------------------------------------------------

DVPreferencesSystem* DVPreferencesSystem::sharedManager()
{
    // Creates the controller on the first call and brings its window to the front on every call.
    DVPreferencesSystem* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(classLock());
        if (!sharedSlot()) {
            // The slot is filled before init() runs, so a request for the manager made during
            // set-up finds this object and does not build a second one.
            sharedSlot() = new DVPreferencesSystem;
            sharedSlot()->init();
        }
        manager = sharedSlot();
    }
    // Outside the locked block, so events set off by raising the window do not run while other
    // threads wait for the lock.
    if (manager->prefWindow_) {
        manager->prefWindow_->show();
        manager->prefWindow_->raise();
        manager->prefWindow_->activateWindow();
    }
    return manager;
}

// Gives null when there is no manager yet; unlike sharedManager() it neither creates one nor shows
// the window.
DVPreferencesSystem* DVPreferencesSystem::existingManager()
{
    std::lock_guard<std::recursive_mutex> guard(classLock());
    return sharedSlot();
}

// Succeeds once: while a manager exists the answer is null and the caller has to use
// sharedManager(). The new manager's window is already open on return, since init() shows it.
DVPreferencesSystem* DVPreferencesSystem::alloc()
{
    std::lock_guard<std::recursive_mutex> guard(classLock());
    if (sharedSlot())
        return nullptr;
    sharedSlot() = new DVPreferencesSystem;
    sharedSlot()->init();
    return sharedSlot();
}

DVPreferencesSystem::DVPreferencesSystem() = default;

DVPreferencesSystem::~DVPreferencesSystem()
{
    // Between them the window and the shelf own the panes and the usual content area, wherever
    // each one happens to be, so these two deletes free them all.
    delete prefWindow_;
    delete shelf_;
    std::lock_guard<std::recursive_mutex> guard(classLock());
    // Clears the slot only when it holds this object; afterwards sharedManager() can build a new
    // one.
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

QStringList DVPreferencesSystem::highlightingStyleNames()
{
    return {QStringLiteral("Default"), QStringLiteral("Xcode"), QStringLiteral("TextMate")};
}

// Keeps the order of kColours, on which the titles of the colour wells depend.
QStringList DVPreferencesSystem::colourKeys()
{
    QStringList keys;
    for (const StyleColour& c : kColours)
        keys << QString::fromLatin1(c.key);
    return keys;
}

// Leaves out background and selection, so the hue slider, which works through this list, does not
// tint the page or the selected text.
QStringList DVPreferencesSystem::tokenColourKeys()
{
    return {QStringLiteral("DVForm_Color_Keywords"),  QStringLiteral("DVForm_Color_Strings"),
            QStringLiteral("DVForm_Color_Numbers"),   QStringLiteral("DVForm_Color_Variables"),
            QStringLiteral("DVForm_Color_APIFunctions"), QStringLiteral("DVForm_Color_Comments")};
}

// "Default" and "Xcode" lead to the same palette. An unknown name returns false before anything is
// written, so a wrong name cannot leave half a style behind.
bool DVPreferencesSystem::setHighlightingStyle(const QString& name)
{
    int column;
    if (name == QLatin1String("Default") || name == QLatin1String("Xcode"))
        column = 0;
    else if (name == QLatin1String("TextMate"))
        column = 1;
    else
        return false;
    // Overwrites all eight colours, including any the user changed by hand in a well.
    for (const StyleColour& c : kColours) {
        const double* rgb = column == 0 ? c.defaultStyle : c.textMate;
        const QColor colour = QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f);
        KTSettings::standard().setValue(QString::fromLatin1(c.key), FDControlArchiver::archiveControl(colour));
    }
    return true;
}

// ---- set-up ----------------------------------------------------------------------------------

void DVPreferencesSystem::init()
{
    shelf_ = new QWidget;  // never shown: holds the panes that are not on screen
    prefWindow_ = new DVPreferencesSystemWindow;
    prefWindow_->setController(this);
    prefWindow_->setObjectName(QStringLiteral("PreferencesSystem"));
    contentView_ = new QWidget;
    contentView_->setObjectName(QStringLiteral("contentView"));
    contentView_->setProperty("flipped", true);
    contentView_->setAutoFillBackground(true);
    // The content area has no layout; the event filter gives the panes their width when it is
    // resized.
    contentView_->installEventFilter(this);
    prefWindow_->setCentralWidget(contentView_);

    // The toolbar has to exist before the panes: buildGeneralView() and buildSecurityView()
    // subtract its height from theirs.
    toolbar_ = new KTToolbar(QStringLiteral("Pref System"), this);
    toolbar_->setDelegate(this);
    toolbar_->setAutosavesConfiguration(true);
    toolbar_->setAllowsUserCustomization(false);
    QToolBar* bar = toolbar_->widget();
    bar->setContextMenuPolicy(Qt::PreventContextMenu);  // no hiding, no customising
    prefWindow_->addToolBar(Qt::TopToolBarArea, bar);
    toolbar_->setSelectedItemIdentifier(QStringLiteral("General"));

    buildGeneralView();
    buildFormattingView();
    buildScriptEditorView();
    buildSecurityView();
    buildAdvancedView();
    buildHelp();
    // The panes start out on the shelf; the switch at the end of init() brings the first one into
    // the window.
    for (QWidget* view : {generalView_, formattingView_, scriptEditorView_, securityView_, advancedView_})
        view->setParent(shelf_);

    prefWindow_->resize(kPaneWidth, generalHeight);
    prefWindow_->setFixedWidth(kPaneWidth);
    const QRect screen = KTEnvironment::screenRect();
    prefWindow_->move(screen.center() - QPoint(kPaneWidth / 2, generalHeight / 2));
    prefWindow_->show();
    prefWindow_->raise();
    prefWindow_->activateWindow();

    // Connected after the panes are built, so userDefaultsDidChange() does not run while half of
    // the controls are still missing.
    connect(&KTSettings::standard(), &KTSettings::changed, this, &DVPreferencesSystem::userDefaultsDidChange);
    switchToGeneralWithoutAnimation();
}

// Until the bar is visible its height is not laid out, so the size hint stands in for it; without
// a toolbar the answer is 0.
int DVPreferencesSystem::toolbarHeight() const
{
    QToolBar* bar = toolbar_ ? toolbar_->widget() : nullptr;
    if (!bar)
        return 0;
    return bar->isVisible() ? bar->height() : bar->sizeHint().height();
}

void DVPreferencesSystem::buildGeneralView()
{
    // generalHeight is the height of the whole window content with the toolbar, so the pane gets
    // what remains below the bar.
    generalView_ = pane(kPaneWidth, generalHeight - toolbar_->widget()->sizeHint().height(), QStringLiteral("generalView"));
    auto* layout = new QVBoxLayout(generalView_);
    layout->setContentsMargins(28, 18, 28, 18);
    layout->setSpacing(6);
    layout->addWidget(sectionLabel(QStringLiteral("Windows")));
    layout->addWidget(settingCheckBox(QStringLiteral("Animate windows and views"), QStringLiteral("Animations"), this));
    layout->addWidget(settingCheckBox(QStringLiteral("Use the extreme effect when a document window closes"),
                                      QStringLiteral("ExtremeAnimations"), this));
    layout->addWidget(settingCheckBox(QStringLiteral("Show the welcome window at start"), QStringLiteral("DVShowWelcomeScreen"), this));
    layout->addWidget(settingCheckBox(QStringLiteral("Show the splash screen at start"), QStringLiteral("DVShowSplashScreen"), this));
    layout->addWidget(settingCheckBox(QStringLiteral("Check for a new version at start"), QStringLiteral("SUCheckAtStartup"), this));
    layout->addSpacing(8);
    layout->addWidget(sectionLabel(QStringLiteral("Documents")));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(10);
    QComboBox* style = settingTextPopUp({QStringLiteral("Perforated"), QStringLiteral("Dark"), QStringLiteral("Light"),
                                         QStringLiteral("Clouds")},
                                        QStringLiteral("DVOverviewStyle"), this);
    style->setObjectName(QStringLiteral("overviewStyle"));
    form->addRow(QStringLiteral("Overview style:"), style);
    QComboBox* action = settingTextPopUp({QStringLiteral("Create a new object"), QStringLiteral("Expand/Collapse the heading"),
                                          QStringLiteral("Do nothing")},
                                         QStringLiteral("DVSourceListAction"), this);
    action->setObjectName(QStringLiteral("sourceListAction"));
    form->addRow(QStringLiteral("Double-click on a heading:"), action);
    layout->addLayout(form);
    layout->addWidget(settingCheckBox(QStringLiteral("Plain Overview backgrounds"), QStringLiteral("DVUseConservativeOverviewStyle"), this));
    layout->addWidget(settingCheckBox(QStringLiteral("Ask before deleting records"), QStringLiteral("DVPromptWhenDelete"), this));
    layout->addWidget(settingCheckBox(QStringLiteral("Offer the SQL editor (from the next start)"), QStringLiteral("DVAllowSQLEditor"), this));
    layout->addStretch();
}

void DVPreferencesSystem::buildFormattingView()
{
    formattingView_ = pane(kPaneWidth, 200, QStringLiteral("formattingView"));
    auto* layout = new QVBoxLayout(formattingView_);
    layout->setContentsMargins(28, 18, 28, 18);
    layout->setSpacing(8);
    layout->addWidget(sectionLabel(QStringLiteral("Dates and times in records")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Created before refreshPreviews() is called at the end: that method checks the two labels but
    // uses both formatters without a check.
    dateFormatter_ = new KTDateFormatter;
    timeFormatter_ = new KTDateFormatter;
    datePreview_ = new QLabel;
    datePreview_->setObjectName(QStringLiteral("datePreview"));
    timePreview_ = new QLabel;
    timePreview_->setObjectName(QStringLiteral("timePreview"));
    for (QLabel* preview : {datePreview_, timePreview_}) {
        preview->setFrameShape(QFrame::StyledPanel);
        preview->setMinimumWidth(230);
        preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QComboBox* date = styleNumberPopUp(QStringLiteral("DVUIDateFormat"), this);
    date->setObjectName(QStringLiteral("dateStyle"));
    QComboBox* time = styleNumberPopUp(QStringLiteral("DVUITimeFormat"), this);
    time->setObjectName(QStringLiteral("timeStyle"));
    auto* dateLabel = new QLabel(QStringLiteral("Date style:"));
    auto* timeLabel = new QLabel(QStringLiteral("Time style:"));
    dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(date, 0, 1);
    grid->addWidget(datePreview_, 0, 2);
    grid->addWidget(timeLabel, 1, 0);
    grid->addWidget(time, 1, 1);
    grid->addWidget(timePreview_, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addWidget(noteLabel(QStringLiteral("Date fields whose own format is \u201cDefault\u201d use these styles. "
                                               "The examples show the present moment.")));
    layout->addStretch();
    refreshPreviews();
}

// The pane starts with height 0 and gets its real height in the last lines, because the size hint
// is known only once the content is filled. The font label, the wells and the sample are filled on
// the way, so the pane is ready before it is first shown.
void DVPreferencesSystem::buildScriptEditorView()
{
    // The colour themes of script text sit between the font and the highlighting colours.
    themePane_ = new KTSyntaxPrefController(this, false);
    // The pane is taller than some screens: its controls sit in a scroll area, and the pane is
    // cut to what the screen has room for each time it is shown (fitPaneToScreen).
    scriptEditorView_ = pane(kPaneWidth, 0, QStringLiteral("scriptEditorView"));
    auto* outer = new QVBoxLayout(scriptEditorView_);
    outer->setContentsMargins(0, 0, 0, kHelpStrip);  // the help button's strip stays out of the scrolling
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scriptEditorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the width of the scroll area, which is why a horizontal scroll bar can
    // be switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scriptEditorContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 18, 28, 18);
    layout->setSpacing(8);

    layout->addWidget(sectionLabel(QStringLiteral("Script text")));
    auto* fontRow = new QHBoxLayout;
    fontView_ = new QLabel;
    fontView_->setObjectName(QStringLiteral("fontView"));
    fontView_->setFrameShape(QFrame::StyledPanel);
    fontView_->setMinimumHeight(26);
    fontView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* choose = new QPushButton(QStringLiteral("Select\u2026"));
    choose->setObjectName(QStringLiteral("fontButton"));
    connect(choose, &QPushButton::clicked, this, [this, choose] { fontButton(choose); });
    fontRow->addWidget(new QLabel(QStringLiteral("Font:")));
    fontRow->addWidget(fontView_, 1);
    fontRow->addWidget(choose);
    layout->addLayout(fontRow);
    showFontInView();
    layout->addWidget(themePane_->view());

    layout->addWidget(sectionLabel(QStringLiteral("Highlighting colours")));
    auto* styleRow = new QHBoxLayout;
    styleMenu_ = new QComboBox;
    styleMenu_->setObjectName(QStringLiteral("highlightingStyle"));
    styleMenu_->addItem(QStringLiteral("Choose a Style\u2026"));
    styleMenu_->addItems(highlightingStyleNames());
    // The pop-up works as a menu of commands. Entry 0 is its title, and going back to it lets the
    // same style be picked twice in a row. The reset must come last, because
    // highlightingStyleMenu() reads the current text.
    connect(styleMenu_, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            highlightingStyleMenu(styleMenu_);
        styleMenu_->setCurrentIndex(0);
    });
    auto* invert = new QPushButton(QStringLiteral("Invert Brightness"));
    invert->setObjectName(QStringLiteral("smartInvert"));
    connect(invert, &QPushButton::clicked, this, [this, invert] { smartInvert(invert); });
    styleRow->addWidget(new QLabel(QStringLiteral("Colours:")));
    styleRow->addWidget(styleMenu_);
    styleRow->addStretch();
    styleRow->addWidget(invert);
    layout->addLayout(styleRow);

    auto* hueRow = new QHBoxLayout;
    hueSlider_ = new QSlider(Qt::Horizontal);
    hueSlider_->setObjectName(QStringLiteral("hueSlider"));
    hueSlider_->setRange(-500, 500);  // thousandths of a turn either way
    hueSlider_->setValue(0);
    connect(hueSlider_, &QSlider::valueChanged, this, [this](int) { hueRotateSliderDidChange(hueSlider_); });
    hueRow->addWidget(new QLabel(QStringLiteral("Turn the hues:")));
    hueRow->addWidget(hueSlider_, 1);
    layout->addLayout(hueRow);

    auto* wells = new QGridLayout;
    wells->setHorizontalSpacing(8);
    wells->setVerticalSpacing(6);
    // Paired with colourKeys() by position, so the order has to follow kColours.
    const QStringList titles = {QStringLiteral("Background"), QStringLiteral("Selection"), QStringLiteral("Keywords"),
                                QStringLiteral("Strings"),    QStringLiteral("Numbers"),   QStringLiteral("Variables"),
                                QStringLiteral("Comments"),   QStringLiteral("API functions")};
    const QStringList keys = colourKeys();
    for (int i = 0; i < keys.size(); ++i) {
        auto* well = new KTColorWell;
        // refreshColourWells() finds each well by this name, which is the settings key.
        well->setObjectName(keys.at(i));
        well->setColor(RNColor::colorForKey(keys.at(i)));
        const QString key = keys.at(i);
        connect(well, &KTColorWell::colorChanged, this, [key](const QColor& c) {
            // Stops the circle: when refreshColourWells() copies a setting into the well, the
            // setting already has that colour and nothing is written.
            if (RNColor::colorForKey(key) != c)
                RNColor::setColor(c, key);
        });
        auto* label = new QLabel(titles.at(i));
        // Fills downwards, four to a column, each well with its label to the right: "Variables",
        // at index 5, lands in row 1 with the well in column 2 and the label in column 3.
        const int row = i % 4;
        const int col = (i / 4) * 2;
        wells->addWidget(well, row, col);
        wells->addWidget(label, row, col + 1);
    }
    wells->setColumnStretch(1, 1);
    wells->setColumnStretch(3, 1);
    layout->addLayout(wells);

    scriptSample_ = new QLabel;
    scriptSample_->setObjectName(QStringLiteral("scriptSample"));
    scriptSample_->setTextFormat(Qt::RichText);
    scriptSample_->setMinimumHeight(64);
    scriptSample_->setAutoFillBackground(true);
    scriptSample_->setMargin(6);
    scriptSample_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(scriptSample_);
    layout->addStretch();
    // Puts the content under scriptEditorView_. This has to come before refreshColourWells(),
    // which looks for the wells among that pane's descendants and would find none.
    scroll->setWidget(content);
    refreshColourWells();
    content->setMinimumHeight(content->sizeHint().height());  // scrolls rather than squeezes
    // A content hint of 700 gives a natural height of 738 with the help strip. The property keeps
    // the full value, because fitPaneToScreen() may cut the pane and must be able to grow it back.
    const int natural = content->sizeHint().height() + kHelpStrip;
    scriptEditorView_->setProperty(kNaturalHeight, natural);
    scriptEditorView_->resize(kPaneWidth, natural);
}

// Works out the tallest pane that fits: the screen less the window's frame and less whatever the
// window holds besides the content area. With a screen of 800, a frame of 30 and 60 for the
// toolbar, 710 remain. The content area must be in the window for this, so animateToView() puts it
// back first.
int DVPreferencesSystem::paneRoomOnScreen() const
{
    if (!prefWindow_)
        return 0;
    const QRect screen = KTEnvironment::screenRect();
    const int decoration = qMax(0, prefWindow_->frameGeometry().height() - prefWindow_->height());
    const int chrome = prefWindow_->height() - contentView_->height();
    return screen.height() - decoration - chrome;
}

void DVPreferencesSystem::fitPaneToScreen(QWidget* view) const
{
    // Only a pane that carries the property is resized; the others keep the height they were built
    // with.
    const QVariant natural = view ? view->property(kNaturalHeight) : QVariant();
    if (!natural.isValid())
        return;
    const int room = paneRoomOnScreen();
    // A natural height of 738 with room for 710 gives 710. Room of 120 or less is not used as a
    // limit, and the pane keeps its natural height.
    const int height = room > 120 ? qMin(natural.toInt(), room) : natural.toInt();
    if (view->height() != height)
        view->resize(view->width(), height);
}

void DVPreferencesSystem::buildSecurityView()
{
    securityView_ = pane(kPaneWidth, securityHeight - toolbar_->widget()->sizeHint().height(), QStringLiteral("securityView"));
    auto* layout = new QVBoxLayout(securityView_);
    layout->setContentsMargins(28, 18, 28, 18);
    layout->addWidget(sectionLabel(QStringLiteral("Privacy")));
    layout->addWidget(settingCheckBox(QStringLiteral("Send my contact details with feedback"), QStringLiteral("DVSendContactDetails"), this));
    layout->addStretch();
}

void DVPreferencesSystem::buildAdvancedView()
{
    advancedView_ = pane(kPaneWidth, 160, QStringLiteral("advancedView"));
    auto* layout = new QVBoxLayout(advancedView_);
    layout->setContentsMargins(28, 18, 28, 18);
    layout->addWidget(sectionLabel(QStringLiteral("Advanced")));
    layout->addWidget(noteLabel(QStringLiteral("There is nothing to change here.")));
    layout->addStretch();
}

void DVPreferencesSystem::buildHelp()
{
    // A child of the window and not of a pane, so one button serves whichever pane is on view.
    auto* help = new QToolButton(prefWindow_);
    help->setObjectName(QStringLiteral("helpButtonView"));
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    help->setFixedSize(22, 22);
    help->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #9a9a9a; border-radius: 11px; background: qlineargradient("
                                       "x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e2e2e2); font-weight: bold; color: #333; }"
                                       "QToolButton:pressed { background: #cfcfcf; }"));
    connect(help, &QToolButton::clicked, this, [this, help] { helpButton(help); });
    helpButtonView_ = help;
    // The button is in no layout; the filter calls placeHelpButton() each time the window changes
    // size.
    prefWindow_->installEventFilter(this);

    // Built once and owned by the window. helpButton() opens it and endSheet() only hides it, so
    // the same dialog serves again.
    helpWindow_ = new QDialog(prefWindow_);
    helpWindow_->setObjectName(QStringLiteral("helpWindow"));
    helpWindow_->setWindowTitle(QStringLiteral("Preferences Help"));
    helpWindow_->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(helpWindow_);
    auto* text = new QTextBrowser;
    text->setOpenExternalLinks(false);
    text->setHtml(QStringLiteral(
        "<h3>Preferences</h3>"
        "<p><b>UI</b> chooses how windows behave: animations, the welcome window and splash screen at start, "
        "whether Kelto looks for a new version at start, "
        "the look of the Overview and what a double-click on a heading of the source list does.</p>"
        "<p><b>Data</b> chooses how dates and times appear in records whose field uses the default style. "
        "The examples next to the pop-ups follow your choice at once.</p>"
        "<p><b>Script Editor</b> chooses the font and colours of script text. Pick a built-in colour style, "
        "turn all token colours around the colour wheel with the slider, or invert their brightness for "
        "a dark background. A click on a colour well changes that one colour.</p>"
        "<p>Every change applies at once to all open documents.</p>"));
    text->setMinimumSize(380, 240);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    connect(ok, &QPushButton::clicked, this, [this, ok] { endSheet(ok); });
    layout->addWidget(buttons);
}

// Handles two resizes. That of the window moves the help button into its corner; that of the
// content area stretches the child panes to the new width and keeps their heights, which belong to
// each pane. The event is passed on in both cases.
bool DVPreferencesSystem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == prefWindow_)
            placeHelpButton();
        else if (watched == contentView_)
            for (QObject* child : contentView_->children())
                if (auto* view = qobject_cast<QWidget*>(child); view && !view->isWindow())
                    view->resize(contentView_->width(), view->height());
    }
    return QObject::eventFilter(watched, event);
}

// Keeps the button 14 from the right and 12 from the bottom: in a window of 520 by 600 the
// 22-pixel button sits at (484, 566). Raising it keeps it above a central widget that was put in
// later.
void DVPreferencesSystem::placeHelpButton()
{
    if (!helpButtonView_ || !prefWindow_)
        return;
    helpButtonView_->move(prefWindow_->width() - helpButtonView_->width() - 14,
                          prefWindow_->height() - helpButtonView_->height() - 12);
    helpButtonView_->raise();
}

// ---- toolbar ---------------------------------------------------------------------------------

KTToolbarItem* DVPreferencesSystem::toolbarItemForItemIdentifier(KTToolbar*, const QString& identifier, bool)
{
    struct Entry {
        const char* id;
        const char* label;
        const char* image;
        const char* action;
    };
    // The first column is the identifier the rest of the class uses, the second the text the user
    // sees, and the two differ: "General" reads "UI" and "Formatting" reads "Data". Renaming a
    // label is harmless, renaming an identifier is not.
    static const Entry entries[] = {
        {"General", "UI", "UI_Icon", "switchToGeneral"},
        {"Formatting", "Data", "DataPanelIcon", "switchToFormatting"},
        {"Script Editor", "Script Editor", "Scripts med", "switchToScriptEditor"},
        {"Security", "Security", "PrefSecurity", "switchToSecurity"},
        {"Advanced", "Advanced", "PrefAdvanced", "switchToAdvanced"},
    };
    // An identifier outside the table still gets an item, without label, image or action.
    auto* item = new KTToolbarItem(identifier);
    for (const Entry& e : entries) {
        if (identifier == QLatin1String(e.id)) {
            item->setLabel(QString::fromLatin1(e.label));
            item->setPaletteLabel(QString::fromLatin1(e.label));
            item->setImage(KTImage::named(QString::fromLatin1(e.image)));
            item->setTarget(this);
            item->setAction(e.action);
            return item;
        }
    }
    // Needs the button from buildHelp(); before that the item stays bare. Equal minimum and
    // maximum sizes hold the button at its fixed size.
    if (identifier == QLatin1String("Help") && helpButtonView_) {
        item->setLabel(QStringLiteral("Help"));
        item->setPaletteLabel(QStringLiteral("Help"));
        item->setView(helpButtonView_);
        item->setMinSize(helpButtonView_->size());
        item->setMaxSize(helpButtonView_->size());
        item->setTarget(this);
        item->setAction("helpButton");
    }
    return item;
}

QStringList DVPreferencesSystem::toolbarAllowedItemIdentifiers(KTToolbar*)
{
    return {QStringLiteral("General"), QStringLiteral("Formatting"), QStringLiteral("Script Editor")};
}

QStringList DVPreferencesSystem::toolbarDefaultItemIdentifiers(KTToolbar* toolbar)
{
    return toolbarAllowedItemIdentifiers(toolbar);
}

// While a block animation runs no item can be selected, matching the switch methods, which ignore
// calls during that time. animateToView() has the toolbar ask again once the animation is over.
QStringList DVPreferencesSystem::toolbarSelectableItemIdentifiers(KTToolbar* toolbar)
{
    if (RNBlockAnimator::isAnimating())
        return {};
    return toolbarAllowedItemIdentifiers(toolbar);
}

// ---- panes -----------------------------------------------------------------------------------

QWidget* DVPreferencesSystem::currentView() const
{
    if (!prefWindow_)
        return nullptr;
    QWidget* content = prefWindow_->centralWidget();
    if (!content)
        return nullptr;
    // Children come in stacking order, lowest first. While two panes share the content area during
    // a switch, this finds the lower one, which is the one going out.
    for (QObject* child : content->children())
        if (auto* view = qobject_cast<QWidget*>(child); view && !view->isWindow())
            return view;
    return nullptr;
}

void DVPreferencesSystem::switchToGeneralWithoutAnimation()
{
    if (RNBlockAnimator::isAnimating() || !prefWindow_)
        return;
    // Sets the new height at once and leaves the window's position and width as they are.
    QRect frame = prefWindow_->geometry();
    frame.setHeight(generalHeight);
    prefWindow_->setGeometry(frame);
    generalView_->setParent(contentView_);
    // The width falls back to 520 while the content area has none.
    generalView_->setGeometry(0, 0, contentView_->width() > 0 ? contentView_->width() : kPaneWidth, generalView_->height());
    generalView_->show();
    toolbar_->setSelectedItemIdentifier(QStringLiteral("General"));
}

void DVPreferencesSystem::switchToGeneral(QObject* sender)
{
    if (RNBlockAnimator::isAnimating())
        return;
    // A sender marked with kDontAnimate gets the pane at once; a null sender or any other takes
    // the animated way.
    if (sender && (sender->objectName() == QLatin1String(kDontAnimate)
                   || sender->property("text").toString() == QLatin1String(kDontAnimate))) {
        switchToGeneralWithoutAnimation();
        return;
    }
    animateToView(generalView_);
}

void DVPreferencesSystem::switchToFormatting(QObject*)
{
    if (RNBlockAnimator::isAnimating())
        return;
    // The examples show the present moment, so they are brought up to date just before the pane
    // appears.
    refreshPreviews();
    animateToView(formattingView_);
}

void DVPreferencesSystem::switchToScriptEditor(QObject*)
{
    if (RNBlockAnimator::isAnimating())
        return;
    animateToView(scriptEditorView_);
}

// Swaps the central widget at once while the window's height is animated, instead of sliding a
// pane into the content area. If the pane is already on view, only the height is set again.
void DVPreferencesSystem::switchToSecurity(QObject*)
{
    if (RNBlockAnimator::isAnimating() || !prefWindow_)
        return;
    QRect frame = prefWindow_->geometry();
    frame.setHeight(securityHeight);
    RNViewAnimation::singleAnimator(prefWindow_)->setGeometry(frame);
    if (prefWindow_->centralWidget() == securityView_)
        return;
    // The pane becomes the whole content; the usual content area waits for the next pane.
    QWidget* old = prefWindow_->takeCentralWidget();
    if (old)
        old->setParent(shelf_), old->hide();
    // setCentralWidget() deletes a widget that is still in place, which is why the old one was
    // taken out and put on the shelf first.
    prefWindow_->setCentralWidget(securityView_);
    securityView_->show();
}

// Does nothing during a running block animation, so two switches cannot overlap. Otherwise it
// restores the content area if Security is on view, finds the outgoing pane, works out the new
// window frame, and animates both panes and the frame together.
void DVPreferencesSystem::animateToView(QWidget* view)
{
    if (RNBlockAnimator::isAnimating() || !prefWindow_ || !view)
        return;
    // After the Security pane the usual content area comes back.
    if (prefWindow_->centralWidget() != contentView_) {
        // Taken out before the next setCentralWidget(), which would otherwise delete the Security
        // pane; on the shelf it is kept for another visit.
        QWidget* security = prefWindow_->takeCentralWidget();
        if (security)
            security->setParent(shelf_), security->hide();
        prefWindow_->setCentralWidget(contentView_);
        contentView_->show();
    }
    // Has to follow the restoring above, since currentView() looks inside whatever the central
    // widget is.
    QWidget* old = currentView();
    if (old == view)
        return;
    if (view == generalView_)
        toolbar_->setSelectedItemIdentifier(QStringLiteral("General"));
    else if (view == formattingView_)
        toolbar_->setSelectedItemIdentifier(QStringLiteral("Formatting"));
    else if (view == scriptEditorView_)
        toolbar_->setSelectedItemIdentifier(QStringLiteral("Script Editor"));

    // The top edge of the content stays where it is; the window grows or shrinks below it. A
    // pane taller than the room below moves the window up rather than past the screen's bottom.
    fitPaneToScreen(view);
    QRect frame = prefWindow_->geometry();
    // What surrounds the content area stays the same: a window of 560 with a content area of 500
    // has 60 besides it, so a pane of 300 makes the window 360 high.
    frame.setHeight(prefWindow_->height() - contentView_->height() + view->height());
    const QRect screen = KTEnvironment::screenRect();
    const int decoration = qMax(0, prefWindow_->frameGeometry().height() - prefWindow_->height());
    // On a screen 800 high, a frame from 200 with a height of 700 would end at 899; it moves up to
    // start at 100.
    if (frame.bottom() > screen.bottom())
        frame.moveBottom(screen.bottom());
    // Checked after the bottom edge so that the top wins: the title bar stays on the screen even
    // if the window is too tall for it. With a frame of 30 the content starts no higher than 30
    // below the screen's top.
    if (frame.top() - decoration < screen.top())
        frame.moveTop(screen.top() + decoration);

    // The pane goes in hidden and at its final size, so that the block below can bring it into
    // view.
    view->setVisible(false);
    view->setParent(contentView_);
    view->setGeometry(0, 0, contentView_->width(), view->height());
    view->raise();

    // The fading panes and the window's new frame sit in one block, so they run together and not
    // one after the other.
    RNBlockAnimator::startBlock();
    if (old)
        RNViewAnimation::blockAnimator(old)->setHidden(true);
    RNViewAnimation::blockAnimator(view)->setHidden(false);
    RNViewAnimation::blockAnimator(prefWindow_)->setGeometry(frame);
    RNBlockAnimator::endBlock();
    // At this point the list of selectable items can be empty because the block is running. The
    // second call, 0.05 seconds after the block's duration, lets the toolbar read the full list
    // again.
    toolbar_->validateSelection();
    RNAnimationClock::schedule(RNBlockAnimator::duration() + 0.05, this, [this] { toolbar_->validateSelection(); });
    if (old) {
        // The pane could be deleted before the delay is over; the guarded pointer then turns the
        // removal into nothing.
        QPointer<QWidget> gone = old;
        RNAnimationClock::schedule(removeDelay, this, [this, gone] {
            if (gone)
                removeOldView(gone);
        });
    }
}

void DVPreferencesSystem::removeOldView(QWidget* view)
{
    // A pane that has left the content area in the meantime is not touched.
    if (!view || view->parentWidget() != contentView_)
        return;
    // Out of the content area, kept (hidden) for the next time the pane is chosen.
    view->setParent(shelf_);
    view->hide();
}

// ---- previews, fonts, colours ----------------------------------------------------------------

void DVPreferencesSystem::refreshPreviews()
{
    if (!datePreview_ || !timePreview_)
        return;
    // Read once, so both examples show the same moment.
    const QDateTime now = KTEnvironment::now();
    RNAdditions::setDateStyleString(*dateFormatter_, QString());
    // Without a date style the second example shows the time alone.
    timeFormatter_->setDateStyle(KTDateFormatter::NoStyle);
    RNAdditions::setTimeStyleString(*timeFormatter_, QString());
    datePreview_->setText(dateFormatter_->stringFromDate(now));
    timePreview_->setText(timeFormatter_->stringFromDate(now));
}

void DVPreferencesSystem::showFontInView()
{
    if (!fontView_)
        return;
    KTSettings& s = KTSettings::standard();
    // The label shows the family that was really found, so a stored name that is not installed
    // appears as the fixed-pitch font in use instead.
    const QFont font = fontForName(s.string(QStringLiteral("DVForm_Font_Name")), s.doubleValue(QStringLiteral("DVForm_Font_Size")));
    fontView_->setFont(font);
    fontView_->setText(QStringLiteral("%1 %2 pt").arg(font.family()).arg(font.pointSizeF()));
}

void DVPreferencesSystem::fontButton(QObject*)
{
    // open() returns at once; the choice arrives later in fontPanel(), and a cancelled dialog
    // changes nothing. The dialog frees itself when it closes.
    auto* panel = new QFontDialog(fontView_ ? fontView_->font() : QFont(), prefWindow_);
    panel->setObjectName(QStringLiteral("fontPanel"));
    panel->setWindowTitle(QStringLiteral("Fonts"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFontDialog::DontUseNativeDialog);
    connect(panel, &QFontDialog::fontSelected, this, &DVPreferencesSystem::fontPanel);
    panel->open();
}

void DVPreferencesSystem::fontPanel(const QFont& font)
{
    QString name = postScriptName(font);
    // Either form can be stored, because fontForName() understands both a PostScript name and a
    // family name.
    if (name.isEmpty())
        name = font.family();
    KTSettings& s = KTSettings::standard();
    s.setValue(QStringLiteral("DVForm_Font_Name"), name);
    s.setValue(QStringLiteral("DVForm_Font_Size"), double(font.pointSizeF()));
    // After the two writes the label takes the chosen font itself, with its weight and slant;
    // showFontInView() rebuilds a font from family and size and would lose them.
    if (fontView_) {
        fontView_->setFont(font);
        fontView_->setText(QStringLiteral("%1 %2 pt").arg(font.family()).arg(font.pointSizeF()));
    }
}

void DVPreferencesSystem::highlightingStyleMenu(QComboBox* popUp)
{
    // The title entry is no style name, so setHighlightingStyle() refuses it and the colours stay.
    if (popUp)
        setHighlightingStyle(popUp->currentText());
}

void DVPreferencesSystem::hueRotateSliderDidChange(QSlider* slider)
{
    if (!slider)
        return;
    // The slider gives a position, but the stored colours are already turned, so only the
    // difference is applied. Moving from 100 to 250 turns the hues by 0.25 - 0.1 = 0.15 of a turn.
    const float value = float(slider->value()) / 1000.0f;
    const double d = double(value) - double(previousValue_);
    for (const QString& key : tokenColourKeys()) {
        const QColor c = RNColor::colorForKey(key);
        RNColor::setColor(RNHex::colorByRotatingByAmount(c, d), key);
    }
    // Must follow every turn, or the next move would apply the same stretch again. The position is
    // not reset when a style is chosen, so later moves turn the new colours from where the slider
    // stands.
    previousValue_ = value;
}

void DVPreferencesSystem::smartInvert(QObject*)
{
    const QStringList order = {QStringLiteral("DVForm_Color_Background"), QStringLiteral("DVForm_Color_Selection"),
                               QStringLiteral("DVForm_Color_Keywords"),   QStringLiteral("DVForm_Color_Strings"),
                               QStringLiteral("DVForm_Color_Numbers"),    QStringLiteral("DVForm_Color_Variables"),
                               QStringLiteral("DVForm_Color_APIFunctions"), QStringLiteral("DVForm_Color_Comments")};
    // Unlike the hue slider this includes background and selection, so text and page change
    // brightness together. Each colour is worked out from its own stored value.
    for (const QString& key : order)
        RNColor::setColor(RNHex::smartInvert(RNColor::colorForKey(key)), key);
}

// Copies the stored colours into the wells and redraws the sample. It runs at the end of the
// pane's set-up and again after a change to a "DVForm_" setting.
void DVPreferencesSystem::refreshColourWells()
{
    if (!scriptEditorView_)
        return;
    for (const QString& key : colourKeys())
        if (auto* well = scriptEditorView_->findChild<KTColorWell*>(key)) {
            const QColor c = RNColor::colorForKey(key);
            // An unreadable colour leaves the well as it was, and an equal one is skipped so the
            // well has no change to report.
            if (c.isValid() && well->color() != c)
                well->setColor(c);
        }
    if (!scriptSample_)
        return;
    // Turns a colour setting into the "#" form that the sample's style attributes need.
    auto hex = [](const QString& key) { return QStringLiteral("#") + RNHex::hexString(RNColor::colorForKey(key)); };
    QPalette pal = scriptSample_->palette();
    pal.setColor(QPalette::Window, RNColor::colorForKey(QStringLiteral("DVForm_Color_Background")));
    scriptSample_->setPalette(pal);
    KTSettings& s = KTSettings::standard();
    // Resolved the same way as in showFontInView(), so the sample and the font label agree.
    scriptSample_->setFont(fontForName(s.string(QStringLiteral("DVForm_Font_Name")), s.doubleValue(QStringLiteral("DVForm_Font_Size"))));
    // The arguments go in by number, not in the order of kColours: comment, keyword, variable, API
    // function, string, number. A changed sample has to keep that assignment.
    scriptSample_->setText(
        QStringLiteral("<pre style='margin:0'><span style='color:%1'>// Count the rows of a table</span>\n"
                       "<span style='color:%2'>var</span> <span style='color:%3'>rows</span> = "
                       "<span style='color:%4'>getTable</span>(<span style='color:%5'>\"Customers\"</span>).length + "
                       "<span style='color:%6'>1</span>;</pre>")
            .arg(hex(QStringLiteral("DVForm_Color_Comments")), hex(QStringLiteral("DVForm_Color_Keywords")),
                 hex(QStringLiteral("DVForm_Color_Variables")), hex(QStringLiteral("DVForm_Color_APIFunctions")),
                 hex(QStringLiteral("DVForm_Color_Strings")), hex(QStringLiteral("DVForm_Color_Numbers"))));
}

// ---- help sheet ------------------------------------------------------------------------------

void DVPreferencesSystem::helpButton(QObject*)
{
    // open() does not block; the dialog is modal to the Preferences window, and the code goes on
    // at once.
    if (helpWindow_)
        helpWindow_->open();
}

void DVPreferencesSystem::endSheet(QObject*)
{
    if (helpWindow_)
        helpWindow_->hide();
}

// ---- any change of the settings --------------------------------------------------------------

void DVPreferencesSystem::userDefaultsDidChange(const QString& key)
{
    // A reload that itself writes a setting does not start another round.
    if (reacting_)
        return;
    reacting_ = true;
    // Resets the flag on every way out, including the early return below when there is no document
    // controller. Without that, one such return would stop the window from reacting to any later
    // change.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reacting_};
    refreshPreviews();
    // "DVUIDateFormat" stops at the previews, "DVForm_Color_Strings" also refreshes wells and
    // sample, and "DVForm_Font_Size" the font label on top of that.
    if (key.startsWith(QLatin1String("DVForm_"))) {
        refreshColourWells();
        if (key.startsWith(QLatin1String("DVForm_Font_")))
            showFontInView();
    }
    KTDocumentControllerBase* controller = KTDocumentControllerBase::sharedDocumentController();
    if (!controller)
        return;
    // Runs for a change of any key, not just those that alter how a document looks.
    for (KTDocumentBase* base : controller->documents()) {
        // A document without these services is passed over, so it gets neither the repaint nor the
        // reload.
        auto* document = KTDocumentServices::of(base);
        if (!document)
            continue;
        if (QWidget* window = base->window())
            RNViewAnimation::contentView(window)->update();
        // Posted inside the loop, so observers hear it once for each document that gets this far.
        KTNotificationCenter::defaultCenter().post(QStringLiteral("DVOverviewStyle_Update"));
        if (KTNewSourceList* list = document->sourceList()) {
            // The reload keeps the selected row selected, as the list's own reloads do.
            const int row = list->selectedRow();
            list->reloadData();
            // Selects again only if the reload lost the row and the row still exists: row 7 of a
            // list that now has 5 rows stays unselected. The row number is what is kept, not the
            // object in it.
            if (row >= 0 && list->selectedRow() != row && row < list->numberOfRows())
                list->selectRow(row);
        }
    }
}
