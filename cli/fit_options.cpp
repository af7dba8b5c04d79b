/*
 * Turns the text of command-line options into changes of a FitSettings, and a refusal by the
 * engine back into words about those options. addFitChoiceOptions only binds strings, so
 * applyFitChoice must run after the command line has been parsed; an empty string there counts as
 * an option not given. Text that cannot be read ends in a UsageError. optionRefusal serves the
 * later stage, when the texts were readable but the engine refuses the settings.
 */
#include "cli/fit_options.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "cli/commands.h"
#include "data/nearest_name.h"
#include "data/trimmed_text.h"
#include "data/wavelength_window_list.h"
#include "inversion/fit_refusal_words.h"

namespace foliara::cli {
namespace {

// The index is the distance of the found entry from the table's start, so findParameter must
// return a pointer into kParameterTable itself, not to a copy. context becomes the start of the
// message for an unknown name.
std::size_t parameterIndex(std::string_view name, const std::string& context) {
    const ParameterInfo* info = findParameter(name);
    if (!info)
        throw UsageError{context + ": " + unknownParameterText(name)};
    return static_cast<std::size_t>(info - kParameterTable.data());
}

// Collects the indices before touching settings, so an unknown name throws with settings
// unchanged. Empty items are skipped, so a doubled or trailing comma adds nothing; a list of
// commas alone reaches setFreeOnly with no index.
void applyFreeList(std::string_view names, FitSettings& settings) {
    std::vector<std::size_t> indices;
    for (std::string_view rest = names;;) {
        auto comma = rest.find(',');
        std::string_view name = trimmed(rest.substr(0, comma));
        if (!name.empty()) indices.push_back(parameterIndex(name, "--free " + std::string(names)));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    settings.setFreeOnly(indices);
}

FitQuantities quantitiesOf(std::string_view text) {
    std::string upper(text);
    // toupper is undefined for negative values other than EOF, and a plain char beyond ASCII can
    // be negative, hence the cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "R") return FitQuantities::Reflectance;
    if (upper == "T") return FitQuantities::Transmittance;
    if (upper == "RT" || upper == "TR") return FitQuantities::Both;
    throw UsageError{"--use " + std::string(text) + ": R, T or RT"};
}

std::vector<WavelengthWindow> windowsOf(std::string_view text) {
    try {
        return parseWindowList(text);
    } catch (const WindowListError& e) {
        throw UsageError{"--exclude " + std::string(text) + ": \"" + e.part + "\" " +
                         (e.reversed ? "ends before it starts" : "is not a window FIRST:LAST in nm")};
    }
}

}  // namespace

void addFitChoiceOptions(CLI::App& command, FitChoiceOptions& options, const std::string& suffix) {
    command.add_option("--use", options.use,
                       "Fit reflectance, transmittance or both (default: what the spectrum has)" + suffix)
        ->type_name("R|T|RT");
    command.add_option("--free", options.free,
                       "The parameters to estimate, comma-separated; the others keep their values "
                       "(default: all but cellDiameter)" + suffix)
        ->type_name("NAMES");
    command.add_option("--exclude", options.exclude,
                       "Leave out wavelength windows in nm, such as the water bands "
                       "1340:1460,1790:1960" + suffix)
        ->type_name("RANGES");
}

// The steps run in order and each assigns at once: a bad --use throws after --free and --exclude
// have already changed settings.
void applyFitChoice(const FitChoiceOptions& options, FitSettings& settings) {
    if (!options.free.empty()) applyFreeList(options.free, settings);
    if (!options.exclude.empty()) settings.exclude = windowsOf(options.exclude);
    if (!options.use.empty()) settings.use = quantitiesOf(options.use);
}

void applyFixedValue(std::string_view setting, FitSettings& settings) {
    auto equals = setting.find('=');
    std::string context = "--fix " + std::string(setting);
    if (equals == std::string_view::npos) throw UsageError{context + ": expected NAME=VALUE"};
    std::size_t k = parameterIndex(trimmed(setting.substr(0, equals)), context);
    std::string_view text = trimmed(setting.substr(equals + 1));
    // from_chars takes no leading plus sign, so one is dropped here to let +1.5 through.
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use: 1.5x gives 1.5 with end at the x, and
    // the comparison with the text's end refuses it. It also reads inf and nan as values, which
    // isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        throw UsageError{context + ": \"" + std::string(text) + "\" is not a number"};
    settings.setFixed(k, value);
}

std::string optionRefusal(const FitSettingsError& error, const RefusalTerms& terms) {
    // An index of kParameterCount or more stands for no parameter, so the table is not read and
    // field stays empty.
    const std::string field =
        error.parameter < kParameterCount ? std::string(kParameterTable[error.parameter].field) : "";
    switch (error.rule) {
    case FitRule::NothingFree:
        return "--free and " + std::string(terms.valueOption) +
               " leave no parameter free: there is nothing to fit";
    case FitRule::ConfoundedCellDiameter:
        return "--free: " + confoundedCellDiameterReason() + "; leave one of them out of --free";
    case FitRule::FixedOutsideBounds: {
        std::string text = std::string(terms.valueOption) + " " + field + "=" + generalText(error.value) +
                           ": outside " + boundsPhrase(error.parameter, error.bounds);
        // The hint appears only when the violated bounds equal validRange; a value refused by
        // other bounds gets the message without it.
        if (error.bounds == validRange(error.parameter)) text += " (--no-range-check accepts it)";
        return text;
    }
    case FitRule::BoundsReversed:
        return "the bounds of " + field + ", " + generalText(error.bounds.lower) + " to " +
               generalText(error.bounds.upper) + ", are reversed";
    case FitRule::BoundsOutsideDomain:
        return "the bounds of " + field + ", " + generalText(error.bounds.lower) + " to " +
               generalText(error.bounds.upper) + ", leave " + boundsPhrase(error.parameter, physicalDomain(error.parameter));
    case FitRule::WindowReversed:
        return "--exclude: the window " + generalText(error.window.first) + ":" +
               generalText(error.window.last) + " ends before it starts";
    case FitRule::QuantityMissing:
        return error.source + ": has no " + quantityWord(error.quantity) + " to fit, which --use asks for";
    case FitRule::TooFewSamples:
        return tooFewSamplesPhrase(error) + " (--exclude leaves out samples, --free names the parameters)";
    }
    return "the fit settings are refused";
}

}  // namespace foliara::cli
