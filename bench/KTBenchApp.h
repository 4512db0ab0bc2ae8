#pragma once
// The one application object of the benchmark program. Every benchmark that needs windows,
// fonts or timers asks for it here: the program holds many benchmarks, and Qt allows one
// application object per process. Made on first use, drawing offscreen.

#include <functional>

class QApplication;

QApplication& keltoBenchApp();

// Lets the event loop run until `done` answers yes; answers the longest single pass in
// milliseconds (what a keystroke could have waited).
double longestTurnUntil(const std::function<bool()>& done);

// Runs `work` when the program ends (after main returns), in the order asked.
void keltoBenchAtExit(std::function<void()> work);

// Benchmark documents are kept to the end of the run: taken down after main returns, a document
// would withdraw its services from a list gone already. Their files (up to gigabytes) still go
// when the run ends. `kept` maps any key to a fixture holding `dir` and `db`.
template <class Map>
void removeFixtureFilesAtExit(Map* kept)
{
    keltoBenchAtExit([kept] {
        for (auto& entry : *kept) {
            if (!entry.second)
                continue;
            if (entry.second->db)
                entry.second->db->close();
            entry.second->dir.remove();
        }
    });
}
