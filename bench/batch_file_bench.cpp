// foliara-cli batch writing a million leaves, as a user runs it: to a netCDF
// table and, in the same run, to the .npy array, the format it is measured
// against. Each pass runs the two commands in turn on all cores; reported are
// their leaves per second (of their median times), the median of the passes'
// throughput ratios and their peak memory (the processes' own maximum
// resident set). FOLIARA_BENCH_LEAVES changes the count.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "model/leaf_parameters.h"

namespace foliara {
namespace {

namespace fs = std::filesystem;

std::size_t leafCount() {
    const char* text = std::getenv("FOLIARA_BENCH_LEAVES");
    return text ? std::strtoull(text, nullptr, 10) : 1000000;
}

// Random leaves inside the valid ranges, as CSV.
void writeLeaves(const fs::path& path, std::size_t count) {
    std::mt19937_64 random(7);
    std::ofstream out(path);
    out << fieldList() << '\n';
    std::string row;
    for (std::size_t k = 0; k < count; ++k) {
        row.clear();
        for (const ParameterInfo& info : kParameterTable) {
            double value = std::uniform_real_distribution<double>(info.minimum, info.maximum)(random);
            row += (row.empty() ? "" : ",") + shortestText(value);
        }
        out << row << '\n';
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
    bool succeeded = false;
};

Run runBatch(const fs::path& folder, const std::string& output) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        execl(FOLIARA_CLI, FOLIARA_CLI, "batch", "-q", "-i", "leaves.csv", "-o", output.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    fs::remove(folder / output);
    return run;
}

void BM_BatchFileNetcdfAgainstNpy(benchmark::State& state) {
    std::size_t count = leafCount();
    fs::path folder = fs::temp_directory_path() / ("foliara-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    writeLeaves(folder / "leaves.csv", count);
    std::vector<double> netcdfSeconds, npySeconds, ratios;
    double netcdfPeak = 0, npyPeak = 0;
    for (auto _ : state) {
        Run npy = runBatch(folder, "leaves.npy");
        Run netcdf = runBatch(folder, "leaves.nc");
        if (!npy.succeeded || !netcdf.succeeded) {
            state.SkipWithError("foliara-cli batch failed");
            break;
        }
        state.SetIterationTime(netcdf.seconds);
        netcdfSeconds.push_back(netcdf.seconds);
        npySeconds.push_back(npy.seconds);
        ratios.push_back(npy.seconds / netcdf.seconds);
        netcdfPeak = std::max(netcdfPeak, netcdf.peakMegabytes);
        npyPeak = std::max(npyPeak, npy.peakMegabytes);
    }
    fs::remove_all(folder);
    if (ratios.empty()) return;
    auto leaves = static_cast<double>(count);
    state.counters["leaves"] = leaves;
    state.counters["nc_leaves/s"] = leaves / median(netcdfSeconds);
    state.counters["npy_leaves/s"] = leaves / median(npySeconds);
    state.counters["nc/npy_throughput"] = median(ratios);
    state.counters["nc_peak_MB"] = netcdfPeak;
    state.counters["npy_peak_MB"] = npyPeak;
}

BENCHMARK(BM_BatchFileNetcdfAgainstNpy)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace foliara
