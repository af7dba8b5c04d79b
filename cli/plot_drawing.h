#pragma once
// The plot command's drawing: the main window's code, and with it the
// toolkit's libraries, live in a module of their own that foliara-cli loads
// only when a picture is asked for, so that its other commands start without
// them.

#include <string>

#include "data/simulation_run.h"
#include "platform/map_picture.h"
#include "ui/plot_image.h"

namespace foliara::cli {

// The module's file name, beside foliara-cli or in lib/foliara of its prefix.
inline constexpr const char* kPlotDrawingModule = "foliara-plot-drawing.so";

// The one function the module exports, unmangled so that it can be looked up.
inline constexpr const char* kPlotDrawingEntry = "foliaraPlotImagePng";
// The request's plotMaximum is set there, from the run's outcome. The picture
// comes back as PNG bytes (empty if it could not be made), so that foliara-cli
// writes it through its own result-file rules.
using PlotImagePngFunction = void (*)(const ui::PlotImageRequest* request,
                                      foliara::RunStatus outcome, std::string* png);

// Its second export: a picture of a map's band (plot --map).
inline constexpr const char* kMapDrawingEntry = "foliaraMapImagePng";
using MapImagePngFunction = void (*)(const platform::MapPicture* picture, std::string* png);

struct PlotDrawingResult {
    std::string png;
    std::string error;  // why the module could not be loaded; empty otherwise
};

PlotDrawingResult plotImagePngThroughModule(const ui::PlotImageRequest& request, RunStatus outcome);

PlotDrawingResult mapImagePngThroughModule(const platform::MapPicture& picture);

}  // namespace foliara::cli
