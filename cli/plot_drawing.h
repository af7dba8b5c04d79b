#pragma once
// The plot command's drawing: the main window's code, and with it the
// toolkit's libraries, live in a module of their own that foliara-cli loads
// only when a picture is asked for, so that its other commands start without
// them.

#include <string>

#include "data/simulation_run.h"
#include "ui/plot_image.h"

namespace foliara::cli {

// The module's file name, beside foliara-cli or in lib/foliara of its prefix.
inline constexpr const char* kPlotDrawingModule = "foliara-plot-drawing.so";

// The one function the module exports, unmangled so that it can be looked up.
inline constexpr const char* kPlotDrawingEntry = "foliaraSavePlotImage";
// The request's plotMaximum is set there, from the run's outcome.
using SavePlotImageFunction = bool (*)(const ui::PlotImageRequest* request,
                                       foliara::RunStatus outcome, const char* pngPath);

struct PlotDrawingResult {
    bool saved = false;
    std::string error;  // why the module could not be loaded; empty otherwise
};

PlotDrawingResult savePlotImageThroughModule(const ui::PlotImageRequest& request,
                                             RunStatus outcome, const std::string& pngPath);

}  // namespace foliara::cli
