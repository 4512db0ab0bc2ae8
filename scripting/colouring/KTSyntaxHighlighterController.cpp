/*
 * Gives a text view its own colouring engine. awakeFromNib must run first: it stores the colours
 * and switches in the settings and then makes the engine, and until then highlight does nothing.
 * The engine gets this object as its owner and reaches the view through it.
 */
#include "scripting/colouring/KTSyntaxHighlighterController.h"

#include "core/data/FDControlArchiver.h"
#include "platform/KTSettings.h"

#include <QAbstractButton>

#include <QColor>
#include <QPlainTextEdit>

KTSyntaxHighlighterController::KTSyntaxHighlighterController(QPlainTextEdit* textView, QAbstractButton* button,
                                                             QObject* parent)
    : QObject(parent), textView_(textView), button_(button)
{
}

// The engine goes first, while textView_ and the owner interface still exist; a null pointer is
// allowed here.
KTSyntaxHighlighterController::~KTSyntaxHighlighterController() { delete syntaxColouring_; }

void KTSyntaxHighlighterController::awakeFromNib()
{
    // An existing engine means the setup has run, so a second call neither writes the settings
    // again nor leaks an engine.
    if (!textView_ || syntaxColouring_)
        return;
    textView_->setFont(QFont(QStringLiteral("Monaco"), 12));
    KTSettings& settings = KTSettings::standard();
    auto colour = [&settings](const char* key, const QColor& c) {
        // Colours are stored in archived form, the switches below as plain booleans.
        settings.setValue(QLatin1String(key), FDControlArchiver::archiveControl(c));
    };
    // The current-line highlight keeps its own colour: a black one would hide the line's text.
    for (const char* key : {"CommandsColourWell", "InstructionsColourWell", "AutocompleteColourWell", "AttributesColourWell"})
        colour(key, Qt::black);
    colour("CommentsColourWell", QColor::fromRgbF(0.475f, 0.475f, 0.475f));
    colour("KeywordsColourWell", QColor::fromRgbF(0.604f, 0.004f, 0.043f));
    colour("StringsColourWell", QColor::fromRgbF(0.271f, 0.294f, 0.639f));
    colour("VariablesColourWell", QColor::fromRgbF(0.494f, 0.176f, 0.376f));
    for (const char* key : {"ColourCommands", "ColourInstructions", "ColourKeywords", "ColourAutocomplete", "ColourVariables",
                            "ColourStrings", "ColourAttributes", "ColourComments"})
        settings.setValue(QLatin1String(key), true);
    syntaxColouring_ = new SMLSyntaxColouring(this);
}

void KTSyntaxHighlighterController::highlight()
{
    if (!syntaxColouring_)
        return;
    syntaxColouring_->pageRecolour();
    syntaxColouring_->flush();
}
