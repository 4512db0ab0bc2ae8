#pragma once
// Capabilities of the machine the program runs on.

#include <functional>

class RNMachineInformation {
public:
    // Whether image filters (blur, ripple) can run. Asked once per run and cached: -1 not yet
    // asked, 0 no, 1 yes. Our filters are our own image code, so the default probe answers yes;
    // tests install a probe of their own.
    static bool supportsCoreImage();
    static void setProbe(std::function<bool()> probe);  // also forgets the cached answer
    static int cachedAnswer();
};
