// The leaf table reader on any bytes: no crash, bounded memory (the fuzzer's
// malloc limit), and every refusal a printable message.

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "data/leaf_table.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        // The input's length chooses whether the ranges are checked.
        foliara::LeafTableReader reader(in, "leaves.csv", size % 2 == 0);
        std::vector<foliara::LeafParameters> leaves;
        std::size_t total = 0;
        for (reader.readChunk(7, leaves); !leaves.empty(); reader.readChunk(7, leaves)) {
            if (leaves.size() > 7) std::abort();
            total += leaves.size();
        }
        if (total > size) std::abort();  // a leaf takes at least a line end
    } catch (const foliara::LeafTableError& e) {
        foliara::fuzz::requirePrintable(std::string(e.what()));
    }
    return 0;
}
