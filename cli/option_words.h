#pragma once
// The command line's words for the options of the settings layer, and the
// record of those given to a command.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "settings/option_record.h"
#include "settings/refusal_text.h"

namespace foliara::cli {

// Each option's flag as CLI11 declares it ("-m,--measured"); the last name is
// the one a message uses.
inline constexpr OptionWords kCommandLineFlags = optionWords({{
    {Option::Free, "--free"},
    {Option::Fix, "--fix"},
    {Option::Use, "--use"},
    {Option::Exclude, "--exclude"},
    {Option::Percent, "--percent"},
    {Option::NoRangeCheck, "--no-range-check"},
    {Option::Bounds, "--bounds"},
    {Option::Coefficients, "--coefficients"},
    {Option::Threads, "--threads"},
    {Option::Measured, "-m,--measured"},
    {Option::Output, "-o,--output"},
    {Option::Spectra, "--spectra"},
    {Option::FreeStated, "--free-stated"},
    {Option::Smoothness, "--smoothness"},
    {Option::Folds, "--folds"},
    {Option::NoFloor, "--no-floor"},
    {Option::LeafFree, "--leaf-free"},
    {Option::CellDiameter, "--cell-diameter"},
    {Option::FixDiameter, "--fix-diameter"},
    {Option::Content, "--content"},
    {Option::GroupColumn, "--group-column"},
    {Option::Units, "--units"},
    {Option::Scale, "--scale"},
    {Option::SurfaceReflectance, "--surface-reflectance"},
    {Option::Bands, "--bands"},
    {Option::Fwhm, "--fwhm"},
    {Option::Prior, "--prior"},
    {Option::PriorWeight, "--prior-weight"},
    {Option::LeafAngles, "--leaf-angles"},
    {Option::HotSpotRule, "--hot-spot-rule"},
    {Option::Soil, "--soil"},
}});

// The command line's words for refusals: --fix NAME=VALUE, windows FIRST:LAST.
const FrontEndWords& commandLineWords();
// Plot's: its fixed parameters come from --set.
const FrontEndWords& plotWords();

// The options of the settings layer that a command declares, and what was
// given to them after parsing.
class OptionRecorder {
public:
    // A text, read by the layer (a list, windows, a number); given once.
    CLI::Option* text(CLI::App& command, Option option, const std::string& help, const std::string& type);
    // A repeatable text (--fix NAME=VALUE ...).
    CLI::Option* texts(CLI::App& command, Option option, const std::string& help, const std::string& type);
    CLI::Option* flag(CLI::App& command, Option option, const std::string& help);
    CLI::Option* integer(CLI::App& command, Option option, const std::string& help, const std::string& type);
    CLI::Option* number(CLI::App& command, Option option, const std::string& help, const std::string& type);

    // What the options were given; an empty text counts as not given.
    OptionRecord record() const;

private:
    enum class Kind { Text, Texts, Flag, Integer, Number };
    struct Entry {
        Option option = Option::Free;
        Kind kind = Kind::Text;
        std::string text;
        std::vector<std::string> texts;
        bool flag = false;
        long long integer = 0;
        double number = 0;
        CLI::Option* declared = nullptr;
    };
    Entry& add(Option option, Kind kind);
    // An option whose value CLI11 writes into the entry's member `value`.
    template <typename Value>
    CLI::Option* declare(CLI::App& command, Option option, Kind kind, Value Entry::*value, const std::string& help,
                         const std::string& type);

    std::vector<std::unique_ptr<Entry>> entries_;  // CLI11 writes into them
};

}  // namespace foliara::cli
