#pragma once
// The colour themes of script text, and the Script Editor preference pane that edits them.
//
// A theme is a dictionary: for each category title T, under "KTSyntax " + T, a dictionary with
// "FG" and "BG" (colour strings "r g b a", six decimals each) and the booleans "Bold", "Italic"
// and "Underline". Other keys stay in the dictionary and are not read. Theme files are property
// lists named as the theme, kept in the user's "Styles" folder and in the program's resources
// (":/Styles": "Cupertino", the default, and "Blank", used when colouring is off).
//
// Settings: "KTSyntaxHighlighting" the current theme (the colouring engine follows it),
// "KTSyntaxThemeTitle" the name last loaded, "KTSyntaxHasChanged" whether the current theme was
// edited in the pane and neither saved as a theme nor discarded.
//
// The static operations are the theme store, used at start and by the colouring engine. An
// instance is the pane: its view() is what the preferences window shows as "Script Editor".
// Every edit in the pane writes the whole theme back to the settings at once.

#include "platform/KTFileStamp.h"
#include "scripting/colouring/NSColor_Operations.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class KTSyntaxPrefColorWell;
class KTSyntaxPrefSlider;
class KTSyntaxPrefTableView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

class KTSyntaxPrefController : public QObject {
    Q_OBJECT
public:
    // ---- theme store ----
    static QString defaultStyleName() { return QStringLiteral("Cupertino"); }
    // The user's theme folder and the program's.
    static QString appSupportDir();
    static QString resourcesStylesDir() { return QStringLiteral(":/Styles"); }
    // Points the user's folder elsewhere (tests and tools); empty: the usual folder.
    static void setAppSupportDir(const QString& path);
    // Creates the user's folder; answers true when that failed (callers need not care).
    static bool createDirectories();
    // The program's themes, then the user's, in folder order; names beginning with "." left out.
    // A name in both folders is listed twice.
    static QStringList styleNames();
    // The user's file of that name first, then the program's; empty when there is none or the
    // name could lead out of the folders.
    static QString pathOfStyleNamed(const QString& name);
    // Loads the theme into "KTSyntaxHighlighting" and its name into "KTSyntaxThemeTitle".
    // Answers false and changes nothing for a name not listed, no file, or a file that is no
    // dictionary with at least one entry (theme files are read bounded).
    static bool setStyleNamed(const QString& name);
    // The theme file's dictionary; nothing when the file is no usable theme.
    static std::optional<QVariantMap> readStyleFile(const QString& path, QString* error = nullptr);

    static QStringList colorTitles();
    static QString themeKey(const QString& title) { return QStringLiteral("KTSyntax ") + title; }
    static QVariantMap currentTheme();

    // The category's foreground or background colour; when the theme lacks it, near-black
    // (0.001 each, opaque) for the foreground and clear white for the background.
    static KTCalibratedColor colorForTitle(const QString& title, bool foreground);
    // "r g b a": numbers that are missing read as 0; red, green and blue all 0 read as 0.001.
    // *ok is false when the text holds no number at all.
    static KTCalibratedColor rgbaStringToColor(const QString& text, bool* ok = nullptr);
    static QString colorToRgbaString(const KTCalibratedColor& colour);
    // A write to a category that has no entry in the current theme changes nothing.
    static void setColor(const KTCalibratedColor& colour, const QString& title, bool foreground);
    static bool textAttribute(const QString& attribute, const QString& title);
    static void setTextAttribute(const QString& attribute, bool on, const QString& title);
    static bool hasChangedColors();
    static void setHasChangedColors(bool changed);

    // Writes the current theme, unsaved edits included, to the path as an XML property list.
    static bool exportCurrentStyle(const QString& path);

    // The question asked before edits are dropped. Tests install an answer instead of the alert.
    struct SaveAnswer {
        enum Button { Save, Cancel, DontSave } button = DontSave;
        QString name;
    };
    using SaveResponder = std::function<SaveAnswer(bool allowCancel)>;
    static void setSaveResponder(SaveResponder responder);

    // ---- the pane ----
    // withFontRow: the pane's own font field and button (the preferences window, which has a
    // font row of its own, leaves them out).
    explicit KTSyntaxPrefController(QObject* parent = nullptr, bool withFontRow = true);
    ~KTSyntaxPrefController() override;

    QWidget* view() const { return view_; }
    QComboBox* themeMenuButton() const { return themeMenuButton_; }
    QCheckBox* enableButton() const { return enableButton_; }
    KTSyntaxPrefTableView* table() const { return table_; }
    KTSyntaxPrefSlider* hueSlider() const { return hueSlider_; }
    QPushButton* invertButton() const { return invertButton_; }
    QLabel* fontTextField() const { return fontTextField_; }
    const QHash<QString, KTSyntaxPrefColorWell*>& colorWells() const { return colorWells_; }
    float previousValue() const { return previousValue_; }

    void refreshTable();
    void setupFont();
    // The pop-up's choice: asks about unsaved edits (without Cancel), then loads the theme.
    void themeMenuButton(const QString& name);
    // The checkbox has just turned on or off.
    void enableButton(bool on);
    void colorWellAction(KTSyntaxPrefColorWell* well);
    void invert();
    // Turns every colour by the slider's value less the value at the last turn.
    void hue(float value);
    void sliderEnded();
    void fontSelectButton();
    void fontPanel(const QFont& font);
    // A click in a Bold, Italic or Underline cell.
    void toggleAttribute(int row, int column);

    enum class ImportResult { Imported, Declined, AlreadyExists, NotAStyle, CopyFailed };
    // Copies a theme file into the user's folder under its file name and, unless the user keeps
    // unsaved edits, loads it. A name in use or a file that is no theme is refused.
    ImportResult importStyleFile(const QString& path);
    // Segment 0: the import sheet; any other: the export sheet.
    void importExport(int segment);

    // Answers whether the caller may go on: without unsaved edits at once; otherwise after the
    // user saved them under a name, let them go, or (only when allowCancel) cancelled (false).
    bool forkCurrentStyle(bool allowCancel);

private:
    // Writes the current theme to file, which may replace only what the person agreed to (as the
    // export panel's question showed it); written by someone else since, it is asked again.
    void writeStyleAsAgreed(QWidget* window, const QString& file, const KTFileStamp& agreed);
    void awakeFromNib();
    void rebuildThemeMenu();
    void rewriteAllColours(const std::function<KTCalibratedColor(const KTCalibratedColor&)>& change);

    QWidget* view_ = nullptr;
    QComboBox* themeMenuButton_ = nullptr;
    QCheckBox* enableButton_ = nullptr;
    KTSyntaxPrefTableView* table_ = nullptr;
    QPushButton* invertButton_ = nullptr;
    KTSyntaxPrefSlider* hueSlider_ = nullptr;
    QPushButton* fontSelectButton_ = nullptr;
    QLabel* fontTextField_ = nullptr;
    QHash<QString, KTSyntaxPrefColorWell*> colorWells_;
    QHash<QString, KTSyntaxPrefColorWell*> backgroundColorWells_;
    QFont nameFont_;
    float previousValue_ = 0.0f;
    bool refreshing_ = false;
};
