// Base64 round trip of a 5 MB image value, as an "Image" field stores it: TIFF bytes as Base64
// text and back.
#include "core/data/FDSerializationServices.h"
#include "core/data/NSData_Base64.h"

#include <QColor>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

QImage fiveMegabyteImage()
{
    // 1150 x 1150 pixels of 32 bits, about 5 MB as uncompressed TIFF.
    QImage image(1150, 1150, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba((x * 7 + y) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff, 255);
    }
    return image;
}

const QByteArray& tiffBytes()
{
    static const QByteArray tiff = FDSerializationServices::serializeImage(fiveMegabyteImage());
    return tiff;
}

void Base64RoundTripOf5MBImage(benchmark::State& state)
{
    const QByteArray& tiff = tiffBytes();
    for (auto _ : state) {
        const QString text = NSData_Base64::base64Val(tiff);
        const std::optional<QByteArray> back = NSData_Base64::unBase64Val(text);
        benchmark::DoNotOptimize(back);
        if (!back || back->size() != tiff.size())
            state.SkipWithError("round trip lost bytes");
    }
    state.SetBytesProcessed(state.iterations() * tiff.size());
    state.counters["tiff_bytes"] = double(tiff.size());
}
BENCHMARK(Base64RoundTripOf5MBImage)->Unit(benchmark::kMillisecond);

// The whole stored value: image -> TIFF -> Base64 text -> bytes -> image.
void ImageValueRoundTrip(benchmark::State& state)
{
    const QImage image = fiveMegabyteImage();
    for (auto _ : state) {
        const QString text = NSData_Base64::base64Val(FDSerializationServices::serializeImage(image));
        const QImage back = FDSerializationServices::unserializeImage(*NSData_Base64::unBase64Val(text));
        benchmark::DoNotOptimize(back);
        if (back.size() != image.size())
            state.SkipWithError("image lost");
    }
}
BENCHMARK(ImageValueRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
