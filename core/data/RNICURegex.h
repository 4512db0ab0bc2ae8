#pragma once
// Regular expressions: Oniguruma in its Ruby syntax. The one interface to regular expressions
// outside the script editor (name checks, the pattern check of validated writes, the filter bar,
// the report language, import checks).
//
// RNICURegex is a cheap shared handle to one compiled expression. A pattern that does not
// compile makes an invalid expression: isValid() is false and errorString() holds the engine's
// message. Searches with an invalid expression find nothing. Nothing here throws.
//
// Option bits (any other bit has no effect):
//   IgnoreCase  1  letters match regardless of case
//   SingleLine  4  "^" and "$" match only at the start and end of the whole text (as "\A" and
//                  "\Z": "$" also matches before a final line break)
//   MultiLine   8  "." also matches a line break (the Ruby sense of multi-line)
// Without SingleLine, "^" and "$" match at the start and end of every line. Numbered groups are
// captured also in patterns that have named groups ("(?<name>...)").
//
// A search gives up after a fixed amount of backtracking or of time, so that a pathological
// pattern cannot hang the program; it then finds nothing and lastError() says why.

#include "core/data/RNRange.h"

#include <QString>
#include <memory>
#include <optional>

class RNICURegexMatch;

class RNICURegex {
public:
    enum Option { IgnoreCase = 1, SingleLine = 4, MultiLine = 8 };

    RNICURegex();  // invalid, matches nothing
    explicit RNICURegex(const QString& pattern, int options = 0);

    // The expression, or null when the pattern does not compile (the message in *error).
    static std::shared_ptr<RNICURegex> regexWithPattern(const QString& pattern, int options = 0,
                                                        QString* error = nullptr);

    bool isValid() const;
    QString errorString() const;  // why the pattern did not compile; empty when valid
    QString pattern() const;
    int options() const;

    // The first match in the whole text, or in the range of it; none when there is none.
    std::optional<RNICURegexMatch> findInString(const QString& text) const;
    std::optional<RNICURegexMatch> findInString(const QString& text, RNRange range) const;
    // Every match, in order (the list may be empty).
    RNICURegexMatch findAllInString(const QString& text) const;
    RNICURegexMatch findAllInString(const QString& text, RNRange range) const;

    // True when the expression finds a match anywhere in the text.
    bool matches(const QString& text) const;

    // Empty when the last search ran to its end; otherwise why it stopped (backtracking limit,
    // or an invalid expression). Searches that stop find nothing.
    QString lastError() const;

    // Group names and numbers of the compiled expression.
    bool hasGroup(const QString& name) const;
    int groupNumber(const QString& name, const QList<RNRange>& groups) const;  // -1 when none
    int groupCount() const;  // numbered groups, not counting the whole match

    // How many backtracking steps one search may take before it gives up.
    static unsigned long retryLimit();
    // How long one search may take (milliseconds) before it gives up, with lastError()
    // tooComplexMessage(): some patterns (back-references, counted repeats) are slow without
    // many backtracking steps.
    static qint64 timeLimitMs();
    static void setTimeLimitMs(qint64 ms);
    static QString tooComplexMessage();

private:
    struct Program;
    QList<QList<RNRange>> search(const QString& text, RNRange range, bool all) const;

    std::shared_ptr<Program> p_;
};

#include "core/data/RNICURegexMatch.h"
