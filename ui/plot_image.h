#pragma once
// The main window's picture for a run, made without a display: what the
// window shows after that run, panel and plot, as PNG.

#include <memory>
#include <optional>
#include <string>

#include "data/coefficient_files.h"
#include "model/leaf_optics.h"
#include "model/leaf_parameters.h"
#include "model/measured_spectrum.h"

namespace ui {

struct PlotImageRequest {
    foliara::LeafParameters parameters;
    std::string resultPath;
    foliara::LeafSpectra results;
    double plotMaximum = 0;
    bool french = false;
    std::optional<foliara::MeasuredSpectrum> measured;  // marked over the curves
    std::shared_ptr<const foliara::BandSet> bands;        // the leaf drawn in these bands too
    // The parameters were fitted: the panel shows them as the fit's results
    // box does, with five significant digits.
    bool fitted = false;
};

// The picture as a PNG file's bytes; "" when it could not be made.
std::string plotImagePng(const PlotImageRequest& request);

}  // namespace ui
