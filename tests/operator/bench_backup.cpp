// What reading a backup file costs as it grows, for files shaped like a
// backup (one list of many small objects) and files that are not (one
// object of many keys, refused at once). Both grow in proportion to the
// file. Run by hand: build/tests/operator/bench_backup

#include "operator/node_backup.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A file of the backup format with a list of n small objects beside its nodes.
std::string many_objects(int64_t n) {
    std::string text = R"({"format": "selvane-node-backup", "version": 1, "time": "t",)"
                       R"( "adapter": "a", "nodes": [], "pad": [)";
    for (int64_t i = 0; i < n; ++i) text += (i ? ",{\"a" : "{\"a") + std::to_string(i) + "\": 1}";
    return text + "]}";
}

std::string many_keys(int64_t n) {
    std::string text = R"({"format": "selvane-node-backup")";
    for (int64_t i = 0; i < n; ++i) text += ", \"k" + std::to_string(i) + "\": 0";
    return text + "}";
}

void read(benchmark::State& state, const std::string& text) {
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(selvane::backup_from_text(text, error));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

void BM_ManyObjects(benchmark::State& state) {
    read(state, many_objects(state.range(0)));
}
void BM_ManyKeys(benchmark::State& state) {
    read(state, many_keys(state.range(0)));
}

BENCHMARK(BM_ManyObjects)->RangeMultiplier(2)->Range(10000, 160000)->Complexity();
BENCHMARK(BM_ManyKeys)->RangeMultiplier(2)->Range(10000, 160000)->Complexity();

} // namespace

BENCHMARK_MAIN();
