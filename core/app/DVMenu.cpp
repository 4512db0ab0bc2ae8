/*
 * Prepares the application's settings and fonts and then steps through the start-up windows.
 * initialize() comes first, because it registers the defaults that the constructor and later
 * methods read through KTSettings. The constructor marks the run as unfinished, decides whether
 * the welcome window is wanted and sets up a one-shot timer without starting it.
 * loadMainInterface() fills the window slots, and awakeFromNib() shows the first windows and
 * starts the timer, whose timeout runs closeWelcomeScreen(). The current instance and the names of
 * the loaded fonts are shared by the whole process.
 */
#include "core/app/DVMenu.h"

#include "core/app/KTDocumentController.h"
#include "core/data/FDControlArchiver.h"
#include "core/document/MyDocument.h"
#include "core/util/DVWindowHelpers.h"
#include "platform/KTSettings.h"
#include "scripting/KTGlobalScriptConsoleController.h"
#include "scripting/KTSyntaxPrefController.h"
#include "services/AboutBoxWindow.h"
#include "services/DVPreferencesSystem.h"
#include "services/DVWelcomeScreen.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

namespace {
DVMenu* gShared = nullptr;

QString& resourceOverride()
{
    static QString path;
    return path;
}

// PostScript names gathered by loadLocalFonts(). They are kept apart because QFontDatabase lists
// families only, and a required font may be given by its PostScript name.
QStringList& loadedFontNames()
{
    static QStringList names;
    return names;
}

const char* const kRequiredFont = "BitstreamVeraSansMono-Roman";

// The PostScript name (name id 6) of a font file, read from its "name" table.
QString postScriptName(const QString& file)
{
    // The size of 12 has no bearing on the result, since only the raw table is read.
    QRawFont raw(file, 12);
    if (!raw.isValid())
        return QString();
    const QByteArray table = raw.fontTable("name");
    if (table.size() < 6)
        return QString();
    const auto* data = reinterpret_cast<const uchar*>(table.constData());
    const int count = qFromBigEndian<quint16>(data + 2);
    const int storage = qFromBigEndian<quint16>(data + 4);
    // The header takes 6 bytes and each record 12, so record 0 starts at byte 6 and record 1 at
    // byte 18. The numbers are big-endian.
    for (int i = 0; i < count; ++i) {
        const int rec = 6 + i * 12;
        // A table shorter than its count claims ends the search, as later records would lie even
        // further out.
        if (rec + 12 > table.size())
            break;
        const int platform = qFromBigEndian<quint16>(data + rec);
        const int nameId = qFromBigEndian<quint16>(data + rec + 6);
        const int length = qFromBigEndian<quint16>(data + rec + 8);
        const int offset = qFromBigEndian<quint16>(data + rec + 10);
        // Text position is storage plus offset: with storage 30, offset 10 and length 4 the name
        // is bytes 40 to 43. A record whose text would run past the table is passed over and the
        // next one tried.
        if (nameId != 6 || storage + offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(storage + offset, length);
        if (platform == 1)
            return QString::fromLatin1(bytes);
        // These platforms store UTF-16 big-endian, so bytes 00 42 give "B"; an odd last byte is
        // dropped. Names of other platforms are skipped and the loop goes on.
        if (platform == 0 || platform == 3) {
            QString text;
            for (int j = 0; j + 1 < bytes.size(); j += 2)
                text += QChar(qFromBigEndian<quint16>(bytes.constData() + j));
            return text;
        }
    }
    return QString();
}


QVariant archivedRed() { return FDControlArchiver::archiveControl(QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f)); }
}  // namespace

DVMenu* DVMenu::sharedInstance() { return gShared; }

// Written out by hand because a QVariantMap sorts by key and loses the order of insertion. A
// setting added to defaultSettings() has to be added here too, at the same place.
QStringList DVMenu::defaultSettingKeys()
{
    return {QStringLiteral("DVSmallSidebar"),     QStringLiteral("DVSidebarIconsOnly"),
            QStringLiteral("DVShowWelcomeScreen"), QStringLiteral("DVShowSplashScreen"),
            QStringLiteral("DVAllowSQLEditor"),   QStringLiteral("Animations"),
            QStringLiteral("ExtremeAnimations"),  QStringLiteral("SUCheckAtStartup"),
            QStringLiteral("DVPromptWhenDelete"), QStringLiteral("DVOverviewStyle"),
            QStringLiteral("DVSourceListAction"), QStringLiteral("KTConsoleSesssionHalfLife"),
            QStringLiteral("DVForm_Font_Size"),   QStringLiteral("DVUIDateFormat"),
            QStringLiteral("DVUITimeFormat"),     QStringLiteral("DVForm_Color_Background")};
}

QVariantMap DVMenu::defaultSettings()
{
    QVariantMap d;
    d.insert(QStringLiteral("DVSmallSidebar"), false);
    d.insert(QStringLiteral("DVSidebarIconsOnly"), false);
    d.insert(QStringLiteral("DVShowWelcomeScreen"), true);
    d.insert(QStringLiteral("DVShowSplashScreen"), false);
    d.insert(QStringLiteral("DVAllowSQLEditor"), false);
    d.insert(QStringLiteral("Animations"), true);
    d.insert(QStringLiteral("ExtremeAnimations"), false);
    // The update checker's check at start.
    d.insert(QStringLiteral("SUCheckAtStartup"), true);
    d.insert(QStringLiteral("DVPromptWhenDelete"), true);
    d.insert(QStringLiteral("DVOverviewStyle"), QStringLiteral("Perforated"));
    d.insert(QStringLiteral("DVSourceListAction"), QStringLiteral("Create a new object"));
    d.insert(QStringLiteral("KTConsoleSesssionHalfLife"), 2592000.0);
    d.insert(QStringLiteral("DVForm_Font_Size"), 11.0);
    d.insert(QStringLiteral("DVUIDateFormat"), 2);
    d.insert(QStringLiteral("DVUITimeFormat"), 2);
    d.insert(QStringLiteral("DVForm_Color_Background"), archivedRed());
    return d;
}

// An empty override means Qt's built-in resources, so the fonts are then looked for in ":/fonts".
QString DVMenu::resourcePath() { return resourceOverride().isEmpty() ? QStringLiteral(":") : resourceOverride(); }
void DVMenu::setResourcePathOverride(const QString& path) { resourceOverride() = path; }

bool DVMenu::loadLocalFonts(QString* error, const QStringList& requiredFonts)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString resources = resourcePath();
    if (resources.isEmpty())
        return fail(QStringLiteral("Failed to load fonts! no resource path..."));
    const QString folder = resources + QStringLiteral("/fonts");
    if (!QFileInfo::exists(folder))
        return fail(QStringLiteral("Failed to load fonts! Font folder not found..."));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")},
                                                     QDir::Files, QDir::Name);
    // The first file that can't be activated ends the whole call with a failure; fonts activated
    // before it stay active and their names stay listed.
    for (const QString& name : files) {
        const QString file = folder + QLatin1Char('/') + name;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            return fail(QStringLiteral("Failed to acivate fonts!"));
        const QString ps = postScriptName(file);
        if (!ps.isEmpty() && !loadedFontNames().contains(ps))
            loadedFontNames().append(ps);
    }
    // Asked for only after the loop, so the fonts just activated count. A folder without font
    // files is no failure in itself; it fails only if a required font is not available otherwise.
    const QStringList available = availableFonts();
    for (const QString& font : requiredFonts)
        if (!available.contains(font))
            return fail(QStringLiteral("Required font not found:%1").arg(font));
    return true;
}

QStringList DVMenu::availableFonts()
{
    QStringList names = QFontDatabase::families();
    names += loadedFontNames();
    return names;
}

// A boolean may come back from the settings as a real bool or as the text "true" or "false"; both
// forms end up as "1" or "0", so callers compare with "1" alone. Other values keep their text, and
// a missing one gives an empty string.
QString DVMenu::settingText(const QString& key)
{
    const QVariant v = KTSettings::standard().value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QString text = v.toString();
    if (text == QLatin1String("true"))
        return QStringLiteral("1");
    if (text == QLatin1String("false"))
        return QStringLiteral("0");
    return text;
}

void DVMenu::initialize()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call that comes back here during it returns at once.
    done = true;
    KTDocumentController::sharedDocumentController();
    const QVariantMap defaults = defaultSettings();
    KTGlobalScriptConsoleController::sharedController();
    KTSettings& settings = KTSettings::standard();
    settings.registerDefaults(defaults);
    // KTSyntaxHighlighting and DVForm_Color_Keywords are not among the defaults registered above,
    // so that registration alone does not satisfy these checks.
    if (!settings.value(QStringLiteral("KTSyntaxHighlighting")).isValid())
        KTSyntaxPrefController::setStyleNamed(KTSyntaxPrefController::defaultStyleName());
    // One missing colour is enough to install the whole "Default" style.
    if (!settings.value(QStringLiteral("DVForm_Color_Background")).isValid()
        || !settings.value(QStringLiteral("DVForm_Color_Keywords")).isValid())
        DVPreferencesSystem::setHighlightingStyle(QStringLiteral("Default"));
    QString error;
    // A font failure does not stop the start: it selects the fallback name in chooseFormFont() and
    // is written to the log, where success reads "(null)".
    const bool activated = loadLocalFonts(&error, {QString::fromLatin1(kRequiredFont)});
    chooseFormFont(activated);
    qInfo().noquote() << QStringLiteral("err1 = %1").arg(activated ? QStringLiteral("(null)") : error);
}

void DVMenu::chooseFormFont(bool activated)
{
    KTSettings& settings = KTSettings::standard();
    // A name already chosen is kept, even when the fonts could not be activated.
    if (settings.string(QStringLiteral("DVForm_Font_Name")).isEmpty())
        settings.setValue(QStringLiteral("DVForm_Font_Name"),
                          activated ? QString::fromLatin1(kRequiredFont) : QStringLiteral("Monaco"));
}

DVMenu::DVMenu(QObject* parent)
    : QObject(parent)
{
    KTSettings& settings = KTSettings::standard();
    // Stays true if the process dies; only applicationWillTerminate() sets it back to false.
    // Without an application object nothing is connected to call that method.
    settings.setValue(QStringLiteral("oldShutdownBad"), true);
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &DVMenu::applicationWillTerminate);
    gShared = this;
    documentController_ = KTDocumentController::sharedDocumentController();
    settings.setValue(QStringLiteral("First Time"), QStringLiteral("NO"));
    const QVariant show = settings.value(QStringLiteral("DVShowWelcomeScreen"));
    // A setting that is missing altogether counts as yes.
    if (!show.isValid() || settingText(QStringLiteral("DVShowWelcomeScreen")) == QLatin1String("1"))
        shouldOpenWelcomeScreen_ = true;
    welcomeTimer_.setSingleShot(true);
    welcomeTimer_.setInterval(350);
    connect(&welcomeTimer_, &QTimer::timeout, this, &DVMenu::closeWelcomeScreen);
}

DVMenu::~DVMenu()
{
    // A newer controller may have taken the shared place, and it must not be cleared by an older
    // one going away.
    if (gShared == this)
        gShared = nullptr;
}

// Fills only the empty slots, so windows set beforehand are kept and a second call makes nothing
// new. The slots are QPointers, so a window destroyed elsewhere reads as empty and is made again.
void DVMenu::loadMainInterface()
{
    if (!aboutWindow_)
        aboutWindow_ = new AboutBoxWindow;
    if (!blankWindow_) {
        auto* blank = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::NoDropShadowWindowHint);
        blank->setObjectName(QStringLiteral("blankWindow"));
        blank->setAttribute(Qt::WA_TranslucentBackground);
        blank->setAttribute(Qt::WA_NoSystemBackground);
        blank->resize(200, 100);
        blankWindow_ = blank;
    }
    if (!welcomeScreen_)
        welcomeScreen_ = DVWelcomeScreen::sharedWelcomeWindow();
}

void DVMenu::applicationWillTerminate()
{
    // Synced at once, because the process is about to end.
    KTSettings::standard().setValue(QStringLiteral("oldShutdownBad"), false);
    KTSettings::standard().sync();
}

// Needs the windows and the SQL editor item to be in place already, since empty slots are silently
// skipped.
void DVMenu::awakeFromNib()
{
    if (!KTSettings::standard().boolValue(QStringLiteral("DVAllowSQLEditor")) && sqlEditor_) {
        // The item is taken out of each widget that shows it, but the action itself lives on.
        for (QObject* holder : sqlEditor_->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(holder))
                widget->removeAction(sqlEditor_);
    }
    if (settingText(QStringLiteral("DVShowSplashScreen")) == QLatin1String("1")) {
        showAboutWindow();
        shouldCloseSplashWindow_ = true;
    }
    // Comes after the splash, so the blank window is raised last and takes the activation.
    showBlank();
    welcomeTimer_.start();
}

void DVMenu::showAboutWindow()
{
    if (!aboutWindow_)
        return;
    DVCenterWindow(aboutWindow_, false);
    aboutWindow_->show();
    aboutWindow_->raise();
    if (auto* about = qobject_cast<AboutBoxWindow*>(aboutWindow_))
        about->enableBlurForWindow(about);
}

void DVMenu::showBlank()
{
    if (!blankWindow_)
        return;
    DVCenterWindow(blankWindow_, false);
    blankWindow_->setWindowOpacity(1.0);
    blankWindow_->show();
    blankWindow_->raise();
    blankWindow_->activateWindow();
}

// Besides hiding the splash and the blank window, this opens the welcome window if the constructor
// found it wanted. The About window is hidden only when it served as the splash, so one opened by
// other means stays.
void DVMenu::closeWelcomeScreen()
{
    if (shouldCloseSplashWindow_ && aboutWindow_)
        aboutWindow_->hide();
    if (blankWindow_)
        blankWindow_->hide();
    if (shouldOpenWelcomeScreen_ && welcomeScreen_) {
        DVCenterWindow(welcomeScreen_, false);
        welcomeScreen_->show();
        welcomeScreen_->raise();
        welcomeScreen_->activateWindow();
    }
}

MyDocument* DVMenu::currentDocument() const
{
    // Gives null when there is no controller, no current document, or a document of another class,
    // so callers have to check.
    return documentController_ ? qobject_cast<MyDocument*>(documentController_->currentDocument()) : nullptr;
}
