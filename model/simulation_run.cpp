#include "model/simulation_run.h"

#include <charconv>

#include "model/output_file.h"
#include "model/wavelength_grid.h"

namespace foliara {
namespace {

// Four steps with built-in spectra: after set-up, after the header, at sample
// 210 and after the last sample. A file load adds a fifth after the albino file.
constexpr int kProgressSteps = 4;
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
        observer.resetProgress();
        observer.resultsChanged();
        return status;
    };

    results.plotMaximum = 0;
    observer.beginProgress(kProgressSteps);
    observer.stepProgress();

    // A failed load ends the run here: a result file computed from a mix of
    // new and stale spectra would overwrite good results with wrong ones.
    if (!loadSpectra(spectra, observer)) return finish(RunStatus::LoadFailed);

    OutputFile file;
    if (!file.open(resultPath)) {
        observer.showMessage(couldNotOpenMessage(resultPath));
        return finish(RunStatus::OpenFailed);
    }
    file.write(kResultHeader);
    observer.stepProgress();

    for (int i = 0; i < kSampleCount; ++i) {
        LeafOptics optics = computeLeafOptics(parameters, spectra, i);
        if (i == kMidRunSample) observer.stepProgress();
        int wavelength = wavelengthOf(i);
        file.write(resultLine(wavelength, optics));
        results.wavelength[i] = wavelength;
        results.infiniteReflectance[i] = optics.infiniteReflectance;
        results.reflectance[i] = optics.reflectance;
        results.transmittance[i] = optics.transmittance;
        // Written as "unless greater or equal" so that a NaN replaces the
        // maximum, and the next sample's value replaces the NaN again.
        if (!(results.plotMaximum >= optics.infiniteReflectance))
            results.plotMaximum = optics.infiniteReflectance;
    }

    observer.stepProgress();
    if (!file.commit()) {
        observer.showMessage(couldNotWriteMessage(resultPath));
        return finish(RunStatus::WriteFailed);
    }
    return finish(RunStatus::Completed);
}

}  // namespace foliara
