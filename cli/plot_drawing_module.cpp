// The module foliara-cli loads for its plot command: the main window's
// picture of a run, through the toolkit.

#include "cli/plot_drawing.h"

#include "ui/plot_geometry.h"

extern "C" __attribute__((visibility("default"))) bool foliaraSavePlotImage(
    const ui::PlotImageRequest* request, foliara::RunStatus outcome, const char* pngPath) {
    ui::PlotImageRequest drawn = *request;
    drawn.plotMaximum = ui::plotMaximumAfter(outcome, drawn.results);
    return ui::savePlotImage(drawn, pngPath);
}

namespace {
// The entry's type must be the one foliara-cli looks it up as.
[[maybe_unused]] constexpr foliara::cli::SavePlotImageFunction kEntry = &foliaraSavePlotImage;
}  // namespace
