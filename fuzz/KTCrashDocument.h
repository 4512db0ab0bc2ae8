#pragma once
// The document the crash finder walks: the sample, with more rows than a window shows (so that
// rows come and go above and below the rows shown), a table of every kind of field a person
// types into (Text, Number, Date, Yes/No, List, Options, File Path), two tables linked by a
// relationship and their forms, and the scripts the walk runs in the background. Made once per
// walk, by the program's own document code, from the sample package; every copy the walk opens
// is a copy of it.

#include <QString>

namespace KTCrashDocument {

// The table whose rows another program and the background scripts write.
inline const char* const kBusyTable = "Orders";
// What the background scripts write into the rows they add: a text that begins so.
inline const char* const kScriptMark = "script ";
// The scripts that write in the background; the second closes the document when it is done.
inline const char* const kWriterScript = "Background Writer";
inline const char* const kClosingWriterScript = "Background Writer Closing";

// Writes the walk's document at `path` (a package that does not exist yet) from the sample
// package; answers false with the reason.
bool make(const QString& sample, const QString& path, QString* error);

}  // namespace KTCrashDocument
