// Waiting in tests for something that happens on the event loop, a thread or another process.
//
// A test's verdict must not depend on how busy the machine is, so these wait for a condition and
// not for a time. The only clock is a guard against a test that would otherwise never end: far
// beyond what any condition needs on a loaded machine (KELTO_TEST_WAIT_LIMIT seconds, 600 unless
// set), it ends the wait so that the test fails with its own message instead of the runner's
// time-out.
#pragma once

#include <functional>

namespace KTTestWait {

// Runs the event loop until done() holds; answers done(). Pauses a millisecond between turns so
// that a condition met by another thread or process does not spin a core.
bool until(const std::function<bool()>& done);

// The guard, in milliseconds.
int guardMs();

}  // namespace KTTestWait
