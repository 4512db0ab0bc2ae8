#pragma once
// The regular-expression search of the script editor's find bar, by Oniguruma. The syntax and
// the options come from the user's settings at every operation (the bar's Syntax submenu and
// Regex Options pull-down), Ignore Case from the bar. The expression is compiled once for each
// change of the expression, syntax or options and kept until the next change.
//
// The searched range is the whole subject of a search: anchors, look-behind and the replace
// references to the text before and after a match see only that range. Matches follow one
// another from the range's start; after an empty match the next search starts one character
// further, and an empty match right at the end of the previous match is skipped. With "Ignore
// Empty Matches" no empty match is reported at all.
//
// A search is bounded in backtracking and in time; one that runs over stops with result -1 and
// lastError() "Pattern is too complex".
//
// Replace expressions: \0..\9, \g<number>, \g<name> (groups; nothing when absent or unused), \&
// (the match), \+ (the highest group that took part), \` and \' (the range before and after the
// match), \- (the text since the previous match), \t \n \r, \\, \x{h} (1 to 4 hex digits, one
// UTF-16 unit); any other escaped character stands for itself, a final backslash for nothing.

#include "scripting/find/KTFileFindController_Normal.h"

#include <QStringList>
#include <functional>
#include <memory>

class KTFileFindController_Regex : public KTFileFindController_Normal {
public:
    KTFileFindController_Regex();
    ~KTFileFindController_Regex() override;

    int search(bool forward, const std::optional<QString>& oldSearch = std::nullopt) override;
    bool replace() override;
    void replaceAll() override;

    // The option bits of a search: Oniguruma's, plus ignoreEmptyMatches for "Ignore Empty
    // Matches" (which is handled here, not by the engine).
    static constexpr unsigned ignoreEmptyMatches = 32;
    unsigned regexOptions(bool forward) const;
    // 1 POSIX Basic, 2 POSIX Extended, 3 Emacs, 4 grep, 5 GNU, 6 Java, 7 Perl, 8 Ruby (also for
    // any other or no stored title).
    int syntax() const;

    // Why the last operation failed: the engine's message for an invalid expression, or
    // tooComplexMessage(); empty after a success.
    QString lastError() const { return lastError_; }
    static QString tooComplexMessage() { return QStringLiteral("Pattern is too complex"); }
    // How often an expression was compiled (it is kept between searches).
    int compileCount() const { return compileCount_; }

    // Replace All over a string: the text with every match in [from, to) replaced, in one pass;
    // nullopt when the expression is invalid or the search ran over. *count: the matches.
    std::optional<QString> replacedText(const QString& text, int from, int to, int* count = nullptr);

private:
    struct Compiled;
    struct Template;
    struct Match;
    // Compiles when the expression, syntax or options changed; null (lastError set) when invalid.
    Compiled* compiled();
    // Calls found for each match of [from, to) of text in order, until it answers false.
    // Answers false when the search failed (lastError set).
    bool eachMatch(const QString& text, int from, int to, const std::function<bool(const Match&)>& found);

    std::unique_ptr<Compiled> compiled_;
    QString lastError_;
    int compileCount_ = 0;
};
