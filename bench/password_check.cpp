// One password check at the stored iteration count: the stop and change dialogs run it at every
// keystroke, so it must stay well under what a typist notices.
#include "config/password.h"
#include <benchmark/benchmark.h>

using namespace kestra;

namespace {

void check_password(benchmark::State& state)
{
    const QString stored = hash_password(QStringLiteral("station password"), static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(password_matches(stored, QStringLiteral("station passwore")));
}
BENCHMARK(check_password)->Arg(password_hash_iterations)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
