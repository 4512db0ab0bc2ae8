/*
 * Keeps the colour theme of script text in the user's settings and builds the pane that edits it.
 * Loading a theme copies its dictionary from a file into the settings; edits change that copy and
 * reach a file when the theme is saved or exported. A handler that changes the theme writes the
 * settings and then calls refreshTable, which redraws the pane from them. refreshing_ is raised
 * while code sets the controls, so that their signals are not taken for edits. The has-changed
 * flag marks unsaved edits, which forkCurrentStyle offers to save before another theme replaces
 * them.
 */
#include "scripting/colouring/KTSyntaxPrefController.h"
#include "platform/KTWorkHold.h"

#include "core/util/RNColor.h"
#include "platform/KTEnvironment.h"
#include "platform/KTFilePanel.h"
#include "platform/KTFontName.h"
#include "platform/KTModalAlert.h"
#include "platform/KTPropertyList.h"
#include "platform/KTReplaceChangedQuestion.h"
#include "platform/KTSettings.h"
#include "scripting/colouring/KTEditorFont.h"
#include "scripting/colouring/KTSyntaxPrefCheckCell.h"
#include "scripting/colouring/KTSyntaxPrefColorWell.h"
#include "scripting/colouring/KTSyntaxPrefSlider.h"
#include "scripting/colouring/KTSyntaxPrefTableView.h"
#include "scripting/colouring/SMLSyntaxColouring.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The value is a map from a category's key to its entry, itself a map holding "FG" and "BG" as
// colour strings and "Bold", "Italic" and "Underline" as flags.
const QString kHighlighting = QStringLiteral("KTSyntaxHighlighting");
const QString kThemeTitle = QStringLiteral("KTSyntaxThemeTitle");
const QString kHasChanged = QStringLiteral("KTSyntaxHasChanged");

// Theme files are small: anything larger or deeper is no theme.
KTPropertyListLimits themeLimits()
{
    // readStyleFile hands these limits to the property list reader; the byte limit comes to
    // 1,048,576.
    KTPropertyListLimits limits;
    limits.maxBytes = 1024 * 1024;
    limits.maxDepth = 16;
    limits.maxNodes = 20'000;
    return limits;
}

QString& appSupportOverride()
{
    // A local static is built on first use, so it does not depend on the order in which globals of
    // other files are constructed. setAppSupportDir assigns through the returned reference.
    static QString path;
    return path;
}

KTSyntaxPrefController::SaveResponder& saveResponder()
{
    // While this is empty, forkCurrentStyle shows the real dialog.
    static KTSyntaxPrefController::SaveResponder responder;
    return responder;
}

// A theme name names a file in one folder: nothing that leads elsewhere.
bool isSafeName(const QString& name)
{
    // The leading-dot test also covers "." and "..". Lookup and import both apply this rule before
    // they use a theme name from outside to build a path.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) && name.size() <= 255;
}

QStringList folderEntries(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return {};
    // AllEntries lists folders as well as files; a folder can therefore appear as a name, but
    // readStyleFile refuses to load it.
    QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return n.startsWith(QLatin1Char('.')); }),
                names.end());
    return names;
}

double finiteComponent(double v)
{
    // This test has to come before the clamp: NaN compares false with both bounds and would pass
    // through std::clamp unchanged. Infinity becomes 0 here, while a finite 1.5 becomes 1.
    if (!std::isfinite(v))
        return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

const QStringList& attributeColumns()
{
    // The order matches the table: the attribute at index i is shown in column 3 + i. The same
    // strings are the keys inside a theme entry.
    static const QStringList columns = {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline")};
    return columns;
}

// The save question: an alert with a name field below its texts.
KTSyntaxPrefController::SaveAnswer askToSave(bool allowCancel, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QApplication::applicationName());
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QStringLiteral("<b>Do you want to save the changes you made to the style?</b>"));
    message->setTextFormat(Qt::RichText);
    layout->addWidget(message);
    layout->addWidget(new QLabel(QStringLiteral("Your changes will be lost if you don't save them.")));
    auto* name = new QLineEdit;
    name->setPlaceholderText(QStringLiteral("Name"));
    name->setMinimumWidth(292);
    layout->addWidget(name);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    QPushButton* dontSave = buttons->addButton(QStringLiteral("Don't Save"), QDialogButtonBox::DestructiveRole);
    // A null pointer here records that there is no Cancel button, which decides below what closing
    // the dialog means.
    QPushButton* cancel = allowCancel ? buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole) : nullptr;
    save->setDefault(true);
    layout->addWidget(buttons);
    QPushButton* chosen = nullptr;
    // The clicked button itself is the answer, so the dialog's result code carries nothing. chosen
    // stays null when the dialog is closed by Escape or its window frame.
    QObject::connect(buttons, &QDialogButtonBox::clicked, &dialog, [&](QAbstractButton* b) {
        chosen = qobject_cast<QPushButton*>(b);
        dialog.done(0);
    });
    const KTWorkHold hold(parent);  // what asks stays while the question waits for the person
    dialog.exec();
    KTSyntaxPrefController::SaveAnswer answer;
    if (chosen == save) {
        answer.button = KTSyntaxPrefController::SaveAnswer::Save;
        // The text is passed on as typed; forkCurrentStyle turns it into a usable file name.
        answer.name = name->text();
    } else if (chosen == dontSave) {
        answer.button = KTSyntaxPrefController::SaveAnswer::DontSave;
    } else {
        // Closing the alert counts as Cancel where there is one, else as Don't Save.
        answer.button = cancel ? KTSyntaxPrefController::SaveAnswer::Cancel : KTSyntaxPrefController::SaveAnswer::DontSave;
    }
    return answer;
}

}  // namespace

// ---- theme store -----------------------------------------------------------------------------

QString KTSyntaxPrefController::appSupportDir()
{
    // The override is used as it stands, without "/Styles" added. Setting it to an empty path
    // brings the standard folder back.
    if (!appSupportOverride().isEmpty())
        return appSupportOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Styles");
}

void KTSyntaxPrefController::setAppSupportDir(const QString& path) { appSupportOverride() = path; }

bool KTSyntaxPrefController::createDirectories() { return !QDir().mkpath(appSupportDir()); }

QStringList KTSyntaxPrefController::styleNames()
{
    // The user's folder is made on the way, so listing the themes can write to the disk. Bundled
    // names come first, then the user's, each group sorted by name.
    createDirectories();
    return folderEntries(resourcesStylesDir()) + folderEntries(appSupportDir());
}

QString KTSyntaxPrefController::pathOfStyleNamed(const QString& name)
{
    if (!isSafeName(name))
        return QString();
    // The user's folder is searched first, so a user's theme takes precedence over a bundled one
    // with the same name.
    for (const QString& folder : {appSupportDir(), resourcesStylesDir()}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

std::optional<QVariantMap> KTSyntaxPrefController::readStyleFile(const QString& path, QString* error)
{
    // A folder may carry a theme's name, since pathOfStyleNamed only asks whether the path exists;
    // it is turned away here. The error text is optional for callers.
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("not a file");
        return std::nullopt;
    }
    const std::optional<QVariant> value = KTPropertyList::readFile(path, error, themeLimits());
    if (!value)
        return std::nullopt;
    // An empty dictionary is refused as well, because colorForTitle takes an empty map to mean
    // that no theme is set.
    if (value->typeId() != QMetaType::QVariantMap || value->toMap().isEmpty()) {
        if (error)
            *error = QStringLiteral("not a dictionary with entries");
        return std::nullopt;
    }
    return value->toMap();
}

bool KTSyntaxPrefController::setStyleNamed(const QString& name)
{
    // The name has to be in the list, its path has to resolve and the file has to read as a theme.
    // The settings are written after these checks, so a failure leaves the current theme and title
    // as they were.
    if (!styleNames().contains(name))
        return false;
    const QString path = pathOfStyleNamed(name);
    if (path.isEmpty())
        return false;
    const std::optional<QVariantMap> theme = readStyleFile(path);
    if (!theme)
        return false;
    KTSettings& s = KTSettings::standard();
    // The whole dictionary is stored, so later edits work on this copy and leave the theme file
    // alone.
    s.setValue(kHighlighting, *theme);
    s.setValue(kThemeTitle, name);
    return true;
}

QStringList KTSyntaxPrefController::colorTitles()
{
    // The position in this list is the table row: awakeFromNib fills the rows in this order, and
    // toggleAttribute turns a row back into a title by it. The titles also key the colour wells.
    return {QStringLiteral("Background"),  QStringLiteral("Plain Text"),     QStringLiteral("Insertion Point"),
            QStringLiteral("Keywords"),    QStringLiteral("Numbers"),        QStringLiteral("\"Strings\""),
            QStringLiteral("/Regexes/"),   QStringLiteral("/* Comments */"), QStringLiteral("Classes"),
            QStringLiteral("Functions")};
}

// The caller gets a map of its own, empty when nothing is stored; a change to it takes effect only
// once it is written back with setValue.
QVariantMap KTSyntaxPrefController::currentTheme() { return KTSettings::standard().value(kHighlighting).toMap(); }

KTCalibratedColor KTSyntaxPrefController::rgbaStringToColor(const QString& text, bool* ok)
{
    // Four numbers read one after the other; reading stops at the first that is not one.
    double parts[4] = {0, 0, 0, 0};
    int read = 0;
    // simplified() turns tabs, line ends and runs of blanks into single spaces, so the split
    // yields just the words.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // Checked before the store below, so a fifth number is ignored and the array is not
        // overrun.
        if (read == 4)
            break;
        bool good = false;
        const double v = word.toDouble(&good);
        // Numbers read so far are kept and the rest stay 0: "0.5 0.25 x 1" gives red 0.5, green
        // 0.25, blue 0 and alpha 0.
        if (!good)
            break;
        parts[read++] = finiteComponent(v);
    }
    // One number is enough to count as success; empty text or a first word that is no number
    // reports false.
    if (ok)
        *ok = read > 0;
    KTCalibratedColor c{parts[0], parts[1], parts[2], parts[3]};
    // Pure black is lifted to a near-black grey, so "0 0 0 1" comes back as 0.001, 0.001, 0.001
    // with alpha 1. It is the same near-black that colorForTitle uses as its default text colour.
    if (c.red == 0.0 && c.green == 0.0 && c.blue == 0.0)
        c.red = c.green = c.blue = 0.001;
    return c;
}

QString KTSyntaxPrefController::colorToRgbaString(const KTCalibratedColor& c)
{
    return QString::asprintf("%f %f %f %f", c.red, c.green, c.blue, c.alpha);
}

KTCalibratedColor KTSyntaxPrefController::colorForTitle(const QString& title, bool foreground)
{
    const QVariantMap theme = currentTheme();
    if (!theme.isEmpty()) {
        const QVariantMap entry = theme.value(themeKey(title)).toMap();
        const QString text = entry.value(foreground ? QStringLiteral("FG") : QStringLiteral("BG")).toString();
        // A missing category or an empty colour string falls through to the defaults below, just
        // as a missing theme does.
        if (!text.isEmpty())
            return rgbaStringToColor(text);
    }
    // The defaults are opaque near-black for text and fully transparent white for a background.
    return foreground ? KTCalibratedColor{0.001, 0.001, 0.001, 1.0} : KTCalibratedColor{1.0, 1.0, 1.0, 0.0};
}

void KTSyntaxPrefController::setColor(const KTCalibratedColor& colour, const QString& title, bool foreground)
{
    QVariantMap theme = currentTheme();
    const QString key = themeKey(title);
    // A category that the theme lacks is not added; the colour is then dropped without notice to
    // the caller.
    if (!theme.contains(key))
        return;
    // The maps are copies, so the changed entry goes back into the theme and the theme back into
    // the settings. Leaving out either step would lose the edit.
    QVariantMap entry = theme.value(key).toMap();
    entry.insert(foreground ? QStringLiteral("FG") : QStringLiteral("BG"), colorToRgbaString(colour));
    theme.insert(key, entry);
    KTSettings::standard().setValue(kHighlighting, theme);
}

bool KTSyntaxPrefController::textAttribute(const QString& attribute, const QString& title)
{
    const QVariant v = currentTheme().value(themeKey(title)).toMap().value(attribute);
    // Theme files may hold the flag as text. QVariant::toBool would take a text such as "NO" for
    // true, because it treats just the empty text, "0" and "false" as false; hence the explicit
    // list of words that mean on.
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || v.toString().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    return v.toBool();
}

void KTSyntaxPrefController::setTextAttribute(const QString& attribute, bool on, const QString& title)
{
    QVariantMap theme = currentTheme();
    const QString key = themeKey(title);
    if (!theme.contains(key))
        return;
    QVariantMap entry = theme.value(key).toMap();
    // The flag is stored as a real boolean, which replaces a textual one read from a file.
    entry.insert(attribute, on);
    theme.insert(key, entry);
    KTSettings::standard().setValue(kHighlighting, theme);
}

bool KTSyntaxPrefController::hasChangedColors() { return KTSettings::standard().boolValue(kHasChanged); }

void KTSyntaxPrefController::setHasChangedColors(bool changed) { KTSettings::standard().setValue(kHasChanged, changed); }

bool KTSyntaxPrefController::exportCurrentStyle(const QString& path)
{
    // This writes the theme as it is in the settings, with edits not yet saved under a name. The
    // has-changed flag is left alone.
    return KTPropertyList::writeFile(path, currentTheme());
}

void KTSyntaxPrefController::setSaveResponder(SaveResponder responder) { saveResponder() = std::move(responder); }

bool KTSyntaxPrefController::forkCurrentStyle(bool allowCancel)
{
    // True tells the caller to go on, false that the person cancelled. With nothing changed there
    // is no question to ask.
    if (!hasChangedColors())
        return true;
    // A responder set through setSaveResponder answers in place of the dialog. The dialog hangs on
    // the pane's window when there is a pane.
    const SaveAnswer answer = saveResponder() ? saveResponder()(allowCancel) : askToSave(allowCancel, view_ ? view_->window() : nullptr);
    switch (answer.button) {
    case SaveAnswer::Cancel:
        // Where cancelling is not allowed, a responder may still answer Cancel; it then counts as
        // Don't Save, so the function cannot return false in that case.
        if (allowCancel)
            return false;
        [[fallthrough]];
    case SaveAnswer::DontSave:
        // This clears only the mark. The edited colours stay in the settings until the caller
        // loads another theme over them.
        setHasChangedColors(false);
        return true;
    case SaveAnswer::Save: {
        // A name is a file name in the user's folder: path separators become dashes and
        // leading dots go, so that the theme can neither leave the folder nor hide.
        QString name = answer.name.trimmed();
        name.replace(QLatin1Char('/'), QLatin1Char('-'));
        name.replace(QLatin1Char('\\'), QLatin1Char('-'));
        name.remove(QChar(0));
        // "../Night" has become "..-Night" above and ends as "-Night". The separators are replaced
        // first, so no new leading dot can appear after this loop.
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        if (name.isEmpty())
            return true;
        createDirectories();
        // Cutting to 255 keeps the name within the length that isSafeName accepts, so the saved
        // theme can be found again. The mark is cleared only if the file was written.
        if (KTPropertyList::writeFile(appSupportDir() + QLatin1Char('/') + name.left(255), currentTheme()))
            setHasChangedColors(false);
        return true;
    }
    }
    return true;
}

// ---- the pane --------------------------------------------------------------------------------

KTSyntaxPrefController::KTSyntaxPrefController(QObject* parent, bool withFontRow) : QObject(parent)
{
    // The view starts without a parent; whoever shows the pane places it in a layout or window,
    // and the destructor looks at that.
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("scriptThemePane"));
    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    themeMenuButton_ = new QComboBox;
    themeMenuButton_->setObjectName(QStringLiteral("themeMenuButton"));
    themeMenuButton_->setMinimumWidth(160);
    // activated is sent for the person's choices only, so rebuildThemeMenu can refill the menu and
    // select an item without loading a theme.
    connect(themeMenuButton_, &QComboBox::activated, this, [this](int index) { themeMenuButton(themeMenuButton_->itemText(index)); });
    enableButton_ = new QCheckBox(QStringLiteral("Colour script text"));
    enableButton_->setObjectName(QStringLiteral("enableButton"));
    // The title "Blank" stands for colouring switched off; another title, or none, shows the box
    // ticked.
    enableButton_->setChecked(KTSettings::standard().string(kThemeTitle) != QLatin1String("Blank"));
    // clicked, unlike toggled, is not sent by setChecked, so enableButton can put the tick back
    // without calling itself.
    connect(enableButton_, &QCheckBox::clicked, this, [this](bool on) { enableButton(on); });
    top->addWidget(new QLabel(QStringLiteral("Theme:")));
    top->addWidget(themeMenuButton_);
    top->addStretch();
    top->addWidget(enableButton_);
    layout->addLayout(top);

    table_ = new KTSyntaxPrefTableView;
    table_->setObjectName(QStringLiteral("table"));
    table_->setColumnCount(6);
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Colour"), QStringLiteral("BG"),
                                       QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 6; ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    table_->setColumnWidth(1, 52);
    table_->setColumnWidth(3, 52);
    table_->setColumnWidth(4, 52);
    table_->setColumnWidth(5, 70);
    // The background wells are never filled: their column stays out of sight.
    table_->setColumnHidden(2, true);
    // One delegate serves the three columns. A view does not take ownership of its delegate, so
    // the table is made its parent.
    auto* check = new KTSyntaxPrefCheckCell(table_);
    for (int c = 3; c < 6; ++c)
        table_->setItemDelegateForColumn(c, check);
    // Clicks in the other columns arrive here too; toggleAttribute ignores them.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int column) { toggleAttribute(row, column); });
    // Exactly the ten rows: the pane stays as short as it can.
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + 10 * 22 + 2 * table_->frameWidth());
    // The fixed height above allows 10 rows of 22, that is 220 pixels, besides the header and
    // frame. With the scroll bar off, a title added to colorTitles needs that count raised, or its
    // row is cut off.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(table_);

    auto* bottom = new QHBoxLayout;
    invertButton_ = new QPushButton(QStringLiteral("Invert"));
    invertButton_->setObjectName(QStringLiteral("invertButton"));
    connect(invertButton_, &QPushButton::clicked, this, [this] { invert(); });
    hueSlider_ = new KTSyntaxPrefSlider;
    hueSlider_->setObjectName(QStringLiteral("hueSlider"));
    hueSlider_->setRange(-500, 500);  // thousandths of a turn either way
    hueSlider_->setValue(0);
    // The slider counts in whole numbers: 250 becomes 0.25 of a turn. The guard skips the reset
    // made by sliderEnded.
    connect(hueSlider_, &QSlider::valueChanged, this, [this](int v) {
        if (!refreshing_)
            hue(float(v) / 1000.0f);
    });
    connect(hueSlider_, &KTSyntaxPrefSlider::sliderEnded, this, [this] { sliderEnded(); });
    auto* importButton = new QPushButton(QStringLiteral("Import\u2026"));
    importButton->setObjectName(QStringLiteral("importButton"));
    connect(importButton, &QPushButton::clicked, this, [this] { importExport(0); });
    auto* exportButton = new QPushButton(QStringLiteral("Export\u2026"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(exportButton, &QPushButton::clicked, this, [this] { importExport(1); });
    bottom->addWidget(invertButton_);
    bottom->addWidget(new QLabel(QStringLiteral("Hue:")));
    bottom->addWidget(hueSlider_, 1);
    bottom->addWidget(importButton);
    bottom->addWidget(exportButton);
    layout->addLayout(bottom);

    // The editing aids of the colouring engine, which nothing else lets the user switch.
    SMLSyntaxColouring::registerEditorDefaults();
    auto* aids = new QHBoxLayout;
    // Short titles keep the three on one row of the narrow preferences window.
    struct Switch {
        const char* key;
        const char* title;
        const char* tip;
    };
    const Switch switches[] = {{"HighlightCurrentLine", "Current line", "Highlight the line with the insertion point"},
                               {"ShowMatchingBraces", "Flash brackets", "Flash the matching bracket when one is typed"},
                               {"ColourMultiLineStrings", "Multi-line strings", "Strings may span lines"}};
    for (const auto& [key, label, tip] : switches) {
        auto* box = new QCheckBox(QString::fromUtf8(label));
        box->setToolTip(QString::fromUtf8(tip));
        const QString setting = QString::fromUtf8(key);
        box->setObjectName(setting);
        box->setChecked(KTSettings::standard().boolValue(setting));
        connect(box, &QCheckBox::clicked, this, [setting](bool on) { KTSettings::standard().setValue(setting, on); });
        // The box is the context object, so the connection ends with it. setChecked does not send
        // clicked, so taking over a changed setting does not write it back.
        connect(&KTSettings::standard(), &KTSettings::changed, box, [box, setting](const QString& changed) {
            if (changed == setting)
                box->setChecked(KTSettings::standard().boolValue(setting));
        });
        aids->addWidget(box);
    }
    aids->addStretch();
    layout->addLayout(aids);

    // Without this row fontTextField_ is not created, which is why setupFont and fontSelectButton
    // test it before use.
    if (withFontRow) {
        auto* fontRow = new QHBoxLayout;
        fontTextField_ = new QLabel;
        fontTextField_->setObjectName(QStringLiteral("fontTextField"));
        fontTextField_->setFrameShape(QFrame::StyledPanel);
        fontSelectButton_ = new QPushButton(QStringLiteral("Select\u2026"));
        fontSelectButton_->setObjectName(QStringLiteral("fontSelectButton"));
        connect(fontSelectButton_, &QPushButton::clicked, this, [this] { fontSelectButton(); });
        fontRow->addWidget(new QLabel(QStringLiteral("Font:")));
        fontRow->addWidget(fontTextField_, 1);
        fontRow->addWidget(fontSelectButton_);
        layout->addLayout(fontRow);
    }

    view_->setMinimumHeight(view_->sizeHint().height());
    // This fills the table, the menu and the font label, so they have to exist by now.
    awakeFromNib();

    // Theme changes made elsewhere (a script, another pane) show here too.
    connect(&KTSettings::standard(), &KTSettings::changed, this, [this](const QString& key) {
        // A change that arrives during a refresh is skipped, as it would start refreshTable from
        // within itself.
        if (!refreshing_ && (key == kHighlighting || key == kThemeTitle || key == QLatin1String("DVForm_Font_Name")))
            refreshTable();
    });
}

KTSyntaxPrefController::~KTSyntaxPrefController()
{
    // A view that has been given a parent is deleted by that parent; deleting it here as well
    // would take it out of a window still in use.
    if (view_ && !view_->parent())
        delete view_;
}

void KTSyntaxPrefController::awakeFromNib()
{
    const QStringList titles = colorTitles();
    table_->setRowCount(int(titles.size()));
    for (int row = 0; row < titles.size(); ++row) {
        auto* name = new QTableWidgetItem(titles.at(row));
        table_->setItem(row, 0, name);
        // refreshTable writes to these items without testing for null, so they must exist before
        // its first call. Column 2 gets none, as it is hidden and not written to.
        for (int c = 3; c < 6; ++c)
            table_->setItem(row, c, new QTableWidgetItem);
        auto* well = new KTSyntaxPrefColorWell;
        well->setObjectName(titles.at(row));
        well->setTag(1);
        // The first colour is set before the signal is connected, so it is not taken for an edit.
        well->setColor(colorForTitle(titles.at(row), true).toQColor());
        connect(well, &KTColorWell::colorChanged, this, [this, well](const QColor&) {
            if (!refreshing_)
                colorWellAction(well);
        });
        // The holder's margins keep the well clear of the cell's edges, since a cell widget is
        // stretched to fill its cell.
        auto* holder = new QWidget;
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(6, 1, 6, 1);
        hl->addWidget(well);
        table_->setCellWidget(row, 1, holder);
        // refreshTable recolours the wells through this map, and colorWellAction finds a well's
        // title in it.
        colorWells_.insert(titles.at(row), well);
    }
    refreshTable();
}

void KTSyntaxPrefController::setupFont()
{
    QFont font = KTEditorFont::monaco(11.0);
    QFont named;
    // The table uses 11 points whatever DVForm_Font_Size says. When the named font is not there,
    // the fixed-width font from above stays.
    if (KTEditorFont::fontNamed(KTSettings::standard().string(QStringLiteral("DVForm_Font_Name")), 11.0, &named))
        font = named;
    nameFont_ = font;
    if (fontTextField_) {
        fontTextField_->setFont(font);
        fontTextField_->setText(font.family());
    }
}

void KTSyntaxPrefController::rebuildThemeMenu()
{
    // The text shown is read before the menu is cleared. It serves only when the settings hold no
    // title.
    QString remembered = themeMenuButton_->currentText();
    const QString title = KTSettings::standard().string(kThemeTitle);
    if (!title.isEmpty())
        remembered = title;
    themeMenuButton_->clear();
    themeMenuButton_->addItems(styleNames());
    const int index = themeMenuButton_->findText(remembered);
    // If the remembered name is no longer listed, the combo box stays on the first entry that
    // addItems selected.
    if (index >= 0)
        themeMenuButton_->setCurrentIndex(index);
}

void KTSyntaxPrefController::refreshTable()
{
    // Setting the wells below can send colorChanged; without the flag, that would go through
    // colorWellAction, mark the theme as changed and refresh again.
    refreshing_ = true;
    // This must come first, because the row fonts below start from nameFont_.
    setupFont();
    // The theme keeps its page colour as the "FG" of the Background category, hence the foreground
    // lookup.
    table_->setBackgroundColour(colorForTitle(QStringLiteral("Background"), true).toQColor());
    for (auto it = colorWells_.cbegin(); it != colorWells_.cend(); ++it)
        it.value()->setColor(colorForTitle(it.key(), true).toQColor());
    for (auto it = backgroundColorWells_.cbegin(); it != backgroundColorWells_.cend(); ++it)
        it.value()->setColor(colorForTitle(it.key(), false).toQColor());
    rebuildThemeMenu();

    const QStringList titles = colorTitles();
    for (int row = 0; row < titles.size(); ++row) {
        const QString& title = titles.at(row);
        // The Background row shows its name in the Plain Text colour and underline, with its
        // own bold and italic.
        const QString shownAs = title == QLatin1String("Background") ? QStringLiteral("Plain Text") : title;
        QFont font = nameFont_;
        font.setBold(textAttribute(QStringLiteral("Bold"), title));
        font.setItalic(textAttribute(QStringLiteral("Italic"), title));
        font.setUnderline(textAttribute(QStringLiteral("Underline"), shownAs));
        QTableWidgetItem* name = table_->item(row, 0);
        name->setFont(font);
        name->setForeground(colorForTitle(shownAs, true).toQColor());
        // KTSyntaxPrefCheckCell draws its mark from this role. The row's own title is used here,
        // even for Background.
        for (int i = 0; i < attributeColumns().size(); ++i)
            table_->item(row, 3 + i)->setData(Qt::CheckStateRole,
                                              textAttribute(attributeColumns().at(i), title) ? Qt::Checked : Qt::Unchecked);
    }
    table_->viewport()->update();
    refreshing_ = false;
}

void KTSyntaxPrefController::themeMenuButton(const QString& name)
{
    // Asked before loading, because setStyleNamed overwrites the edited colours. The result can be
    // ignored: without Cancel it is true.
    forkCurrentStyle(false);
    setStyleNamed(name);
    // Refreshing also rebuilds the menu, so a theme just saved is listed, and after a failed load
    // the menu returns to the stored title.
    refreshTable();
}

void KTSyntaxPrefController::enableButton(bool on)
{
    if (on) {
        setStyleNamed(defaultStyleName());
        refreshTable();
        return;
    }
    // Switching colouring off loads the theme "Blank" over the current one, so unsaved edits are
    // offered for saving first.
    if (forkCurrentStyle(true)) {
        setStyleNamed(QStringLiteral("Blank"));
        refreshTable();
    } else {
        // The click has already removed the tick; a cancelled question puts it back, as the theme
        // is still in use.
        enableButton_->setChecked(true);
    }
}

void KTSyntaxPrefController::colorWellAction(KTSyntaxPrefColorWell* well)
{
    const QHash<QString, KTSyntaxPrefColorWell*>& wells = well->tag() == 1 ? colorWells_ : backgroundColorWells_;
    // This is a search by value, which gives an empty string for a well that is not in the map.
    const QString title = wells.key(well);
    if (title.isEmpty())
        return;
    setColor(KTCalibratedColor::fromQColor(well->color()), title, well->tag() == 1);
    setHasChangedColors(true);
    refreshTable();
}

void KTSyntaxPrefController::rewriteAllColours(const std::function<KTCalibratedColor(const KTCalibratedColor&)>& change)
{
    // The changes gather in this copy and are stored once after the loop. Meanwhile colorForTitle
    // still reads the old theme from the settings, so each colour is changed exactly once.
    QVariantMap theme = currentTheme();
    for (const QString& title : colorTitles()) {
        const QString key = themeKey(title);
        if (!theme.contains(key))
            continue;
        QVariantMap entry = theme.value(key).toMap();
        entry.insert(QStringLiteral("FG"), colorToRgbaString(change(colorForTitle(title, true))));
        // A category without a "BG" gets one here, made from the transparent white default.
        entry.insert(QStringLiteral("BG"), colorToRgbaString(change(colorForTitle(title, false))));
        theme.insert(key, entry);
    }
    KTSettings::standard().setValue(kHighlighting, theme);
    // The current line's highlight goes with the text it lies under: inverted with it, its hue
    // turned with it (else light text on a light line after Invert).
    const QString lineKey = QStringLiteral("HighlightLineColourWell");
    const QColor line = RNColor::colorForKey(lineKey);
    // Without a valid stored line colour there is nothing to change, and none is made up.
    if (line.isValid())
        RNColor::setColor(change(KTCalibratedColor::fromQColor(line)).toQColor(), lineKey);
    setHasChangedColors(true);
}

void KTSyntaxPrefController::invert()
{
    rewriteAllColours([](const KTCalibratedColor& c) { return NSColorOperations::invertedColor(c); });
    refreshTable();
}

void KTSyntaxPrefController::hue(float value)
{
    // value is the slider's whole distance from the middle, but the stored colours already carry
    // the earlier turn, so only the difference is applied: moving to 0.1 and then to 0.25 turns by
    // 0.1 and then by 0.15.
    const double delta = double(value) - double(previousValue_);
    rewriteAllColours([delta](const KTCalibratedColor& c) { return NSColorOperations::colorByRotatingByAmount(c, delta); });
    previousValue_ = value;
    refreshTable();
}

void KTSyntaxPrefController::sliderEnded()
{
    // The turn is already in the stored colours, so the next drag has to count from zero again.
    previousValue_ = 0.0f;
    // Without the flag, setValue(0) would call hue, which rewrites the colours and marks the theme
    // as changed even for a turn of zero.
    refreshing_ = true;
    hueSlider_->setValue(0);
    refreshing_ = false;
}

void KTSyntaxPrefController::fontSelectButton()
{
    auto* panel = new QFontDialog(fontTextField_ ? fontTextField_->font() : nameFont_, view_ ? view_->window() : nullptr);
    panel->setObjectName(QStringLiteral("fontPanel"));
    panel->setWindowTitle(QStringLiteral("Fonts"));
    // open() returns at once, so the panel cannot live on the stack; it deletes itself when
    // closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFontDialog::DontUseNativeDialog);
    connect(panel, &QFontDialog::fontSelected, this, &KTSyntaxPrefController::fontPanel);
    panel->open();
}

void KTSyntaxPrefController::fontPanel(const QFont& font)
{
    // The PostScript name is preferred and the family name stands in when there is none;
    // KTEditorFont::fontNamed takes either.
    QString name = KTFontName::postScriptName(QRawFont::fromFont(font));
    if (name.isEmpty())
        name = font.family();
    KTSettings& s = KTSettings::standard();
    s.setValue(QStringLiteral("DVForm_Font_Name"), name);
    s.setValue(QStringLiteral("DVForm_Font_Size"), double(font.pointSizeF()));
    refreshTable();
}

void KTSyntaxPrefController::toggleAttribute(int row, int column)
{
    // Both indexes are checked before they are used on the lists: column 4, for instance, becomes
    // index 1, "Italic".
    if (column < 3 || column > 5 || row < 0 || row >= colorTitles().size())
        return;
    const QString title = colorTitles().at(row);
    const QString attribute = attributeColumns().at(column - 3);
    setHasChangedColors(true);
    setTextAttribute(attribute, !textAttribute(attribute, title), title);
    refreshTable();
}

KTSyntaxPrefController::ImportResult KTSyntaxPrefController::importStyleFile(const QString& path)
{
    // The full file name, extension included, becomes the theme's name.
    const QString name = QFileInfo(path).fileName();
    // Both folders are searched, so an import cannot cover up a bundled theme. An unacceptable
    // name also gives an empty path, which is why isSafeName is asked again below.
    if (!pathOfStyleNamed(name).isEmpty()) {
        KTModalAlert::runModal(QStringLiteral("Style Already Exists"),
                               QStringLiteral("A style with name '%1' already exists").arg(name), QString(),
                               {QStringLiteral("OK")}, view_ ? view_->window() : nullptr);
        return ImportResult::AlreadyExists;
    }
    // Only a file that reads as a theme joins the list: anything else would be listed and then
    // fail to load.
    QString why;
    // The name is tested first; if it fails, the file is not read and why stays empty.
    if (!isSafeName(name) || !readStyleFile(path, &why)) {
        KTModalAlert::runModal(QStringLiteral("Not a Style"),
                               QStringLiteral("The file '%1' is not a colour style.").arg(name), why,
                               {QStringLiteral("OK")}, view_ ? view_->window() : nullptr);
        return ImportResult::NotAStyle;
    }
    createDirectories();
    // QFile::copy does not overwrite, so a file that has appeared under this name since the check
    // above makes it fail.
    if (!QFile::copy(path, appSupportDir() + QLatin1Char('/') + name)) {
        KTEnvironment::beep();
        return ImportResult::CopyFailed;
    }
    // The copy is already made when this question comes. On Cancel the new theme stays in the
    // folder and the refresh lists it, but the current theme remains in use.
    if (!forkCurrentStyle(true)) {
        refreshTable();
        return ImportResult::Declined;
    }
    setStyleNamed(name);
    refreshTable();
    return ImportResult::Imported;
}

void KTSyntaxPrefController::writeStyleAsAgreed(QWidget* window, const QString& file, const KTFileStamp& agreed)
{
    // Written by someone else while the person was asked to replace it: asked again.
    if (!KTReplaceChangedQuestion::isAsSeen(file, agreed)) {
        KTReplaceChangedQuestion::ask(window, QStringLiteral("Export Style"), file, this,
                                      [this, window, file](bool replace, const KTFileStamp& seen) {
                                          // A yes starts the check over with the stamp the person
                                          // has just seen, so the question returns for as long as
                                          // the file keeps changing in between. On a no, nothing
                                          // is written.
                                          if (replace)
                                              writeStyleAsAgreed(window, file, seen);
                                      });
        return;
    }
    if (!exportCurrentStyle(file))
        KTEnvironment::beep();
}

void KTSyntaxPrefController::importExport(int segment)
{
    QWidget* window = view_ ? view_->window() : nullptr;
    if (segment == 0) {
        auto* panel = new KTFilePanel(window, QStringLiteral("Import Style"), KTFilePanel::OpenFile);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        connect(panel, &QFileDialog::fileSelected, this, [this](const QString& file) { importStyleFile(file); });
        panel->open();
    } else {
        auto* panel = new KTFilePanel(window, QStringLiteral("Export Style"), KTFilePanel::SaveFile);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        // The current theme's title is offered as the file name.
        panel->selectFile(KTSettings::standard().string(kThemeTitle));
        // The panel deletes itself on closing, so its stamp is read here and passed on by value
        // with the file chosen.
        connect(panel, &QFileDialog::fileSelected, this, [this, window, panel](const QString& file) {
            writeStyleAsAgreed(window, file, panel->chosenStamp());
        });
        panel->open();
    }
}
