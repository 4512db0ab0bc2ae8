#pragma once
// Finds the newest crash report of the program: the file anywhere below a folder whose name
// begins with the program's name and "_" and ends with ".crash", latest modification first.

#include <QString>

class DVCrashLogFinder {
public:
    // The folder crash reports are kept in: "CrashReporter" in the program's data folder, or the
    // setting "DVCrashReportFolder".
    static QString defaultFolder();
    // The newest report's path, or empty.
    static QString newestCrashLog(const QString& executableName, const QString& folder);
    // Its text (at most the last 512 KB of it), or a null text when there is none or it cannot
    // be read.
    static QString newestCrashLogText(const QString& executableName, const QString& folder);
};
