#pragma once
// The application controller: registers the default settings and activates the application's
// own fonts before anything else (initialize), marks the run as not yet ended cleanly, and runs
// the start-up window sequence: an optional splash (the About window), a transparent blank
// window, and 0.35 s later the welcome window. Every application-wide action finds its document
// through currentDocument().

#include <QAction>
#include <QObject>
#include <QWidget>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class MyDocument;
class KTDocumentController;

class DVMenu : public QObject {
    Q_OBJECT
public:
    // The one controller of the run (nothing before it was made).
    static DVMenu* sharedInstance();

    // Runs once, before the first controller is made (later calls do nothing): makes the shared
    // document controller, registers the default settings, makes the script console, installs
    // the default colour theme and highlighting colours when there are none, and activates the
    // fonts of the application's "fonts" folder.
    static void initialize();
    // The registered default settings, in the order they are built.
    static QVariantMap defaultSettings();
    static QStringList defaultSettingKeys();

    // The application's resources; the fonts folder is "<resource path>/fonts".
    static QString resourcePath();
    static void setResourcePathOverride(const QString& path);  // tests; empty: the real one
    // Activates every font file of the fonts folder for this process and checks that each
    // required font (a PostScript or family name) is available. On failure answers NO with the
    // reason in error.
    static bool loadLocalFonts(QString* error, const QStringList& requiredFonts);
    // Sets DVForm_Font_Name when it is empty or missing: the application's own monospaced font
    // when the fonts were activated, else "Monaco".
    static void chooseFormFont(bool activated);
    // Names of the fonts available to the process (families and PostScript names).
    static QStringList availableFonts();

    // A setting read as text, with a stored or registered boolean reading "1" or "0".
    static QString settingText(const QString& key);

    explicit DVMenu(QObject* parent = nullptr);  // the designated initialiser
    ~DVMenu() override;

    // The main interface's windows: the About window (also the splash), the blank window and
    // the welcome window. loadMainInterface() makes them; tests may set their own.
    void loadMainInterface();
    QWidget* aboutWindow() const { return aboutWindow_; }
    QWidget* blankWindow() const { return blankWindow_; }
    QWidget* welcomeScreen() const { return welcomeScreen_; }
    void setAboutWindow(QWidget* w) { aboutWindow_ = w; }
    void setBlankWindow(QWidget* w) { blankWindow_ = w; }
    void setWelcomeScreen(QWidget* w) { welcomeScreen_ = w; }
    // The SQL editor item of the application menu, removed at start unless DVAllowSQLEditor.
    QAction* sqlEditor() const { return sqlEditor_; }
    void setSqlEditor(QAction* item) { sqlEditor_ = item; }

    KTDocumentController* documentController() const { return documentController_; }
    bool shouldOpenWelcomeScreen() const { return shouldOpenWelcomeScreen_; }
    bool shouldCloseSplashWindow() const { return shouldCloseSplashWindow_; }
    // The 0.35 s one-shot timer that ends the start-up sequence (running after awakeFromNib).
    QTimer* welcomeTimer() { return &welcomeTimer_; }

    void applicationWillTerminate();
    void awakeFromNib();
    void showBlank();
    void showAboutWindow();
    void closeWelcomeScreen();

    MyDocument* currentDocument() const;

private:
    QPointer<QWidget> aboutWindow_;
    QPointer<QWidget> blankWindow_;
    QPointer<QWidget> welcomeScreen_;
    QPointer<QAction> sqlEditor_;
    KTDocumentController* documentController_ = nullptr;
    bool shouldOpenWelcomeScreen_ = false;
    bool shouldCloseSplashWindow_ = false;
    QTimer welcomeTimer_;
};
