// The drop wells: the moving dashes, where an image is drawn, which drags each well takes, that
// a refused drop keeps the old value, and that the owner hears of a finished drop.

#include "toolkit/controls/RNFilePathWell.h"
#include "toolkit/controls/RNImageWell.h"
#include "toolkit/controls/RNMovieViewWell.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class Owner : public QObject {
    Q_OBJECT
public:
    QList<QObject*> forced;
    Q_INVOKABLE void forceAction(QObject* control) { forced << control; }
};

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return out;
}

struct Files {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
};

QMimeData* filesDrag(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// The first bytes of a RIFF WAVE file with no samples: enough to be told a sound.
QByteArray tinyWave()
{
    QByteArray b("RIFF");
    b += QByteArray::fromHex("24000000") + "WAVEfmt " + QByteArray::fromHex("10000000010001004" "01f0000401f000001000800")
         + "data" + QByteArray::fromHex("00000000");
    return b;
}

}  // namespace

TEST(Wells, DashPhaseCyclesAtFortyFramesASecond)
{
    RNImageWell well;
    EXPECT_EQ(well.phase(), 3.0f);
    QList<float> phases;
    for (int i = 0; i < 10; ++i) {
        well.animateFrame();
        phases << well.phase();
    }
    EXPECT_EQ(phases, (QList<float>{5, 7, 9, 11, 13, 15, 17, 19, 21, 3}));
    EXPECT_EQ(int(1000 / RNFileWell::fps), 25);
}

TEST(Wells, ImageIsFittedKeepingItsProportions)
{
    struct Case {
        QSizeF image, bounds;
        bool actual;
        QRectF drawn;
    } cases[] = {
        {{200, 100}, {100, 100}, false, {0, 25, 100, 50}},    // twice as wide: full width, half height
        {{50, 150}, {90, 90}, false, {30, 0, 30, 90}},        // taller: full height
        {{10, 10}, {80, 80}, false, {0, 0, 80, 80}},          // small images are enlarged
        {{40, 20}, {100, 100}, true, {30, 40, 40, 20}},       // actual size, centred
    };
    for (const Case& c : cases)
        EXPECT_EQ(RNImageWell::drawnRect(c.image, c.bounds, c.actual), c.drawn) << c.image.width() << "x" << c.image.height();
}

TEST(Wells, ImageWellDrops)
{
    Files files;
    const QString png = files.write("red.png", encoded(solid(4, 4, Qt::red), "png"));
    const QString notImage = files.write("notes.png", "plain words, not a picture");
    RNImageWell well;
    Owner owner;
    well.setT1(&owner);

    std::unique_ptr<QMimeData> drag(filesDrag({png}));
    ASSERT_TRUE(well.draggingEntered(Qt::CopyAction, drag.get()));
    EXPECT_TRUE(well.isDragging());
    EXPECT_TRUE(well.isAnimating());
    ASSERT_TRUE(well.performDragOperation(drag.get()));
    well.concludeDragOperation();
    EXPECT_FALSE(well.isAnimating());
    EXPECT_EQ(well.image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(owner.forced, QList<QObject*>{&well});

    // A file that is no image, or TIFF data that is none: refused, the red image stays, the
    // owner hears nothing.
    drag.reset(filesDrag({notImage}));
    EXPECT_FALSE(well.performDragOperation(drag.get()));
    drag.reset(new QMimeData);
    drag->setData("image/tiff", "II*\0broken");
    EXPECT_FALSE(well.performDragOperation(drag.get()));
    EXPECT_EQ(well.image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(owner.forced.size(), 1);

    // Image data wins over file names.
    drag.reset(filesDrag({png}));
    drag->setData("image/tiff", encoded(solid(2, 2, Qt::blue), "tiff"));
    ASSERT_TRUE(well.performDragOperation(drag.get()));
    EXPECT_EQ(well.image().pixelColor(0, 0), QColor(Qt::blue));

    // A drag with nothing the well takes is not even entered.
    drag.reset(new QMimeData);
    drag->setText("words");
    EXPECT_FALSE(well.draggingEntered(Qt::CopyAction, drag.get()));
}

TEST(Wells, NonEditableWellsRefuseEveryDrag)
{
    Files files;
    const QString png = files.write("a.png", encoded(solid(2, 2, Qt::green), "png"));
    RNImageWell image;
    RNFilePathWell path;
    RNMovieViewWell movie;
    std::unique_ptr<QMimeData> drag(filesDrag({png}));
    for (RNFileWell* well : std::initializer_list<RNFileWell*>{&image, &path, &movie}) {
        well->setEditable(false);
        EXPECT_FALSE(well->draggingEntered(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, drag.get()));
        EXPECT_FALSE(well->isAnimating());
        EXPECT_FALSE(well->performDragOperation(drag.get()));
        EXPECT_FALSE(well->objectValue().isValid());
    }
}

TEST(Wells, FilePathAndMovieWells)
{
    Files files;
    const QString wav = files.write("beep.wav", tinyWave());
    const QString text = files.write("readme.txt", "hello");
    // The path well links: it takes the first file's full path, even with image data offered.
    RNFilePathWell path;
    std::unique_ptr<QMimeData> drag(filesDrag({text, wav}));
    drag->setData("image/tiff", encoded(solid(2, 2, Qt::blue), "tiff"));
    EXPECT_FALSE(path.acceptsDrag(Qt::MoveAction, drag.get()));
    ASSERT_TRUE(path.performDragOperation(drag.get()));
    EXPECT_EQ(path.path(), text);
    EXPECT_EQ(RNFilePathWell::labelForPath(text), "readme");

    // The movie well takes sounds and films only; anything else keeps the old movie.
    RNMovieViewWell movie;
    drag.reset(filesDrag({wav}));
    ASSERT_TRUE(movie.performDragOperation(drag.get()));
    EXPECT_EQ(movie.movie(), tinyWave());
    EXPECT_TRUE(movie.playButton()->isEnabled());
    drag.reset(filesDrag({text}));
    EXPECT_FALSE(movie.performDragOperation(drag.get()));
    EXPECT_EQ(movie.movie(), tinyWave());
    // Movie bytes on the clipboard's private type are taken as well.
    drag.reset(new QMimeData);
    drag->setData(RNMovieViewWell::movieMimeType, tinyWave());
    EXPECT_TRUE(movie.performDragOperation(drag.get()));
    EXPECT_TRUE(RNMovieViewWell::mimeTypeForMovie(tinyWave()).startsWith("audio/"));
}

#include "WellsTest.moc"
