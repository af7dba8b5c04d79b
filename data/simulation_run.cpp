#include "data/simulation_run.h"

#include "data/file_messages.h"
#include "data/output_file.h"

namespace foliara {
namespace {

constexpr int kMidRunSample = 210;  // 1450 nm

}  // namespace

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
    observer.reached(RunStage::ResultFileOpened);

    results = computeLeafSpectra(parameters, spectra);
    writeResultFile(file, results, [&](int sample) {
        if (sample + 1 == kMidRunSample) observer.reached(RunStage::HalfWritten);
    });
    observer.reached(RunStage::AllWritten);
    if (!file.commit()) {
        observer.showMessage(couldNotWriteMessage(resultPath));
        return finish(RunStatus::WriteFailed);
    }
    return finish(RunStatus::Completed);
}

}  // namespace foliara
