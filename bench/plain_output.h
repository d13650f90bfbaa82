#pragma once
// Starts Google Benchmark with colour off (a later --benchmark_color still wins), so the
// "ratio <what>: <value>" lines each benchmark ends with stand alone, without escapes.
#include <benchmark/benchmark.h>
#include <vector>

inline void InitializePlain(int& argc, char**& argv) {
    static char colourOff[] = "--benchmark_color=false";
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + (argc > 0 ? 1 : 0), colourOff);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
}
