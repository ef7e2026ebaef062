#pragma once
#include "platform/trace.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The main of a benchmark whose code needs Qt's application object (queued calls, plugins such
// as the SQL drivers); the trace stays quiet so it costs nothing measured.
inline int run_benchmarks_in_qt(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kestra::set_trace_enabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
