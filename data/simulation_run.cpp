#include "data/simulation_run.h"

#include <charconv>

#include "data/output_file.h"

namespace foliara {
namespace {

constexpr int kMidRunSample = 210;  // 1450 nm

void appendFixed(std::string& out, double value) {
    char buffer[400];  // "%f" of the largest double has 316 characters
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::fixed, 6);
    out.append(buffer, end);
}

}  // namespace

std::string resultLine(int wavelength, const LeafOptics& optics) {
    std::string line = std::to_string(wavelength);
    for (double value : {optics.infiniteReflectance, optics.reflectance, optics.transmittance}) {
        line += ' ';
        appendFixed(line, value);
    }
    line += '\n';
    return line;
}

std::string couldNotOpenMessage(const std::string& path) { return "Could not Open File " + path; }
std::string couldNotWriteMessage(const std::string& path) { return "Could not Write File " + path; }

RunStatus runSpectralRun(const LeafParameters& parameters, const std::string& resultPath,
                         const SpectraLoader& loadSpectra, CoefficientSpectra& spectra,
                         LeafSpectra& results, RunObserver& observer) {
    auto finish = [&](RunStatus status) {
        observer.ended();
        return status;
    };

    observer.reached(RunStage::Started);
    // A failed load ends the run here: a result file computed from a mix of
    // new and stale spectra would overwrite good results with wrong ones.
    if (!loadSpectra(spectra, observer)) return finish(RunStatus::LoadFailed);

    OutputFile file;
    if (!file.open(resultPath)) {
        observer.showMessage(couldNotOpenMessage(resultPath));
        return finish(RunStatus::OpenFailed);
    }
    file.write(kResultHeader);
    observer.reached(RunStage::ResultFileOpened);

    results = computeLeafSpectra(parameters, spectra);
    for (int i = 0; i < kSampleCount; ++i) {
        if (i == kMidRunSample) observer.reached(RunStage::HalfWritten);
        file.write(resultLine(results.wavelength[i], {results.infiniteReflectance[i],
                                                      results.reflectance[i],
                                                      results.transmittance[i]}));
    }
    observer.reached(RunStage::AllWritten);
    if (!file.commit()) {
        observer.showMessage(couldNotWriteMessage(resultPath));
        return finish(RunStatus::WriteFailed);
    }
    return finish(RunStatus::Completed);
}

}  // namespace foliara
