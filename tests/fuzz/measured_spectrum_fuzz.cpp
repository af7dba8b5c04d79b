// The measured-spectrum readers, one spectrum and a table of rows, on any
// bytes: no crash, bounded memory (the fuzzer's malloc limit), and every
// refusal a printable message.

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "data/measured_spectrum_reader.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The input's length chooses whether values are percentages.
    const foliara::SpectrumReadOptions options{size % 2 == 1, "--percent"};
    try {
        std::istringstream in(text);
        foliara::parseMeasuredSpectrum(in, "leaf.txt", options);
    } catch (const foliara::MeasuredSpectrumError& e) {
        foliara::fuzz::requirePrintable(e.what());
    }
    try {
        std::istringstream in(text);
        foliara::SpectrumRowsReader reader(in, "rows.csv", options);
        std::vector<foliara::SpectrumRow> rows;
        for (reader.readChunk(5, rows); !rows.empty(); reader.readChunk(5, rows))
            if (rows.size() > 5) std::abort();
    } catch (const foliara::MeasuredSpectrumError& e) {
        foliara::fuzz::requirePrintable(e.what());
    }
    return 0;
}
