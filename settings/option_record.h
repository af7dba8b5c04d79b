#pragma once
// A neutral record of the options a front end was given, by their rows of
// kOptionTable: each value as the front end has it (a text to be read, a
// list of names, numbers, windows), checked and read by the settings
// builders (fit_settings_from.h, calibration_settings_from.h).

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <memory>

#include "model/band_set.h"
#include "model/wavelength_window.h"
#include "settings/option_table.h"

namespace foliara {

struct NamedNumber {
    std::string name;
    double value;
};

struct NamedText {
    std::string name;
    std::string text;
};

// A text (std::string) is read by the option's rule: a comma-separated
// list, NAME=VALUE, a number, windows FIRST:LAST, a sensor or a file of
// bands. The other kinds are taken as they are: a list of names is names,
// not texts to split; a band set is the bands.
using OptionValue = std::variant<bool, long long, double, std::string, std::vector<std::string>,
                                 std::vector<NamedNumber>, std::vector<NamedText>,
                                 std::vector<WavelengthWindow>, std::shared_ptr<const BandSet>>;

class OptionRecord {
public:
    // Replaces what the option had.
    void set(Option option, OptionValue value) { values_[optionIndex(option)] = std::move(value); }
    const OptionValue* find(Option option) const {
        const auto& value = values_[optionIndex(option)];
        return value ? &*value : nullptr;
    }

private:
    std::array<std::optional<OptionValue>, kOptionCount> values_;
};

}  // namespace foliara
