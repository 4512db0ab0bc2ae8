#pragma once

class QPaintDevice;

// The 72-dpi device formatted text is laid out on, so that a layout unit is a point on screen and
// on paper: reports in the window, in print and in the reader process share it.
namespace KTPointDevice {
QPaintDevice* device();
}
