#pragma once

namespace kestra::test {

// Bounds on how soon the station answers are set for the build the station ships as. Under the
// sanitizers every handler runs several times slower, so those builds check what the tests see,
// with the bounds widened by this factor; a stalled event loop (seconds) still fails them.
#if defined(__SANITIZE_ADDRESS__)
constexpr int timing_slowdown = 10;
#else
constexpr int timing_slowdown = 1;
#endif

} // namespace kestra::test
