// The calibration's contents table on any bytes, beside two leaves'
// spectra that it may name: no crash, bounded memory (the fuzzer's malloc
// limit), every refusal a printable message, and every leaf read one of the
// table's rows.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/calibration_leaves.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

// A folder of the fuzzer's own, made once: two spectra the table may name.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "contents-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        for (const char* leaf : {"a.csv", "b.csv"}) {
            std::ofstream spectrum(std::filesystem::path(name) / leaf);
            spectrum << "wavelength_nm,reflectance,transmittance\n";
            for (int nm = 400; nm <= 2500; nm += 10) spectrum << nm << ",0.3,0.4\n";
        }
        return std::filesystem::path(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path table = folder() / "contents.csv";
    {
        std::ofstream out(table, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    foliara::ContentsTableOptions options;
    // The input's length chooses whether the spectra are read as percentages.
    options.read = {size % 2 == 1, "--percent"};
    try {
        const std::vector<foliara::MeasuredLeaf> leaves = foliara::readCalibrationLeaves(table.string(), {}, options);
        if (leaves.size() > size) std::abort();  // a row at least per leaf
    } catch (const foliara::CalibrationLeavesError& e) {
        foliara::fuzz::requirePrintable(e.what());
    }
    return 0;
}
