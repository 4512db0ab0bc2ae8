#pragma once
// Bounds of the texts a document holds and the editors build. A script's text is outside input
// (documents come from anywhere): it is held to the same bound wherever it comes from (a
// document read, an outside editor's file, a Replace All) and wherever it goes.

#include <QtGlobal>

namespace KTTextLimits {

// The longest script text, in characters (UTF-16 units); an outside file of 16 MB of UTF-8
// holds at most as many.
constexpr qsizetype maxScriptChars = qsizetype(16) << 20;

}  // namespace KTTextLimits
