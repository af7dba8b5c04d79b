/*
 * Turns one leaf's spectra into text, sample by sample; to_chars ignores the locale, so the
 * decimal mark stays a point.
 */
#include "data/result_file.h"

#include <charconv>

namespace foliara {
namespace {

void appendFixed(std::string& out, double value) {
    char buffer[400];  // "%f" of the largest double has 316 characters
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::fixed, 6);
    out.append(buffer, end);
}

}  // namespace

// Values follow the column order of kResultHeader: wavelength 400 with 0.5, 0.25 and 0.125 gives
// "400 0.500000 0.250000 0.125000".
std::string resultLine(int wavelength, const LeafOptics& optics) {
    std::string line = std::to_string(wavelength);
    for (double value : {optics.infiniteReflectance, optics.reflectance, optics.transmittance}) {
        line += ' ';
        appendFixed(line, value);
    }
    line += '\n';
    return line;
}

bool writeResultFile(OutputFile& file, const LeafSpectra& spectra,
                     const std::function<void(int)>& lineWritten) {
    bool written = file.write(kResultHeader);
    for (int i = 0; i < kSampleCount; ++i) {
        // The write stands left of && so that it runs even after a failure, while one false result
        // sticks.
        written = file.write(resultLine(spectra.wavelength[i],
                                        {spectra.infiniteReflectance[i], spectra.reflectance[i],
                                         spectra.transmittance[i]})) &&
                  written;
        if (lineWritten) lineWritten(i);
    }
    return written;
}

}  // namespace foliara
