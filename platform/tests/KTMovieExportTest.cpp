// Sound and film converted by ffmpeg on their way to a file: the kind the extension names comes
// out (as ffprobe reads it), a movie already of that kind needs no conversion, and a conversion
// that fails or is cancelled leaves no file.
#include "platform/KTMovieExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A mono 16-bit PCM wave of a 440 Hz tone.
QByteArray wave(int seconds, int rate = 8000)
{
    const quint32 samples = quint32(seconds) * quint32(rate);
    QByteArray out;
    auto u32 = [&out](quint32 v) { v = qToLittleEndian(v); out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](quint16 v) { v = qToLittleEndian(v); out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(quint32(rate)), u32(quint32(rate) * 2), u16(2), u16(16);
    out += "data";
    u32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        u16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    return out;
}

// ffprobe's container name and duration of a file.
QStringList probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStandardPaths::findExecutable("ffprobe"),
                  {"-v", "error", "-show_entries", "format=format_name,duration", "-of", "default=nw=1:nk=1", path});
    if (!ffprobe.waitForFinished(-1))
        return {};
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(MovieExport, TheExtensionNamesTheKindAndOnlyAnotherKindIsConverted)
{
    const QByteArray wav = wave(1);
    struct Case {
        const char* extension;
        const char* format;
        bool converts;
    } cases[] = {
        {"wav", "wav", false}, {"WAVE", "wav", false}, {"aif", "aiff", true},   {"AIFF", "aiff", true},
        {"mp4", "mp4", true},  {"m4a", "mp4", true},   {"3gpp", "3gp", true},   {"3gp2", "3g2", true},
        {"avi", "avi", true},  {"mp3", "mp3", true},   {"oga", "ogg", true},    {"webm", "webm", true},
        {"mka", "matroska", true}, {"aac", "adts", true}, {"mov", "mov", true}, {"anything", "mov", true},
        {"", "mov", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KTMovieExport::formatForExtension(c.extension), c.format) << c.extension;
        EXPECT_EQ(KTMovieExport::needsConversion(wav, c.extension), c.converts) << c.extension;
    }
    // Bytes of no known kind go to ffmpeg, which knows more kinds.
    EXPECT_TRUE(KTMovieExport::needsConversion(QByteArray(64, 'x'), "wav"));
}

TEST(MovieExport, ConvertsToTheKindTheExtensionNames)
{
    QTemporaryDir dir;
    const QByteArray wav = wave(2);
    struct Case {
        const char* name;
        const char* format;  // as ffprobe names it
    } cases[] = {{"tone.ogg", "ogg"}, {"tone.MP3", "mp3"}, {"tone.m4a", "mov,mp4,m4a,3gp,3g2,mj2"}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        QString error;
        bool cancelled = true;
        ASSERT_TRUE(KTMovieExport::convert(wav, path, "Saving", &error, &cancelled)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(cancelled);
        const QStringList probed = probe(path);
        ASSERT_EQ(probed.size(), 2) << c.name;
        EXPECT_EQ(probed[0], c.format) << c.name;
        EXPECT_NEAR(probed[1].toDouble(), 2.0, 0.25) << c.name;
    }
    // A file the user agreed to replace is replaced; no temporary file stays behind.
    const QString older = dir.filePath("older.ogg");
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old contents");
    file.close();
    ASSERT_TRUE(KTMovieExport::convert(wav, older, "Saving"));
    EXPECT_EQ(probe(older).value(0), "ogg");
    EXPECT_EQ(entries(dir).size(), std::size(cases) + 1);
}

TEST(MovieExport, AFailedConversionLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    QByteArray corrupt = wave(1);
    corrupt.replace(8, 8, "NOTAWAVE");  // the header no longer names any kind
    const QString path = dir.filePath("broken.ogg");
    QString error;
    EXPECT_FALSE(KTMovieExport::convert(corrupt, path, "Saving", &error));
    EXPECT_TRUE(error.startsWith("ffmpeg could not convert the movie: ")) << error.toStdString();
    EXPECT_TRUE(error.contains("Invalid data found when processing input")) << error.toStdString();
    EXPECT_FALSE(error.contains("kelto-movie")) << error.toStdString();
    // An existing file keeps its contents when the conversion fails.
    const QString kept = dir.filePath("kept.ogg");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    EXPECT_FALSE(KTMovieExport::convert(corrupt, kept, "Saving", &error));
    EXPECT_EQ(entries(dir), QStringList{"kept.ogg"});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");
}

TEST(MovieExport, CancelStopsFfmpegAndLeavesNoFile)
{
    QTemporaryDir dir;
    // Long enough that ffmpeg is still at work when Cancel is clicked.
    const QByteArray wav = wave(600);
    const int delay = KTMovieExport::showDelay();
    KTMovieExport::setShowDelay(0);
    QString shown;
    bool clicked = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w);
                progress && progress->isVisible() && progress->objectName() == KTMovieExport::windowName() && !clicked) {
                shown = progress->labelText();
                for (QPushButton* button : progress->findChildren<QPushButton*>())
                    if (button->text() == "Cancel")
                        button->click();
                clicked = true;
            }
    });
    clicker.start(5);
    QString error;
    bool cancelled = false;
    EXPECT_FALSE(KTMovieExport::convert(wav, dir.filePath("long.ogg"), "Saving “long.ogg”…", &error, &cancelled));
    KTMovieExport::setShowDelay(delay);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(shown, "Saving “long.ogg”…");
    EXPECT_EQ(entries(dir), QStringList{});
}
