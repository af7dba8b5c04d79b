// The coefficient file reader on any bytes: no crash, no read past the 500
// slots, and a refusal that names its reason in printable text.

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "data/coefficient_file.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    foliara::CoefficientSlots spectrum{};
    foliara::CoefficientRead read = foliara::readCoefficientFile(in, spectrum);
    if (read.count < 0 || read.count > foliara::kCoefficientFileCapacity) std::abort();
    if (!read.ok && read.reason.empty()) std::abort();
    foliara::fuzz::requirePrintable(read.reason);
    return 0;
}
