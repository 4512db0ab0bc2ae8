#include "core/util/RNMachineInformation.h"

#include <QImage>

namespace {
int& cached()
{
    static int answer = -1;
    return answer;
}
std::function<bool()>& probeSlot()
{
    static std::function<bool()> probe;
    return probe;
}
bool defaultProbe()
{
    // The effects draw into 32-bit images; if such an image can be made, they can run.
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    return !image.isNull();
}
}  // namespace

bool RNMachineInformation::supportsCoreImage()
{
    if (cached() < 0)
        cached() = (probeSlot() ? probeSlot()() : defaultProbe()) ? 1 : 0;
    return cached() == 1;
}

void RNMachineInformation::setProbe(std::function<bool()> probe)
{
    probeSlot() = std::move(probe);
    cached() = -1;
}

int RNMachineInformation::cachedAnswer() { return cached(); }
