#include "data/simulation_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "data/output_file.h"

namespace foliara {
namespace {

constexpr int kMidRunSample = 210;  // 1450 nm

}  // namespace

std::string couldNotOpenMessage(const std::string& path) { return "Could not Open File " + path; }

std::string unopenableReason(const std::string& path) {
    // Asked again of the system: a stream that failed to open keeps no reason.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return {};
    }
    return std::strerror(errno);
}

std::string couldNotOpenInputMessage(const std::string& path) {
    std::string reason = unopenableReason(path);
    return couldNotOpenMessage(path) + (reason.empty() ? "" : ": " + reason);
}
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
