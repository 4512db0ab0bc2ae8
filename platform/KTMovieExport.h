#pragma once
// Sound and film saved under a file name whose extension names another kind than the stored
// one: the stored movie is converted by the program ffmpeg, started with an argument list
// (never through a shell). The conversion writes a temporary file in the destination folder,
// which takes the chosen name only once it is complete; a conversion that fails or is cancelled
// leaves no file.
//
// The caller waits for the end in a local event loop while ffmpeg works in its own process, so
// the window's thread goes on drawing. A conversion that takes longer than a moment shows a
// progress window with a Cancel button, which stops ffmpeg at once. Until that window shows,
// user input waits (nothing new starts meanwhile).
//
// The stored movie is outside input: ffmpeg reads it only through the file protocol and only
// with the demuxers of common sound and film containers, so a playlist or a list of files
// cannot make it read anything else.

#include <QByteArray>
#include <QString>

class QWidget;

class KTMovieExport {
public:
    // ffmpeg's name of the container an extension asks for, matched without regard to case:
    // "mp4" (also m4a, m4v), "3gp" (3gpp), "3g2" (3gp2), "avi", "aiff" (aif*), "wav" (wav*),
    // "mp3", "ogg" (oga, ogv), "opus", "flac", "webm", "matroska" (mkv, mka), "adts" (aac),
    // anything else "mov" (QuickTime).
    static QString formatForExtension(const QString& extension);
    // Whether the stored movie must be converted to be saved under the extension: false when
    // its own kind already is the one the extension names.
    static bool needsConversion(const QByteArray& movie, const QString& extension);

    // Converts the movie to the kind path's extension names and writes it there (replacing a
    // file only when the caller has the user's consent). True when the file is complete;
    // otherwise error tells why (ffmpeg's own last error when it failed) and cancelled (when
    // given) whether the user stopped it. The progress window shows message; without a GUI,
    // or off the window's thread, the conversion runs without one.
    static bool convert(const QByteArray& movie, const QString& path, const QString& message,
                        QString* error = nullptr, bool* cancelled = nullptr, QWidget* parent = nullptr);

    // How long a conversion runs before its progress window shows, in milliseconds (500 by
    // default).
    static int showDelay();
    static void setShowDelay(int milliseconds);
    // The object name of the progress window (for tests).
    static QString windowName() { return QStringLiteral("KTMovieExportProgress"); }
};
