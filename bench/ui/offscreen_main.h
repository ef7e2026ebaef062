#pragma once
// The main() of a widget benchmark: a QApplication on the offscreen platform unless another is
// asked for, then the benchmarks.
#include <QApplication>
#include <benchmark/benchmark.h>

namespace kestra::bench {

inline int run_offscreen_benchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kestra::bench
