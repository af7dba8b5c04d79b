// Any bytes as the name of a file the readers open and the writers write:
// no crash, and every message that names the file reaches the terminal with
// no control byte and no mark that reorders the text around it.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/file_messages.h"
#include "data/measured_spectrum_reader.h"
#include "data/output_file.h"
#include "tests/fuzz/fuzz_checks.h"
#include "text/quoted_input.h"

namespace {

// The bytes as one name in a folder of the fuzzer's own: a name holds no '/'
// nor NUL, and the system's limit cuts it.
std::string nameOf(const std::uint8_t* data, std::size_t size) {
    std::string name;
    for (std::size_t k = 0; k < size && name.size() < 200; ++k)
        name += data[k] == '/' || data[k] == 0 ? '_' : static_cast<char>(data[k]);
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "file-name-fuzz-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    foliara::fuzz::requireTerminalSafe(foliara::terminalText(raw));
    foliara::fuzz::requireTerminalSafe(foliara::quotedInput(raw));
    const std::string path = (folder() / nameOf(data, size)).string();
    // A file of that name that is no spectrum, then none at all.
    {
        foliara::OutputFile file;
        if (file.open(path)) {
            file.write("wavelength,reflectance\n400,0.1\n");
            file.commit();
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        try {
            foliara::readMeasuredSpectrum(path, {});
        } catch (const foliara::MeasuredSpectrumError& e) {
            foliara::fuzz::requireTerminalSafe(foliara::terminalText(e.what()));
        }
        foliara::fuzz::requireTerminalSafe(
            foliara::terminalText(foliara::couldNotOpenMessage(path)));
        unlink(path.c_str());
    }
    return 0;
}
