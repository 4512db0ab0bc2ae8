#pragma once
// The colour themes of script text: the theme store's class operations.

#include <QString>

class KTSyntaxPrefController {
public:
    static QString defaultStyleName() { return QStringLiteral("Cupertino"); }
    // Where the theme file of that name lies: the user's "Styles" folder first, then the
    // application's; empty when there is none.
    static QString pathOfStyleNamed(const QString& name);
    // Loads the named theme into "KTSyntaxHighlighting" and its name into "KTSyntaxThemeTitle".
    // Answers NO and changes nothing for an empty name, a missing file, or a file that is not a
    // theme this program can read yet (theme files come with the script editor).
    static bool setStyleNamed(const QString& name);
};
