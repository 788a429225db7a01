// Throughput of the record engine on the two record shapes that dominate
// a run: pipe records read from the data file and pipe result rows
// written to the report.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/file_units.h"

namespace {

using hydran::In;
using hydran::FileUnits;

constexpr int kRecords = 10000;

std::string pipe_record(int i) {
    char line[96];
    std::snprintf(line, sizeof line, "%1d%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f%10d", i % 2,
                  i % 2000, (i + 1) % 2000, 1500.0 + i % 100, 12.0, 0.0123, 130.0, 1.5, 0.25,
                  i % 7);
    return line;
}

// A temporary data file of pipe records, removed at the end.
struct DataFile {
    std::string path;
    DataFile() {
        char tmpl[] = "/tmp/hydran_bench_XXXXXX";
        int fd = ::mkstemp(tmpl);
        path = tmpl;
        std::FILE* f = ::fdopen(fd, "w");
        for (int i = 0; i < kRecords; ++i) std::fprintf(f, "%s\n", pipe_record(i).c_str());
        std::fclose(f);
    }
    ~DataFile() { std::remove(path.c_str()); }
};

void BM_ReadPipeRecords(benchmark::State& state) {
    DataFile data;
    int32_t kind = 0, number = 0, node1 = 0, node2 = 0;
    float length = 0, diameter = 0, roughness = 0, a = 0, b = 0, c = 0;
    for (auto _ : state) {
        FileUnits io;
        io.open_input(hydran::UNIT_INPUT, data.path);
        for (int i = 0; i < kRecords; ++i) {
            io.read(hydran::UNIT_INPUT, "(I1,I4,I5,2F10.2,F10.4,3F10.3,I10)",
                    {kind, number, node1, length, diameter, roughness, a, b, c, node2});
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadPipeRecords)->Unit(benchmark::kMillisecond);

void BM_ParsePipeRecordFromMemory(benchmark::State& state) {
    std::string line = pipe_record(1234);
    int32_t kind = 0, number = 0, node1 = 0, node2 = 0;
    float length = 0, diameter = 0, roughness = 0, a = 0, b = 0, c = 0;
    std::string error;
    for (auto _ : state) {
        hydran::parse_records(line, "(I1,I4,I5,2F10.2,F10.4,3F10.3,I10)",
                              {kind, number, node1, length, diameter, roughness, a, b, c, node2},
                              &error);
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParsePipeRecordFromMemory);

// Pipe result rows written by layout to a file unit: the report, which is
// flushed at every write, and a results data file, which is buffered.
void BM_WritePipeResultRows(benchmark::State& state, int unit) {
    char tmpl[] = "/tmp/hydran_bench_XXXXXX";
    int fd = ::mkstemp(tmpl);
    ::close(fd);
    FileUnits io;
    io.open_output(unit, tmpl);
    int i = 0;
    for (auto _ : state) {
        io.write(unit, "(2X,I4,2X,I5,1X,I5,1X,F11.2,F9.2,3F10.2,F9.4)",
                 {i % 2000, i % 1999, (i + 3) % 1999, 1234.5f + float(i % 100), 12.0f, 0.8125f,
                  3.25f, 101.5f, 0.0123f});
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    io.close_all();
    std::remove(tmpl);
}
BENCHMARK_CAPTURE(BM_WritePipeResultRows, report_flushed, hydran::UNIT_REPORT);
BENCHMARK_CAPTURE(BM_WritePipeResultRows, results_buffered, hydran::UNIT_RESULTS);

}  // namespace
