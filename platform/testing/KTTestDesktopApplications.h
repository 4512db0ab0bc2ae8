#pragma once
// A desktop of its own for the tests of the applications that open a script: a private
// XDG_DATA_HOME with desktop entries and their MIME database (as update-desktop-database writes
// it), and a private XDG_CONFIG_HOME whose mimeapps.list names the default for JavaScript.
// The system's own entries stay visible after these (the user's folders come first).
//
// GIO reads the XDG folders once per process, so install() must run before anything asks for
// applications: call it from an initializer at namespace scope of the test file, which runs
// before main.
//
// Every entry's program writes the one argument it was given into the file opened(tag) (whole,
// by a rename) and changes nothing else.

#include <QString>

class KTTestDesktopApplications {
public:
    // Sets up the folders and the environment, once per process; later calls answer the same.
    static const KTTestDesktopApplications& install();

    // The applications as the menu should list them (names), and their tags.
    static constexpr const char* defaultName = "Kelto Test Editor";  // the default; a second entry has this name too
    static constexpr const char* secondName = "Kelto Second Editor";
    static constexpr const char* plainName = "Kelto Plain Text Tool";  // opens text/plain only
    static constexpr const char* excludedName = "Safari";              // on the list of names never offered
    static constexpr const char* defaultTag = "default";
    static constexpr const char* sameTitleTag = "same-title";
    static constexpr const char* secondTag = "second";

    // Entries whose icon is no picture to read (each opens application/javascript, listed after
    // the others): a named pipe nobody writes to, an empty file, a device, and /proc/kmsg (a file
    // that says it is empty, whose reading waits for the kernel's next message and takes it).
    static constexpr const char* pipeIconName = "Kelto Pipe Icon Editor";
    static constexpr const char* emptyIconName = "Kelto Empty Icon Editor";
    static constexpr const char* deviceIconName = "Kelto Device Icon Editor";
    static constexpr const char* kernelIconName = "Kelto Kernel Icon Editor";
    // Entries whose icon is named by the icon theme ("hicolor", in the private XDG_DATA_HOME):
    // one whose theme file is a named pipe nobody writes to, one whose theme file is a blue
    // square (listed after those above).
    static constexpr const char* pipeThemeName = "Kelto Pipe Theme Editor";
    static constexpr const char* blueThemeName = "Kelto Blue Theme Editor";

    QString folder() const { return folder_; }
    // The file into which the entry of that tag writes the path it was started with.
    QString opened(const QString& tag) const;
    // Forgets every recorded start.
    void clearOpened() const;
    // The icon file of the default entry: a red square.
    QString redIconPath() const;
    // The icons of the entries above that are files of the test's own.
    QString pipeIconPath() const;
    QString emptyIconPath() const;
    // The theme's files of the two themed entries above.
    QString pipeThemeIconPath() const;
    QString blueThemeIconPath() const;

private:
    QString folder_;
};
