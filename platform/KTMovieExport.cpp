/*
 * Converts a stored movie to another container by running ffmpeg on temporary files and waiting in
 * a local event loop until it ends. The bytes go into a temporary input file, ffmpeg writes a
 * hidden file beside the destination, and a rename gives that file the chosen name. Meanwhile
 * stdout supplies the position for the progress bar, and stderr the total duration and the last
 * error. The flags ended and stopped, set by the signal handlers, decide whether the loop still
 * has to run and how the result is reported.
 */
#include "platform/KTMovieExport.h"

#include "platform/KTProgressJob.h"
#include "platform/KTWorkHold.h"
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> gShowDelay{500};

// The containers ffmpeg may read a stored movie as.
const char* const kInputFormats =
    "mov,mp4,wav,w64,aiff,avi,mp3,ogg,flac,matroska,webm,mpeg,mpegts,aac,amr,au,caf,flv,asf,dv,m4v";

// A line of ffmpeg's output kept while it runs is never longer than this.
constexpr qsizetype kLineLimit = 64 * 1024;

// Splits what a process wrote into whole lines; a line too long to be one of ffmpeg's is cut.
struct LineReader {
    // The unfinished end of what was fed so far, waiting for its newline.
    QByteArray pending;
    template <typename Each>
    void feed(const QByteArray& chunk, Each each)
    {
        // A chunk may break a line anywhere: "out_ti" stays pending, and "me_us=5\nx" then gives
        // the line "out_time_us=5" and leaves "x".
        pending += chunk;
        qsizetype start = 0;
        for (qsizetype end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1)
            each(QString::fromUtf8(pending.mid(start, end - start)).trimmed());
        pending.remove(0, start);
        // Bounds the memory when no newline comes; what follows up to the next newline is then
        // read as a line of its own.
        if (pending.size() > kLineLimit)
            pending.clear();
    }
};

// "Duration: 00:01:02.50" gives 62 s * 1000000 + 50 hundredths * 10000 = 62500000. A line without
// such a time gives 0, which the caller takes as still unknown.
qint64 durationMicroseconds(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral("Duration: (\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d)"));
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return 0;
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong())
               * 1000000
           + m.captured(4).toLongLong() * 10000;
}

}  // namespace

int KTMovieExport::showDelay() { return gShowDelay.load(); }

void KTMovieExport::setShowDelay(int milliseconds) { gShowDelay.store(qMax(0, milliseconds)); }

QString KTMovieExport::formatForExtension(const QString& extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("mp4") || e == QLatin1String("m4a") || e == QLatin1String("m4v"))
        return QStringLiteral("mp4");
    if (e == QLatin1String("3gp") || e == QLatin1String("3gpp"))
        return QStringLiteral("3gp");
    if (e == QLatin1String("3g2") || e == QLatin1String("3gp2"))
        return QStringLiteral("3g2");
    if (e == QLatin1String("avi"))
        return QStringLiteral("avi");
    if (e.startsWith(QLatin1String("aif")))
        return QStringLiteral("aiff");
    if (e.startsWith(QLatin1String("wav")))
        return QStringLiteral("wav");
    if (e == QLatin1String("ogg") || e == QLatin1String("oga") || e == QLatin1String("ogv"))
        return QStringLiteral("ogg");
    if (e == QLatin1String("mkv") || e == QLatin1String("mka"))
        return QStringLiteral("matroska");
    if (e == QLatin1String("aac"))
        return QStringLiteral("adts");
    for (const char* same : {"mp3", "opus", "flac", "webm"})
        if (e == QLatin1String(same))
            return e;
    return QStringLiteral("mov");
}

// Compares containers, not extensions: data recognised as m4v needs no conversion for "mp4", as
// both map to "mp4". Data of no recognised type is always converted.
bool KTMovieExport::needsConversion(const QByteArray& movie, const QString& extension)
{
    const QMimeType own = QMimeDatabase().mimeTypeForData(movie);
    if (own.isDefault())
        return true;
    const QString wanted = formatForExtension(extension);
    const QStringList suffixes = own.suffixes();
    for (const QString& suffix : suffixes)
        if (formatForExtension(suffix) == wanted)
            return false;
    return true;
}

bool KTMovieExport::convert(const QByteArray& movie, const QString& path, const QString& message, QString* error,
                            bool* cancelled, QWidget* parent)
{
    if (cancelled)
        *cancelled = false;
    // Lets each failure be a single return; error is written only here, so it stays untouched on
    // success.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        return fail(QStringLiteral("Converting sound and film needs the program ffmpeg, which is not installed."));
    if (movie.isEmpty())
        return fail(QStringLiteral("The cell holds no movie."));

    // Must live until ffmpeg has ended, as its destructor removes the file. The flush matters
    // because another process reads the file by name.
    QTemporaryFile input(QDir::tempPath() + QStringLiteral("/kelto-movie-XXXXXX"));
    if (!input.open() || input.write(movie) != movie.size() || !input.flush())
        return fail(input.errorString());
    // In the destination's own folder, so that the final rename stays within one file system.
    // Until that rename succeeds, each return removes the file through the destructor.
    const QFileInfo target(path);
    QTemporaryFile output(target.absolutePath() + QLatin1String("/.") + target.fileName()
                          + QStringLiteral(".XXXXXX.part"));
    if (!output.open())
        return fail(output.errorString());
    output.close();

    // The prefix keeps ffmpeg from taking a colon in a path for the end of a protocol name.
    const QString in = QStringLiteral("file:") + input.fileName();
    const QString out = QStringLiteral("file:") + output.fileName();
    QProcess ffmpeg;
    ffmpeg.setProgram(program);
    // The info level is needed for the "Duration:" line, and "level+" adds the "[error] " prefixes
    // matched below. Options before -i apply to the input, those after it to the output. -f names
    // the container because the temporary name ends in ".part", and -y is needed because that file
    // already exists.
    ffmpeg.setArguments({QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                         QStringLiteral("-loglevel"), QStringLiteral("level+info"),
                         QStringLiteral("-protocol_whitelist"), QStringLiteral("file"),
                         QStringLiteral("-format_whitelist"), QLatin1String(kInputFormats),
                         QStringLiteral("-i"), in, QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                         QStringLiteral("-f"), formatForExtension(target.suffix()), QStringLiteral("-y"), out});

    qint64 duration = 0, done = 0;
    QString lastError;
    LineReader outLines, errLines;
    QObject::connect(&ffmpeg, &QProcess::readyReadStandardOutput, [&] {
        outLines.feed(ffmpeg.readAllStandardOutput(), [&](const QString& line) {
            if (line.startsWith(QLatin1String("out_time_us=")))
                done = line.mid(12).toLongLong();
        });
    });
    // Also called once after the end, for output that no signal delivered.
    auto readErrors = [&](const QByteArray& chunk) {
        errLines.feed(chunk, [&](const QString& line) {
            // The first duration found is kept.
            if (!duration)
                duration = durationMicroseconds(line);
            for (const char* level : {"[error] ", "[fatal] "})
                if (line.startsWith(QLatin1String(level)))
                    lastError = line.mid(qsizetype(strlen(level))).trimmed();
        });
    };
    QObject::connect(&ffmpeg, &QProcess::readyReadStandardError, [&] { readErrors(ffmpeg.readAllStandardError()); });

    // Quitting a loop that is not running has no effect, so ended is checked before each exec();
    // otherwise an early end would be missed and the wait would hang.
    QEventLoop loop;
    bool ended = false, stopped = false;
    QObject::connect(&ffmpeg, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // A process that fails to start never emits finished(), so this has to end the wait itself.
    QObject::connect(&ffmpeg, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            ended = true;
            loop.quit();
        }
    });
    ffmpeg.start();
    // The window's events run until ffmpeg is done; what the export was started from (a cell of
    // a document's grid) stays meanwhile, and a close that comes all the same stops ffmpeg.
    const KTWorkHold hold(parent, [&] {
        stopped = true;
        ffmpeg.kill();
    });

    // Widgets need a QApplication and its thread; in other cases the wait runs without a window.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QPointer<QProgressDialog> dialog;
    if (app && QThread::currentThread() == app->thread()) {
        QTimer show;
        show.setSingleShot(true);
        // The timer and the end of ffmpeg quit the same loop; ended tells them apart afterwards.
        QObject::connect(&show, &QTimer::timeout, &loop, &QEventLoop::quit);
        show.start(showDelay());
        // Until the progress window shows, input waits: nothing else starts meanwhile.
        if (!ended && showDelay() > 0)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!ended) {
            // A QPointer, as the window may be destroyed with its parent while events run; the
            // connections below then end with it.
            dialog = KTProgressJob::progressWindow(message, parent, windowName());
            QObject::connect(dialog, &QProgressDialog::canceled, &loop, [&] {
                stopped = true;
                ffmpeg.kill();
            });
            QTimer tick;
            // Shows thousandths: 31250000 done of 62500000 gives 500. The bounds absorb a negative
            // position or one past the announced duration; while the duration is unknown the value
            // is 0.
            QObject::connect(&tick, &QTimer::timeout, dialog, [&] {
                dialog->setValue(duration > 0 ? int(qBound(qint64(0), done * 1000 / duration, qint64(999))) : 0);
            });
            tick.start(100);
            dialog->show();
            loop.exec();
        }
    } else if (!ended) {
        loop.exec();
    }
    // Leaving early (the application quits) stops ffmpeg: it must not outlive the wait.
    if (!ended) {
        stopped = true;
        ffmpeg.kill();
        ffmpeg.waitForFinished(-1);
    }
    delete dialog;
    // The added newline pushes out a last line that ffmpeg left unterminated, often the error
    // itself.
    readErrors(ffmpeg.readAllStandardError() + '\n');

    // Comes before the exit checks, because a killed process would otherwise be reported as a
    // failed conversion.
    if (stopped) {
        if (cancelled)
            *cancelled = true;
        return fail(QStringLiteral("The conversion was cancelled."));
    }
    if (ffmpeg.error() == QProcess::FailedToStart)
        return fail(QStringLiteral("The program ffmpeg could not be started: %1").arg(ffmpeg.errorString()));
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        // ffmpeg names the files by our temporary names; the user knows neither.
        for (const QString& name : {in, out})
            lastError.remove(name + QLatin1String(": "));
        return fail(lastError.isEmpty() ? QStringLiteral("ffmpeg could not convert the movie.")
                                        : QStringLiteral("ffmpeg could not convert the movie: %1").arg(lastError));
    }
    // rename() replaces a file at the path in one step: the chosen name is never half written.
    if (std::rename(QFile::encodeName(output.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("The converted file could not be moved to its place: %1")
                        .arg(QString::fromLocal8Bit(strerror(errno))));
    // The temporary name is gone after the rename, so nothing is left to remove.
    output.setAutoRemove(false);
    return true;
}
