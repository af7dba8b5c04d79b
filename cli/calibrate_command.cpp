/*
 * Adds the `calibrate` subcommand and runs it once the command line is parsed. The options land in
 * one shared CalibrateState: some are written straight into its fields, the others stay in its
 * recorder until the run turns them into settings. From there the data goes one way: settings,
 * measured leaves and start spectra feed the calibration, its result is weighed against the start,
 * and only then are the coefficient folder and its two reports written. A failure on the way is
 * thrown, which skips the steps after it.
 */
#include <unistd.h>

#include <cmath>
#include <memory>

#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/fit_options.h"
#include "cli/option_words.h"
#include "cli/progress_bar.h"
#include "cli/run_options.h"
#include "data/calibration_leaves.h"
#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "inversion/calibration.h"
#include "inversion/calibration_gain.h"
#include "report/calibration_report.h"
#include "settings/calibration_settings_from.h"
#include "settings/option_values.h"

namespace foliara::cli {
namespace {

// Must outlive addCalibrateCommand: the parser fills it after that function has returned, and the
// callback reads it later still.
struct CalibrateState {
    RunOptions options;
    std::string contents;
    OptionRecorder given;  // the calibration's options, read by the settings layer
};

// Reads the settings and the table options before the leaves and the start spectra, so a refused
// option ends the run before that work begins. It reports failure only by throwing: UsageError for
// an unnamed folder or a calibration without gain, FileError when the set cannot be written.
void runCalibrate(CalibrateState& state) {
    resolve(state.options);
    const OptionRecord given = state.given.record();
    // The parser already insists on `--output`, so an entry missing from the record is reported as
    // a name that was given but empty.
    const OptionValue* folder = given.find(Option::Output);
    if (folder == nullptr) throw UsageError{"--output \"\": names no folder to write"};
    const std::string output = textOf(*folder, Option::Output);
    const CalibrationSettings settings = worded(commandLineWords(), [&] { return calibrationSettingsFrom(given); });
    const ContentsTableOptions contents =
        worded(commandLineWords(), [&] { return contentsOptionsFrom(given, "--percent"); });
    // The leaves come from three sources: the table's path, the choice of measured leaves, and how
    // the table's columns are to be read.
    const std::vector<MeasuredLeaf> leaves = readCalibrationLeaves(state.contents, measuredLeavesFrom(given), contents);
    const CoefficientSpectra start = loadSpectra(state.options);

    // The bar shows only when standard error is a terminal and `--quiet` is off. Its total of 1 is
    // a placeholder, since the number of calibrations is known only to calibrate, which passes it
    // to the callback.
    ProgressBar progress(!state.options.quiet && isatty(STDERR_FILENO), 1);
    ProgressBar* bar = &progress;
    // The callback captures a pointer, so a copy of it still drives this one bar, which lives
    // until the function ends.
    const CalibrationResult result = calibrate(leaves, start, settings, [bar](std::size_t done, std::size_t total) {
        // The total is set anew at each report, before the bar is drawn, so the placeholder is
        // never what a report is measured against.
        bar->setTotal(total);
        bar->show(done, done, "calibrations");
    });
    // A set that fits its own leaves no better than the start is not written.
    if (auto noGain = noGainMessage(calibrationGain(result), "--units field")) throw UsageError{*noGain};
    // What goes into the folder beside the spectra: the cell diameter, the model error and the
    // structure prior, all from the same result, so that they belong together.
    SetCalibration calibration{result.cellDiameter, result.modelError, result.prior};
    // The reports go in the same call as the coefficients. A returned value is the message of a
    // failure; an empty one means the set was written.
    if (auto failed = writeCoefficientSet(output, result.spectra, calibration,
                                          {{"calibration.json", calibrationJson(result, settings)},
                                           {"calibration.txt", calibrationText(result, settings)}}))
        throw FileError{{*failed}};
    // The smoothness is taken from the result, not from the settings, because with `auto` the
    // weight is chosen during the calibration.
    if (!state.options.quiet)
        std::fprintf(stderr, "Calibrated %zu leaves into %s: cell diameter %.2f um, smoothness %s\n",
                     leaves.size(), output.c_str(), result.cellDiameter, generalText(result.smoothness).c_str());
}

}  // namespace

// Binds the options to a state held by shared_ptr. CLI11 keeps references to the bound variables
// and parses after this function returns, so a local state would leave them dangling; the
// callback's copy of the pointer keeps it alive.
void addCalibrateCommand(CLI::App& app) {
    auto state = std::make_shared<CalibrateState>();
    CLI::App* command = app.add_subcommand(
        "calibrate",
        "Estimate the specific-absorption spectra, one cell diameter and each leaf's structure "
        "from measured leaves of known contents; writes a coefficient folder that --coefficients reads");
    command->add_option("--contents", state->contents,
                        "The leaves' contents: a CSV table, one row a leaf; its column 'file' names the "
                        "leaf's spectrum (wavelength_nm, reflectance, transmittance) beside the table, its "
                        "columns chlorophyll_mg_m2, water_g_m2, dry_matter_g_m2 and nitrogen_g_m2 give "
                        "chlorophyllContent, waterContent, ligninCelluloseContent and nitrogenContent (an "
                        "empty cell: not measured, estimated for that leaf)")
        ->required()
        ->type_name("TABLE");
    // A plain reference is enough here, as the callback below holds the state. What goes through
    // it is read back in runCalibrate from the record, whereas options added directly on the
    // command are read from the state's fields.
    OptionRecorder& given = state->given;
    given.texts(*command, Option::Measured, "Calibrate only these leaves of the table (by file name); default: all",
                "SPECTRUM");
    given.text(*command, Option::Output,
               "Folder to write: the five coefficient files, cell_diameter.dat, model_error.csv, "
               "structure_prior.csv, calibration.json and calibration.txt",
               "DIR")
        ->required();
    // Bound to the run options instead of the recorder, because loadSpectra takes the start
    // spectra from there.
    command->add_option("--coefficients", state->options.coefficientDirectory,
                        "Start from the coefficient files in DIR (default: the built-in tables)")
        ->type_name("DIR");
    given.text(*command, Option::Spectra, "The spectra to estimate, e.g. water,protein (default: pigment, water, ligcell and protein; albino only when named); the others stay",
               "LIST");
    given.flag(*command, Option::FreeStated,
               "Estimate the built-in tables' stated entries too (default: they keep their values)");
    // Taken as text because it accepts a word as well as a number; the settings layer tells them
    // apart.
    given.text(*command, Option::Smoothness,
               "Weight of the penalty on the spectra's curvature: auto (default) chooses it by "
               "cross-validation, the folds grouped by species; or a number",
               "auto|W");
    given.integer(*command, Option::Folds, "Cross-validation folds of whole species (default 4)", "N");
    given.text(*command, Option::Use, "R, T or RT (default: what each leaf has)", "R|T|RT");
    given.text(*command, Option::Exclude, "Wavelength windows to leave out, e.g. 1340:1460,1790:1960", "WINDOWS");
    // Text for the same reason: `free` has the value estimated, a number has it held.
    given.text(*command, Option::SurfaceReflectance,
               "Each leaf's surface reflectance, added to the model's R at every wavelength as a fit does: free "
               "(the default: estimated with the leaf's structure wherever R is used) or a value from 0 to 1 "
               "held (0: none)",
               "free|VALUE");
    given.flag(*command, Option::NoFloor, "Let coefficients go below zero (default: floored at zero)");
    given.text(*command, Option::LeafFree,
               "The structure estimated per leaf (default: airSpaceDeterminant, leafThickness, "
               "albinoAbsorption, baselineAbsorption); the others keep their defaults",
               "LIST");
    given.number(*command, Option::CellDiameter, "Start value of the cell diameter in um (default 40)", "D");
    given.flag(*command, Option::FixDiameter, "Hold the cell diameter at --cell-diameter");
    given.texts(*command, Option::Content,
                "Take a parameter from another column, PARAMETER=COLUMN (an empty COLUMN: not "
                "measured); may be repeated",
                "P=COLUMN");
    given.text(*command, Option::GroupColumn,
               "Column naming the group held out together in cross-validation (default species)", "NAME");
    given.flag(*command, Option::Percent, "The spectra are in percent");
    given.text(*command, Option::Units,
               unitsHelp() + ". With field, every content column of --contents is in field units "
               "(map them with --content, e.g. chlorophyllContent=chl_ab_ug_cm2)",
               "model|field");
    given.number(*command, Option::PriorWeight,
                 "Weight of the structure prior written with the set (default 1, the prior as learned; 0: "
                 "none). After the spectra, each leaf is fitted with its measured contents held, its "
                 "structure free within the physical domain; the mean and covariance of its log air space, "
                 "thickness, albino and baseline absorptions are the prior a fit with the folder uses",
                 "W");
    given.integer(*command, Option::Threads, "Threads (default 0: all cores)", "N");
    // Silences the progress bar and the closing line. Errors are thrown, so they do not depend on
    // it.
    command->add_flag("-q,--quiet", state->options.quiet, "Print only errors");
    // CLI11 calls this once the subcommand's options are parsed, so the state is complete by then.
    // Capturing the pointer by value is what keeps the state alive.
    command->callback([state] { runCalibrate(*state); });
}

}  // namespace foliara::cli
