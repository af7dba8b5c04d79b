// The module foliara-cli loads for its plot command: the main window's
// picture of a run, through the toolkit.

#include "cli/plot_drawing.h"

#include "ui/plot_geometry.h"

extern "C" __attribute__((visibility("default"))) void foliaraPlotImagePng(
    const ui::PlotImageRequest* request, foliara::RunStatus outcome, std::string* png) {
    ui::PlotImageRequest drawn = *request;
    drawn.plotMaximum = ui::plotMaximumAfter(outcome, drawn.results);
    *png = ui::plotImagePng(drawn);
}

extern "C" __attribute__((visibility("default"))) void foliaraMapImagePng(
    const platform::MapPicture* picture, std::string* png) {
    *png = platform::mapPicturePng(*picture);
}

namespace {
// The entries' types must be the ones foliara-cli looks them up as.
[[maybe_unused]] constexpr foliara::cli::PlotImagePngFunction kEntry = &foliaraPlotImagePng;
[[maybe_unused]] constexpr foliara::cli::MapImagePngFunction kMapEntry = &foliaraMapImagePng;
}  // namespace
