#pragma once
// The application-wide preferences window: a toolbar of panes ("UI", "Data", "Script Editor")
// over a content area whose height follows the pane shown. Every control reads and writes the
// user's settings directly; the controller adds the script font chooser, the built-in
// highlighting styles with hue rotation and brightness inversion of the script colours, live
// previews of the date and time styles, a help sheet, and the reaction to every change of the
// settings: document windows redraw, the Overview tabs restyle and the source lists reload.
//
// One controller per run, made on first use by sharedManager(); it and its window live until
// the application quits (closing the window only hides it).

#include "platform/KTToolbarDelegate.h"
#include "services/DVPreferencesSystemWindow.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class KTDateFormatter;
class KTSyntaxPrefController;
class KTToolbar;
class QColor;
class QComboBox;
class QDialog;
class QLabel;
class QSlider;
class QWidget;

class DVPreferencesSystem : public QObject, public KTToolbarDelegate, public KTToolbarSelectableDelegate {
    Q_OBJECT
public:
    // The one controller: made when missing, its window brought to the front and made key on
    // every call.
    static DVPreferencesSystem* sharedManager();
    // The controller when one was made, without showing anything.
    static DVPreferencesSystem* existingManager();
    // The first call makes the shared controller; every later call answers nothing.
    static DVPreferencesSystem* alloc();

    // "Default" and "Xcode", or "TextMate" (names compared exactly): writes the eight
    // DVForm_Color_ settings with that style's colours (archived colours). Any other name
    // changes nothing; answers whether the style was written. Needs no window.
    static bool setHighlightingStyle(const QString& name);
    static QStringList highlightingStyleNames();
    // The eight colour settings, in the order written by a style and by smartInvert.
    static QStringList colourKeys();
    // The six token colours, in the order the hue rotation turns them.
    static QStringList tokenColourKeys();

    ~DVPreferencesSystem() override;

    DVPreferencesSystemWindow* prefWindow() const { return prefWindow_; }
    KTToolbar* toolbar() const { return toolbar_; }
    QWidget* generalView() const { return generalView_; }
    QWidget* securityView() const { return securityView_; }
    QWidget* formattingView() const { return formattingView_; }
    QWidget* advancedView() const { return advancedView_; }
    QWidget* scriptEditorView() const { return scriptEditorView_; }
    // The colour-theme pane inside the Script Editor pane.
    KTSyntaxPrefController* themePane() const { return themePane_; }
    QWidget* helpButtonView() const { return helpButtonView_; }
    QDialog* helpWindow() const { return helpWindow_; }
    QLabel* datePreview() const { return datePreview_; }
    QLabel* timePreview() const { return timePreview_; }
    QLabel* fontView() const { return fontView_; }
    QSlider* hueSlider() const { return hueSlider_; }
    QComboBox* styleMenu() const { return styleMenu_; }
    float previousValue() const { return previousValue_; }
    // The pane shown now (the first view of the content area).
    QWidget* currentView() const;

    static constexpr int generalHeight = 392;   // window height with the General pane
    static constexpr int securityHeight = 237;  // window height with the Security pane
    static constexpr double removeDelay = 0.01;  // seconds after a transition

public slots:
    // A sender whose name or text is "Don't animate" (or the call below) shows the General pane
    // at once; any other animates to it.
    void switchToGeneral(QObject* sender);
    void switchToGeneralWithoutAnimation();
    void switchToFormatting(QObject* sender);
    void switchToScriptEditor(QObject* sender);
    void switchToSecurity(QObject* sender);
    void animateToView(QWidget* view);
    void removeOldView(QWidget* view);

    void fontButton(QObject* sender);
    // Applies a font chosen in the font panel to the script font.
    void fontPanel(const QFont& font);
    void highlightingStyleMenu(QComboBox* popUp);
    void hueRotateSliderDidChange(QSlider* slider);
    void smartInvert(QObject* sender);
    void helpButton(QObject* sender);
    void endSheet(QObject* sender);
    // Any change of the user's settings (key: the setting changed).
    void userDefaultsDidChange(const QString& key);

public:
    // Toolbar delegate.
    KTToolbarItem* toolbarItemForItemIdentifier(KTToolbar* toolbar, const QString& identifier,
                                                bool willBeInsertedIntoToolbar) override;
    QStringList toolbarAllowedItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(KTToolbar* toolbar) override;
    QStringList toolbarSelectableItemIdentifiers(KTToolbar* toolbar) override;

    // The date and time previews as they read now (for the formatting pane and tests).
    void refreshPreviews();
    // The toolbar's height in the window (the content area starts below it).
    int toolbarHeight() const;

private:
    DVPreferencesSystem();
    void init();
    void buildGeneralView();
    void buildFormattingView();
    void buildScriptEditorView();
    void buildSecurityView();
    void buildAdvancedView();
    void buildHelp();
    void showFontInView();
    void refreshColourWells();
    void placeHelpButton();
    // The height a pane may have so that the whole window fits the screen's free area.
    int paneRoomOnScreen() const;
    void fitPaneToScreen(QWidget* view) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<DVPreferencesSystemWindow> prefWindow_;
    QWidget* contentView_ = nullptr;
    QWidget* generalView_ = nullptr;
    QWidget* securityView_ = nullptr;
    QWidget* formattingView_ = nullptr;
    QWidget* advancedView_ = nullptr;
    QWidget* scriptEditorView_ = nullptr;
    KTSyntaxPrefController* themePane_ = nullptr;
    QWidget* helpButtonView_ = nullptr;
    QDialog* helpWindow_ = nullptr;
    QLabel* datePreview_ = nullptr;
    QLabel* timePreview_ = nullptr;
    KTDateFormatter* dateFormatter_ = nullptr;
    KTDateFormatter* timeFormatter_ = nullptr;
    QLabel* fontView_ = nullptr;
    QSlider* hueSlider_ = nullptr;
    QComboBox* styleMenu_ = nullptr;
    QLabel* scriptSample_ = nullptr;
    float previousValue_ = 0.0f;
    KTToolbar* toolbar_ = nullptr;
    QWidget* shelf_ = nullptr;
    bool reacting_ = false;
};
