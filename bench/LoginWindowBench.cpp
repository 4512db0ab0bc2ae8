// Opening the login window of a document with users, until it has been painted once:
//   - 10,000 users with small pictures, on an ordinary screen (1280 x 800) and on a very tall
//     desktop (1280 x 1,000,000, where every tile would fit);
//   - one user whose picture is 50 MB of TIFF data (3,600 x 3,600 pixels);
//   - one user whose picture is a 20,000 x 20,000 PNG (one bit a pixel, so its data is small).
// The counters give the tiles the window built, the heap the open window holds once painted, and
// the peak resident size of the process (the pictures' data made for the run included).
#include "KTBenchApp.h"
#include "platform/KTSettings.h"
#include "security/DVLoginController.h"
#include "security/DVLoginUserView.h"
#include "toolkit/animation/RNGeometry.h"
#include "toolkit/controls/TransparentWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

void setUp()
{
    static bool done = [] {
        keltoBenchApp();
        KTSettings::standard().setValue(QStringLiteral("Animations"), false);
        return true;
    }();
    (void)done;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

KTDict user(const QString& name, const QByteArray& picture)
{
    // A digest of the older form: the window never checks it while it opens.
    KTDict d{{"Name", name}, {"Password", QStringLiteral("2jmj7l5rSw0yVb/vlWAYkK/YBwk=")}};
    if (!picture.isEmpty())
        d.set("Image", picture);
    return d;
}

const KTList& manyUsers()
{
    static const KTList users = [] {
        QImage face(96, 96, QImage::Format_ARGB32);
        face.fill(QColor(0x8d, 0xa9, 0xc9));
        const QByteArray picture = encoded(face, "TIFF");
        KTList list = KTList::make();
        for (int i = 0; i < 10000; ++i)
            list.append(user(QStringLiteral("Clerk %1").arg(i), picture));
        return list;
    }();
    return users;
}

const KTList& hugeTiff()
{
    static const KTList users = [] {
        QImage image(3600, 3600, QImage::Format_ARGB32);
        image.fill(QColor(0xc0, 0x39, 0x2b));
        return KTList{user(QStringLiteral("Ann"), encoded(image, "TIFF"))};
    }();
    return users;
}

const KTList& hugePng()
{
    static const KTList users = [] {
        QImage image(20000, 20000, QImage::Format_Mono);
        image.fill(1);
        return KTList{user(QStringLiteral("Ann"), encoded(image, "PNG"))};
    }();
    return users;
}

// Allocated bytes, those of large blocks the allocator maps on their own included.
double heapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

long peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void openLoginWindow(benchmark::State& state, const KTList& users, QRect screen)
{
    setUp();
    RNGeometry::setPrimaryScreenOverride([screen] { return screen; });
    qsizetype bytes = 0;
    for (const KTDict& u : users.dicts())
        bytes += u.value(QStringLiteral("Image")).toByteArray().size();
    int tiles = 0;
    double held = 0;
    for (auto _ : state) {
        const double before = heapInUseMB();
        DVLoginController controller(nullptr, users);
        QApplication::processEvents();
        // Painted once, as the window's first frame on screen (at most a screen's height of it).
        const QSize shown(controller.window()->width(), std::min(controller.window()->height(), 1000));
        QImage frame(shown, QImage::Format_ARGB32_Premultiplied);
        controller.window()->render(&frame, QPoint(), QRegion(QRect(QPoint(), shown)));
        tiles = int(controller.window()->findChildren<DVLoginUserView*>().size());
        held = heapInUseMB() - before;
        benchmark::DoNotOptimize(frame.constBits());
    }
    RNGeometry::setPrimaryScreenOverride({});
    state.counters["tiles"] = tiles;
    state.counters["heldMB"] = held;
    state.counters["pictureMB"] = double(bytes) / (1024 * 1024);
    state.counters["peakRSS_MB"] = double(peakResidentMB());
}

void BM_LoginWindow_10000Users_Screen1280x800(benchmark::State& state)
{
    openLoginWindow(state, manyUsers(), QRect(0, 0, 1280, 800));
}

void BM_LoginWindow_10000Users_TallDesktop(benchmark::State& state)
{
    openLoginWindow(state, manyUsers(), QRect(0, 0, 1280, 1000000));
}

void BM_LoginWindow_50MBTiffPicture(benchmark::State& state)
{
    openLoginWindow(state, hugeTiff(), QRect(0, 0, 1280, 800));
}

void BM_LoginWindow_20000x20000PngPicture(benchmark::State& state)
{
    openLoginWindow(state, hugePng(), QRect(0, 0, 1280, 800));
}

}  // namespace

BENCHMARK(BM_LoginWindow_10000Users_Screen1280x800)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoginWindow_10000Users_TallDesktop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoginWindow_50MBTiffPicture)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoginWindow_20000x20000PngPicture)->Unit(benchmark::kMillisecond)->Iterations(3);
