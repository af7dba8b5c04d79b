// The desktop program's waits a user notices, on the toolkit's offscreen
// platform: from the start of the application object to the first painted
// main window, from a click of "Simulation" to the end of the repaint that
// shows its curves, and from OK in the Fit dialog to the repainted plot of
// the fitted leaf (the results box opens right after it).

#include <benchmark/benchmark.h>
#include <chrono>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/measured_spectrum_reader.h"
#include "platform/dialog.h"
#include "platform/offscreen_session.h"
#include "platform/seams.h"
#include "res/resource_ids.h"
#include "ui/leaf_app.h"
#include "ui/leaf_dlg.h"

namespace {

using platform::seams::PaintLog;

// A temporary current folder for the result files of the runs.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "foliara-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

private:
    std::filesystem::path path_, previous_;
};

// Makes and shows the window and returns once it has been painted.
void showPainted(CLeafDlg& window, PaintLog& paints) {
    window.Create();
    platform::seams::recordPaints(window, &paints);
    while (paints.paints == 0) platform::seams::processEvents();
}

void BM_StartToFirstPaintedWindow(benchmark::State& state) {
    for (auto _ : state) {
        CLeafApp app;
        CLeafDlg window;
        PaintLog paints;
        showPainted(window, paints);
        state.PauseTiming();
        window.DestroyWindow();
        platform::seams::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPaintedWindow)->Unit(benchmark::kMillisecond);

void BM_SimulationClickToRepaint(benchmark::State& state) {
    ScratchFolder folder;
    CLeafApp app;
    CLeafDlg window;
    PaintLog paints;
    showPainted(window, paints);
    CWnd& simulation = *window.GetDlgItem(res::IDC_SIMULATION);
    for (auto _ : state) {
        int before = paints.paints;
        platform::seams::click(simulation);
        if (paints.paints == before) state.SkipWithError("the click did not repaint the window");
    }
    window.DestroyWindow();
}
BENCHMARK(BM_SimulationClickToRepaint)->Unit(benchmark::kMillisecond);

void BM_FitOkToFittedPlot(benchmark::State& state) {
    ScratchFolder folder;
    CLeafApp app;
    CLeafDlg window;
    PaintLog paints;
    showPainted(window, paints);
    // The measured leaf: the window's own result file for a thicker leaf
    // with more chlorophyll, fitted back from the default leaf.
    const foliara::LeafParameters start = window.parameters;
    window.parameters.leafThickness = 2.5;
    window.parameters.chlorophyllContent = 350;
    platform::seams::click(*window.GetDlgItem(res::IDC_SIMULATION));
    window.measured = foliara::readMeasuredSpectrum("foliara.out", {});
    window.fitChoice.path = "foliara.out";
    for (auto _ : state) {
        window.parameters = start;
        std::chrono::steady_clock::time_point ok, shown;
        platform::seams::whenModal([&](CDialog& fit) {
            ok = std::chrono::steady_clock::now();
            platform::seams::click(*fit.GetDlgItem(IDOK));
        });
        platform::seams::whenModal([&](CDialog& results) {
            shown = std::chrono::steady_clock::now();
            platform::seams::click(*results.GetDlgItem(IDCANCEL));
        });
        window.SendMessageA(WM_SYSCOMMAND, res::IDM_FIT);
        state.SetIterationTime(std::chrono::duration<double>(shown - ok).count());
    }
    window.DestroyWindow();
}
BENCHMARK(BM_FitOkToFittedPlot)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    platform::OffscreenSession session;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
