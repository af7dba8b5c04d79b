/*
 * Runs one leaf simulation and saves its plot as PNG, or draws one band of a map instead. Parsing
 * only fills a shared state; the work happens in runPlot() from the command's callback. There the
 * option combinations are checked first, then the measured spectrum is read, the leaf is fitted if
 * asked, the run writes its result file, and the drawing module turns the same request into PNG
 * bytes. Errors leave as exceptions: UsageError for the command line, FileError for files and the
 * module.
 */
#include <cmath>
#include <memory>
#include <optional>

#include "cli/band_option.h"
#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/fit_options.h"
#include "cli/map_plot.h"
#include "cli/output_over_input.h"
#include "cli/plot_drawing.h"
#include "cli/run_options.h"
#include "data/file_messages.h"
#include "data/measured_spectrum_reader.h"
#include "data/output_file.h"
#include "data/simulation_run.h"
#include "inversion/fit_columns.h"
#include "inversion/spectrum_fit.h"
#include "report/report_fields.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

struct PlotState {
    RunOptions options;
    std::string picture;
    std::string result = kDefaultResultPath;
    bool french = false;
    std::string measured;
    std::string map, band;  // plot --map
    bool fit = false;
    bool percent = false;
    std::string bands;
    OptionRecorder choice;  // --use, --free, --exclude
};

// Takes the --set values as the fit's start, so resolve() must already have put them into
// options.parameters.
FitSettings settingsOf(const PlotState& state) {
    FitStart start;
    start.values = state.options.parameters;
    return fitSettingsOf(state.choice.record(), state.options, start, plotWords());
}

// The results box's table: each free parameter's value and standard error
// (or why it has none) at the box's precision, its unit where the name does
// not say it, then the RMSEs; the contents in `units`.
std::string fitTable(const FitResult& result, const FitSettings& settings, ContentUnits units) {
    std::string table = "Fit " + statusText(result) + ":\n";
    // Each k indexes the parameter table, the estimates and the bounds alike, so the three must
    // keep the same order.
    for (int k : result.freeIndices) {
        const ParameterInfo& info = kParameterTable[static_cast<std::size_t>(k)];
        const ParameterEstimate& e = result.estimates[static_cast<std::size_t>(k)];
        // The bound is tested first: an estimate at its bound is reported as such even if it is
        // also not identifiable. A NaN standard error counts as not identifiable, so no NaN is
        // printed after the sign.
        std::string error = e.atBound ? "at " + std::string(boundSide(settings.bounds[static_cast<std::size_t>(k)], e.value)) + " bound"
                            : !e.identifiable || std::isnan(e.standardError)
                                ? "not identifiable"
                                : "\u00b1 " + shownStandardError(givenValue(k, e.standardError, units));
        // Leaf thickness is tested before the unit, so it reads "layers" whatever its table entry
        // says. Other parameters with unit "1" show nothing, and the rest show their unit in the
        // chosen content units.
        std::string unit = info.member == &LeafParameters::leafThickness ? "layers"
                           : info.unit == "1"                              ? ""
                                                                           : unitText(k, units);
        char line[160];
        std::snprintf(line, sizeof line, "  %-24s %-12s %-14s %s", std::string(info.field).c_str(),
                      shownValue(givenValue(k, e.value, units)).c_str(), error.c_str(), unit.c_str());
        std::string text = line;
        // Cuts the padding that the fixed-width columns leave at the end of the line when a
        // parameter has no unit. The line holds the field's name, so something remains.
        text.erase(text.find_last_not_of(' ') + 1);
        table += text + "\n";
    }
    // An RMSE that is NaN prints as "-".
    table += "  RMSE R " + (std::isnan(result.rmseReflectance) ? "-" : shownRmse(result.rmseReflectance)) +
             ", T " + (std::isnan(result.rmseTransmittance) ? "-" : shownRmse(result.rmseTransmittance)) + "\n";
    return table;
}

// The leaf fitted to the spectrum, the other parameters at their --set values.
LeafParameters fittedLeaf(const PlotState& state, const FitSettings& settings,
                          const MeasuredSpectrum& spectrum, ConsoleObserver& observer) {
    // These spectra serve the fit alone; runPlot() passes a loader of its own to the simulation
    // that follows.
    CoefficientSpectra coefficients;
    if (!spectraLoader(state.options.spectra)(coefficients, observer))
        throw FileError{observer.messages};
    // The fitter runs inside worded() so that what it refuses is told in plot's words, where fixed
    // parameters come from --set.
    const FitResult result = worded(plotWords(), [&] { return SpectrumFitter(coefficients, settings).fit(spectrum); });
    // The table goes to standard error because --result - sends the result file to standard
    // output.
    if (!state.options.quiet) std::fputs(fitTable(result, settings, state.options.units).c_str(), stderr);
    return result.parameters;
}

void runPlot(PlotState& state) {
    // Comes first: the checks and the fit settings below use the parameters, units and coefficient
    // paths it works out.
    resolve(state.options);
    // True when exactly one of the two was given; both or neither pass.
    if (state.map.empty() != state.band.empty())
        throw UsageError{"--map MAP and --band NAME go together: the band of the map to draw"};
    if (!state.map.empty()) {
        if (!state.measured.empty() || state.fit)
            throw UsageError{"--map draws a map's band: --measured and --fit do not go with it"};
        refuseOutputsOverInputs({{"--map", state.map}}, {{"-o", state.picture}});
        // A map needs no leaf, so this path ends here without a simulation or a result file.
        return plotMap(state.map, state.band, state.picture, state.options.quiet);
    }
    const OptionRecord choice = state.choice.record();
    // An option counts as given when the record holds it, whatever its value.
    const bool choiceGiven = choice.find(Option::Use) || choice.find(Option::Free) || choice.find(Option::Exclude);
    // This check precedes the one for --fit, so --use alone first asks for --measured, and --use
    // with --measured then asks for --fit. Past both, a fit has a spectrum to work on.
    if (state.measured.empty() && (state.fit || choiceGiven))
        throw UsageError{"--fit, --use, --free and --exclude need --measured SPECTRUM"};
    if (state.percent && state.measured.empty())
        throw UsageError{"--percent says how --measured SPECTRUM holds its values: add --measured"};
    if (!state.fit && choiceGiven)
        throw UsageError{"--use, --free and --exclude choose what --fit fits: add --fit"};
    std::vector<CommandFile> inputs = coefficientInputs(state.options);
    // Added even when --measured was not given: the comparison skips an empty path, as it skips
    // "-" for --result.
    inputs.push_back({"--measured", state.measured});
    refuseOutputsOverInputs(inputs, {{"-o", state.picture}, {"--result", state.result}});
    // Refused settings before any file is read.
    const FitSettings settings = state.fit ? settingsOf(state) : FitSettings{};
    ConsoleObserver observer(state.options.quiet);
    // The option names travel with the settings so that the reader's messages can name them.
    SpectrumReadOptions readOptions{state.percent, "--percent"};
    readOptions.bandsHint = "--bands SENSOR";
    // The band set is shared: the reader of the measured values and the plot request below hold
    // the same object.
    if (!state.bands.empty()) readOptions.bands = std::make_shared<const BandSet>(bandSetOption(state.bands, "plot"));
    std::optional<MeasuredSpectrum> spectrum;
    // Stays empty without --measured, and the plot then carries no measured spectrum.
    if (!state.measured.empty()) spectrum = readMeasuredSpectrum(state.measured, readOptions);
    // Dereferencing the spectrum is valid here because --fit without --measured was refused above.
    const LeafParameters leaf =
        state.fit ? fittedLeaf(state, settings, *spectrum, observer) : state.options.parameters;
    CoefficientSpectra spectra;
    // The results start empty and are filled by the run below, which writes into request.results.
    // The 0 is the plot's maximum, which the module sets on its own copy from the run's outcome.
    ui::PlotImageRequest request{leaf, state.result, {}, 0, state.french, spectrum, readOptions.bands, state.fit};
    RunStatus outcome = runSpectralRun(
        leaf, state.result, spectraLoader(state.options.spectra),
        spectra, request.results, observer);
    // The picture follows the result file's rule: the previous one stays
    // unless a complete picture of a successful run replaces it.
    if (outcome != RunStatus::Completed) throw FileError{observer.messages};
    PlotDrawingResult drawing = plotImagePngThroughModule(request, outcome);
    if (!drawing.error.empty()) throw FileError{{"cannot load the drawing: " + drawing.error}};
    const std::string& png = drawing.png;
    OutputFile file;
    // The steps stop at the first failure, and an empty picture fails before the file is opened.
    // Only commit() puts the new picture in place of the previous one.
    if (png.empty() || !file.open(state.picture) || !file.write(png) || !file.commit())
        throw FileError{{couldNotWriteMessage(state.picture)}};
    if (!state.options.quiet) std::fprintf(stderr, "Wrote %s\n", terminalText(state.picture).c_str());
}

}  // namespace

void addPlotCommand(CLI::App& app) {
    // CLI11 writes into these fields during parsing, after this function has returned. The
    // callback's copy of the pointer keeps them alive until then.
    auto state = std::make_shared<PlotState>();
    CLI::App* plot = app.add_subcommand(
        "plot", "Simulate one leaf, write the result file and save the main window's plot as PNG");
    plot->add_option("-o,--output", state->picture, "The PNG file to write")
        ->required()
        ->type_name("FILE.png");
    plot->add_option("--result", state->result,
                     std::string("Result file (default ") + kDefaultResultPath +
                         "; - for standard output); with --fit, the fitted leaf's")
        ->type_name("PATH");
    plot->add_flag("--french", state->french, "Texts in French");
    plot->add_option("--measured", state->measured,
                     "Mark a measured spectrum over the curves (the table foliara-cli fit reads)")
        ->type_name("SPECTRUM");
    plot->add_flag("--fit", state->fit,
                   "Fit the leaf to the measured spectrum and plot the fitted leaf; the --set "
                   "values are the fixed parameters'");
    plot->add_flag("--percent", state->percent, "The measured spectrum's values are percentages");
    plot->add_option("--bands", state->bands,
                     "Draw the leaf's R and T in these bands too, each band a level line across its width; "
                     "--measured values are these bands, as fit --bands reads them, drawn as bands. " +
                         bandsOptionHelp())
        ->type_name("SENSOR|FILE");
    plot->add_option("--map", state->map,
                     "Draw one band of a parameter map instead (the map of fit --image, or any raster): "
                     "its pixels in a colour scale with a colour bar, no-data pixels grey")
        ->type_name("MAP");
    plot->add_option("--band", state->band, "With --map: the band to draw, by name (chlorophyllContent, status)")
        ->type_name("NAME");
    // Declares the fit's choices in the recorder, which runPlot() reads back through record() once
    // parsing is done.
    addFitChoiceOptions(*plot, state->choice, "; with --fit only");
    addRunOptions(*plot, state->options);
    plot->callback([state] { runPlot(*state); });
}

}  // namespace foliara::cli
