/*
 * Feeds encoded pictures to DVUserPicture and checks the size of what comes back, or that nothing
 * does. Most pictures are made in memory by Qt's own writers; the oversized one is put together by
 * hand, chunk by chunk, so that no huge image has to be allocated. The first test covers scaling,
 * the second the bounds on bytes and pixels, and both go through decode as well as ofUser.
 */
#include "security/DVUserPicture.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The buffer writes straight into data. A format that Qt has no writer for leaves it empty, and a
// case that expects a size then fails.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QByteArray picture(QSize size, const char* format = "PNG", QImage::Format pixels = QImage::Format_RGB32)
{
    QImage image(size, pixels);
    // In a Mono image the fill value is a pixel index, 0 or 1; in the other format it is a colour.
    image.fill(pixels == QImage::Format_Mono ? 1 : 0xff8da9c9);
    return encoded(image, format);
}

// The checksum that PNG chunks carry, worked out bit by bit. The bracket with 0u minus the lowest
// bit is a mask of all ones or all zeros, which replaces a branch. The cast to quint8 keeps a
// negative char from spreading its sign over the upper bits.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk is length, type, body and checksum. The length counts the body alone, while the
// checksum covers type and body: the 13 bytes of an IHDR body give a chunk of 4 + 4 + 13 + 4 = 25
// bytes.
QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), out.data());
    const QByteArray typed = QByteArray(type) + body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(typed), crc.data());
    return out + typed + crc;
}

// The header of a PNG of 20,000 x 20,000 pixels of 8-bit RGBA (1.6 GB decoded) with a few bytes
// of data: the file is small, the picture it promises is not.
QByteArray hugePngHeader()
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(20000), ihdr.data());
    qToBigEndian(quint32(20000), ihdr.data() + 4);
    ihdr[8] = 8;  // bits
    ihdr[9] = 6;  // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(64, 'x'))
           + chunk("IEND", QByteArray());
}

}  // namespace

TEST(DVUserPicture, APictureIsDecodedAtTheSizeItIsShownAt)
{
    // The shorter side is brought to the side asked for and the other follows in proportion: 3000
    // x 2000 at 96 gives 96 * 3000 / 2000 = 144 by 96. A picture whose shorter side is already
    // below that is not enlarged.
    const struct {
        const char* what;
        QByteArray data;
        int side;
        QSize expected;
    } cases[] = {
        {"wide PNG", picture(QSize(3000, 2000)), 96, QSize(144, 96)},
        {"tall JPEG", picture(QSize(600, 1200), "JPEG"), 96, QSize(96, 192)},
        {"TIFF, as the users window stores pictures", picture(QSize(800, 800), "TIFF"), 64, QSize(64, 64)},
        {"smaller than shown stays as it is", picture(QSize(40, 30)), 96, QSize(40, 30)},
        {"a side at the bound", picture(QSize(DVUserPicture::kMaxSide, 8)), 96, QSize(DVUserPicture::kMaxSide, 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVUserPicture::decode(c.data, c.side).size(), c.expected) << c.what;
    const KTDict user{{"Name", "Ann"}, {"Image", picture(QSize(300, 300))}};
    EXPECT_EQ(DVUserPicture::ofUser(user, 48).size(), QSize(48, 48));
}

TEST(DVUserPicture, WhatIsTooLargeIsNotDecoded)
{
    QByteArray padded = picture(QSize(40, 40));
    padded.append(QByteArray(DVUserPicture::kMaxBytes, '\0'));  // a valid picture, but too much data
    const QByteArray huge = hugePngHeader();
    // Signature 8, IHDR 25, IDAT 76 and IEND 12 make 121 bytes, so this case is about the pixels
    // promised and not the amount of data.
    ASSERT_LT(huge.size(), 200);
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"more data than the bound", padded},
        {"a 20000 x 20000 header", huge},
        {"one pixel wider than the bound", picture(QSize(DVUserPicture::kMaxSide + 1, 2), "PNG", QImage::Format_Mono)},
        {"one pixel taller than the bound", picture(QSize(2, DVUserPicture::kMaxSide + 1), "PNG", QImage::Format_Mono)},
        {"not a picture", QByteArray("not a picture at all")},
        {"nothing", QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(DVUserPicture::decode(c.data, 96).isNull()) << c.what;
    EXPECT_TRUE(DVUserPicture::ofUser(KTDict{{"Name", "Ann"}, {"Image", huge}}, 96).isNull());
    // A user without an "Image" entry gives a null picture, just as a refused one does.
    EXPECT_TRUE(DVUserPicture::ofUser(KTDict{{"Name", "Ann"}}, 96).isNull());
}
