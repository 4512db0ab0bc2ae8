#pragma once
// The picture of a user record (the encoded image data under "Image"), decoded within bounds.
//
// A document is outside input: a record's picture could be 50 MB of data, or a small file whose
// header promises 20,000 x 20,000 pixels. Data larger than kMaxBytes, a header larger than
// kMaxSide on either side (or without a readable size), and anything that would need more than
// kMaxAllocationMB to decode are not decoded: the user then shows the default picture (a null
// image). What is decoded is decoded to the size it is shown at, keeping its proportions: the
// shorter side becomes `side` pixels (or stays smaller when the picture is smaller).

#include "platform/KTDict.h"

#include <QByteArray>
#include <QImage>

namespace DVUserPicture {

inline constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;
inline constexpr int kMaxSide = 4096;
inline constexpr int kMaxAllocationMB = 64;

// The picture decoded so that its shorter side is at most `side` pixels; null when there is no
// picture or it is refused.
QImage decode(const QByteArray& data, int side);
QImage ofUser(const KTDict& user, int side);

}  // namespace DVUserPicture
