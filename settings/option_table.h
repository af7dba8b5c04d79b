#pragma once
// settings/: the one step from a front end's options to the settings of a
// fit or a calibration. The command line, Python and the window fill a
// neutral record of named options; this layer checks the values and builds
// FitSettings and CalibrationSettings, and refuses with a typed error that
// each front end words in its own terms.
//
// The options a fit or a calibration is made of, one row each: the neutral
// name and the commands that take it. Each front end ties its own words to
// this table (a flag, a keyword, a dialog label); inputs, outputs and
// formats are each front end's business and are not here.

#include <array>
#include <cstddef>
#include <string_view>

namespace foliara {

enum class Option {
    Free,          // the parameters to estimate
    Fix,           // parameters held at values
    Use,           // R, T or both
    Exclude,       // wavelength windows left out
    Percent,       // the spectra are percentages
    NoRangeCheck,  // bounds at the model's physical domain instead of the valid ranges
    Bounds,        // where the free parameters are sought: physical, valid or NAME=LO:HI
    Coefficients,  // the coefficient set (a fit's spectra, a calibration's start)
    Threads,
    Measured,      // calibrate only these leaves of the table
    Output,        // the calibration's folder
    Spectra,       // the spectra a calibration estimates
    FreeStated,    // estimate the built-in tables' stated entries too
    Smoothness,    // the curvature penalty's weight, or auto
    Folds,
    NoFloor,       // let coefficients go below zero
    LeafFree,      // the structure estimated per leaf
    CellDiameter,  // the cell diameter's start (or held) value
    FixDiameter,
    Content,       // a parameter's column in the contents table
    GroupColumn,   // the column of the groups held out together
    Units,         // the units contents are given and written in: model or field
    Scale,         // what an image's stored values are divided by to be fractions
    SurfaceReflectance,  // the fit's surface reflectance: free or a value
    Bands,         // what the measured values are: a sensor's or a file's bands
    Fwhm,          // or Gaussian bands of this width at every measured wavelength
    Prior,         // the structure prior: none or the coefficient set's
    PriorWeight,   // the weight of the structure prior a calibration learns
    LeafAngles,    // the canopy's leaf-angle family: ellipsoidal or two-parameter
    HotSpotRule,   // the hot spot's integral: accurate or the published 20-step rule
    Soil,          // a soil spectrum's file, in place of the default soil
};

// The commands an option belongs to.
// kImageFitOption: the fit of an image cube only (fit --image, fit_cube).
// kCanopyOption: the commands that compute a canopy (canopy, batch --canopy).
enum OptionCommands : unsigned { kFitOption = 1, kCalibrateOption = 2, kImageFitOption = 4, kCanopyOption = 8 };

struct OptionInfo {
    Option option;
    std::string_view name;  // neutral, lower case with underscores
    unsigned commands;
};

inline constexpr std::array kOptionTable = {
    OptionInfo{Option::Free, "free", kFitOption},
    OptionInfo{Option::Fix, "fix", kFitOption},
    OptionInfo{Option::Use, "use", kFitOption | kCalibrateOption},
    OptionInfo{Option::Exclude, "exclude", kFitOption | kCalibrateOption},
    OptionInfo{Option::Percent, "percent", kFitOption | kCalibrateOption},
    OptionInfo{Option::NoRangeCheck, "no_range_check", kFitOption},
    OptionInfo{Option::Bounds, "bounds", kFitOption},
    OptionInfo{Option::Coefficients, "coefficients", kFitOption | kCalibrateOption},
    OptionInfo{Option::Threads, "threads", kFitOption | kCalibrateOption},
    OptionInfo{Option::Measured, "measured", kCalibrateOption},
    OptionInfo{Option::Output, "output", kCalibrateOption},
    OptionInfo{Option::Spectra, "spectra", kCalibrateOption},
    OptionInfo{Option::FreeStated, "free_stated", kCalibrateOption},
    OptionInfo{Option::Smoothness, "smoothness", kCalibrateOption},
    OptionInfo{Option::Folds, "folds", kCalibrateOption},
    OptionInfo{Option::NoFloor, "no_floor", kCalibrateOption},
    OptionInfo{Option::LeafFree, "leaf_free", kCalibrateOption},
    OptionInfo{Option::CellDiameter, "cell_diameter", kCalibrateOption},
    OptionInfo{Option::FixDiameter, "fix_diameter", kCalibrateOption},
    OptionInfo{Option::Content, "content", kCalibrateOption},
    OptionInfo{Option::GroupColumn, "group_column", kCalibrateOption},
    OptionInfo{Option::Units, "units", kFitOption | kCalibrateOption},
    OptionInfo{Option::Scale, "scale", kImageFitOption},
    OptionInfo{Option::SurfaceReflectance, "surface_reflectance", kFitOption | kCalibrateOption},
    OptionInfo{Option::Bands, "bands", kFitOption},
    OptionInfo{Option::Fwhm, "fwhm", kFitOption},
    OptionInfo{Option::Prior, "prior", kFitOption},
    OptionInfo{Option::PriorWeight, "prior_weight", kCalibrateOption},
    OptionInfo{Option::LeafAngles, "leaf_angles", kCanopyOption},
    OptionInfo{Option::HotSpotRule, "hot_spot_rule", kCanopyOption},
    OptionInfo{Option::Soil, "soil", kCanopyOption},
};

inline constexpr std::size_t kOptionCount = kOptionTable.size();

constexpr std::size_t optionIndex(Option option) { return static_cast<std::size_t>(option); }

// Row k is the option of value k, so that a front end's table of words,
// indexed by the option, lines up with this one.
static_assert([] {
    for (std::size_t k = 0; k < kOptionCount; ++k)
        if (optionIndex(kOptionTable[k].option) != k) return false;
    return true;
}());
static_assert(optionIndex(Option::Soil) + 1 == kOptionCount, "every option has its row");

// A front end's words for every option, in table order.
using OptionWords = std::array<std::string_view, kOptionCount>;

struct OptionWord {
    Option option;
    std::string_view word;
};

// The words of a front end's table of (option, word) rows, in any order,
// placed in table order; a table that misses an option or names one twice
// does not compile where it is declared constexpr.
constexpr OptionWords optionWords(const std::array<OptionWord, kOptionCount>& rows) {
    OptionWords words{};
    for (const OptionWord& row : rows) {
        if (!words[optionIndex(row.option)].empty() || row.word.empty())
            throw "an option named twice, or without a word";
        words[optionIndex(row.option)] = row.word;
    }
    return words;
}

}  // namespace foliara
