// What the once-a-second sync of the open logs and the event file costs its thread: six logs fed
// as six saturated lines feed them in one second (ten REC1 lines and about two curve pairs each),
// an event line, then one sync round, waited for. The time per iteration is the thread's share of
// each second (the loop only posts the round); on a slow disk it is the round's length, which the
// station never doubles.
#include "platform/file_syncer.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

using namespace kestra;

namespace {

void BM_sync_round_six_saturated_logs(benchmark::State& state)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-sync-XXXXXX"));
    std::vector<std::unique_ptr<QFile>> logs;
    QStringList paths;
    for (int n = 1; n <= 6; ++n) {
        auto file = std::make_unique<QFile>(dir.filePath(QStringLiteral("20260113Or_Engine %1.xlg").arg(n)));
        file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        paths << file->fileName();
        logs.push_back(std::move(file));
    }
    QFile events(dir.filePath(QStringLiteral("KS_all_events.txt")));
    events.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    paths << events.fileName();
    const QByteArray rec1 = "<REC1> 10:00:00 37.5 1200 2.31 12.5 8.25 </REC1>\r\n";
    QByteArray curve = "<REC2> 10:00:00";
    for (int i = 0; i < 256; ++i)
        curve += ' ' + QByteArray::number(i * 7 % 2000);
    curve += " </REC2>\r\n";
    QByteArray second;
    for (int i = 0; i < 10; ++i)
        second += rec1;
    for (int i = 0; i < 4; ++i)
        second += curve;
    file_syncer syncer;
    qint64 bytes = 0;
    for (auto _ : state) {
        for (auto& log : logs)
            log->write(second);
        events.write("##;01-13-2026;10:00:00;SRE 1 Evaluator connected\r\n");
        bytes += 6 * second.size();
        syncer.sync(paths);
        syncer.wait_idle();
    }
    state.SetBytesProcessed(bytes);
    state.counters["KiB_per_round"] = double(6 * second.size()) / 1024;
}
BENCHMARK(BM_sync_round_six_saturated_logs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
