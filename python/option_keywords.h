#pragma once
// Python's words for the options of the settings layer: the keywords of
// fit, fit_batch and calibrate and the record of those given; the layer's
// refusals are worded with them where they are raised (python/error_translator.h).

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <utility>

#include "settings/option_record.h"
#include "settings/refusal_text.h"

namespace foliara {

inline constexpr OptionWords kKeywords = optionWords({{
    {Option::Free, "free"},
    {Option::Fix, "fixed"},
    {Option::Use, "use"},
    {Option::Exclude, "exclude"},
    {Option::Percent, "percent"},
    {Option::NoRangeCheck, "check_ranges"},  // True: the valid ranges
    {Option::Bounds, "bounds"},
    {Option::Coefficients, "coefficients"},
    {Option::Threads, "threads"},
    {Option::Measured, "measured"},
    {Option::Output, "output"},
    {Option::Spectra, "spectra"},
    {Option::FreeStated, "free_stated"},
    {Option::Smoothness, "smoothness"},
    {Option::Folds, "folds"},
    {Option::NoFloor, "floor"},  // True: floored at zero
    {Option::LeafFree, "leaf_free"},
    {Option::CellDiameter, "cell_diameter"},
    {Option::FixDiameter, "fix_diameter"},
    {Option::Content, "content"},
    {Option::GroupColumn, "group_column"},
    {Option::Units, "units"},
    {Option::Scale, "scale"},
    {Option::SurfaceReflectance, "surface_reflectance"},
    {Option::Bands, "bands"},
    {Option::Fwhm, "fwhm"},
    {Option::Prior, "prior"},  // None: none
    {Option::PriorWeight, "prior_weight"},
    {Option::LeafAngles, "leaf_angles"},
    {Option::HotSpotRule, "hot_spot_rule"},
    {Option::Soil, "soil"},
}});

const FrontEndWords& keywordWords();

// The keyword a flag of the table takes the opposite way round.
constexpr bool invertedKeyword(Option option) { return option == Option::NoRangeCheck || option == Option::NoFloor; }

// The record of the keyword arguments given (None: not given): a str is a
// text, a sequence of str names, a dict names with numbers (or columns),
// a sequence of pairs windows. Raises TypeError for another kind.
OptionRecord recordOf(std::initializer_list<std::pair<Option, pybind11::handle>> arguments);

}  // namespace foliara
