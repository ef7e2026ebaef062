// One password check at the stored iteration count: the station password's count, checked at
// every keystroke of the stop and change dialogs, must stay well under what a typist notices; a
// user's count is what one login costs the access worker (never the event loop).
#include "access/user_admin.h"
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
BENCHMARK(check_password)
    ->Arg(password_hash_iterations)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(user_hash_iterations)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
