#pragma once
// The one application object of the benchmark program. Every benchmark that needs windows,
// fonts or timers asks for it here: the program holds many benchmarks, and Qt allows one
// application object per process. Made on first use, drawing offscreen.

class QApplication;

QApplication& keltoBenchApp();
