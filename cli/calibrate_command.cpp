/*
 * Estimates absorption spectra, one cell diameter and each leaf's structure from measured leaves,
 * and writes them as a coefficient folder. addCalibrateCommand binds the options to one shared
 * CalibrateState, which the parser fills before it calls runCalibrate. That turns the typed texts
 * into CalibrationSettings and ContentsTableOptions, reads the leaves, loads the start spectra,
 * runs calibrate and writes the result. The settings are checked before the leaves are read, so a
 * refused option costs no reading. Errors caught on the way are rethrown as UsageError or
 * FileError, which decide the exit status.
 */
#include <unistd.h>

#include <cmath>
#include <memory>

#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/fit_options.h"
#include "cli/progress_bar.h"
#include "cli/run_options.h"
#include "data/calibration_leaves.h"
#include "data/coefficient_file.h"
#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "data/quoted_input.h"
#include "inversion/calibration.h"
#include "inversion/calibration_report.h"

namespace foliara::cli {
namespace {

// The options as typed. For spectra and leafFree an empty text leaves the default of
// CalibrationSettings in place; smoothness is a text so that it can hold auto or a number. The
// initial values here are the defaults the help texts state, so the two must change together.
struct CalibrateState {
    RunOptions options;
    std::string contents;
    std::vector<std::string> measured;
    std::string output;
    std::string spectra;
    bool freeStated = false;
    std::string smoothness = "auto";
    int folds = 4;
    std::string use;
    std::string exclude;
    bool noFloor = false;
    std::string leafFree;
    double cellDiameter = 40;
    bool fixDiameter = false;
    std::vector<std::string> contentColumns;
    std::string groupColumn = "species";
    bool percent = false;
    int threads = 0;
};

// Splits a comma-separated list. The comma appended to the text ends the last name, so nothing is
// left to store after the loop. Spaces are dropped wherever they stand and empty names are
// skipped: "water, ,protein" gives water and protein.
std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    for (char c : text + ",") {
        if (c != ',') {
            if (c != ' ') name += c;
            continue;
        }
        if (!name.empty()) names.push_back(name);
        name.clear();
    }
    return names;
}

// The kAbsorbers index of a coefficient spectrum's name (pigment, water, ...).
std::size_t absorberOf(const std::string& name) {
    const SpectrumInfo* info = findSpectrum(name);
    // Should a known spectrum have no entry in kAbsorbers, the loop ends without a return and the
    // name is refused like an unknown one.
    if (info != nullptr)
        for (std::size_t j = 0; j < kSpectrumCount; ++j)
            if (kAbsorbers[j].spectrum == info->spectrum) return j;
    std::string names;
    for (const SpectrumInfo& s : kSpectrumTable) names += (names.empty() ? "" : ", ") + std::string(s.name);
    throw UsageError{"--spectra: unknown spectrum " + quotedInput(name) + " (one of " + names + ")"};
}

// Starts from the defaults of CalibrationSettings and overwrites what the options state, throwing
// UsageError at the first refused value. The thread count is copied unchecked, because
// runCalibrate has tested it before the call.
CalibrationSettings settingsOf(const CalibrateState& state) {
    CalibrationSettings settings;
    if (!state.spectra.empty()) {
        // Cleared first, so that naming spectra frees only the named ones: with "water,protein"
        // two entries become true and the others stay false.
        settings.freeSpectra.fill(false);
        for (const std::string& name : listOf(state.spectra)) settings.freeSpectra[absorberOf(name)] = true;
    }
    if (!state.freeStated) settings.held = statedEntryMask();
    // For auto, settings.smoothness stays as constructed. The isfinite test is needed beside value
    // < 0, which is false for NaN and for plus infinity.
    if (state.smoothness != "auto") {
        double value;
        if (!parseNumber(state.smoothness, value) || !std::isfinite(value) || value < 0)
            throw UsageError{"--smoothness " + quotedInput(state.smoothness) + ": auto or a number, 0 or more"};
        settings.smoothness = value;
    }
    // Cross-validation holds one fold out and fits the others, so a single fold would leave
    // nothing to fit. The test also applies when --smoothness is a number.
    if (state.folds < 2) throw UsageError{"--folds must be 2 or more"};
    settings.folds = state.folds;
    FitSettings samples;  // --use and --exclude read as fit reads them
    applyFitChoice({state.use, "", state.exclude}, samples);
    settings.use = samples.use;
    settings.exclude = samples.exclude;
    settings.floorAtZero = !state.noFloor;
    if (!state.leafFree.empty()) {
        // leafFree is indexed by the place in kStructureParameters, not by the place in
        // kParameterTable. It is cleared first, so a parameter left out of the list is no longer
        // estimated per leaf.
        settings.leafFree.fill(false);
        for (const std::string& name : listOf(state.leafFree)) {
            bool known = false;
            for (std::size_t s = 0; s < kStructureParameters.size(); ++s)
                if (kParameterTable[kStructureParameters[s]].field == name) settings.leafFree[s] = known = true;
            if (!known)
                throw UsageError{"--leaf-free: " + quotedInput(name) +
                                 " is not a leaf's structure (airSpaceDeterminant, leafThickness, "
                                 "albinoAbsorption, baselineAbsorption)"};
        }
    }
    // Written as !(x > 0) so that NaN is refused too; x <= 0 would be false for it.
    if (!(state.cellDiameter > 0) || !std::isfinite(state.cellDiameter))
        throw UsageError{"--cell-diameter must be a positive number of micrometres"};
    // The diameter given is the start value, and with --fix-diameter also the final one, since
    // diameterFree is then false.
    settings.start.cellDiameter = state.cellDiameter;
    settings.diameterFree = !state.fixDiameter;
    settings.threads = state.threads;
    return settings;
}

ContentsTableOptions contentsOptions(const CalibrateState& state) {
    ContentsTableOptions options;
    options.groupColumn = state.groupColumn;
    options.read = {state.percent, "--percent"};
    for (const std::string& mapping : state.contentColumns) {
        // The split is at the first '=', so a column's name may hold one itself:
        // "waterContent=a=b" takes the column "a=b".
        auto equals = mapping.find('=');
        if (equals == std::string::npos) throw UsageError{"--content " + quotedInput(mapping) + ": expected PARAMETER=COLUMN"};
        std::string field = mapping.substr(0, equals), column = mapping.substr(equals + 1);
        if (findParameter(field) == nullptr)
            throw UsageError{"--content " + quotedInput(mapping) + ": unknown parameter (one of " + fieldList() + ")"};
        // An earlier entry for the parameter goes first, so that it has at most one column and the
        // last of repeated options wins. An empty column adds nothing back: "waterContent=" leaves
        // water without a column, hence not measured.
        std::erase_if(options.columns, [&](const auto& c) { return c.first == field; });
        if (!column.empty()) options.columns.emplace_back(field, column);
    }
    return options;
}

// Checks, reads, calibrates and writes, in that order; the output folder is written only once
// calibrate has returned a result.
void runCalibrate(CalibrateState& state) {
    resolve(state.options);
    if (state.threads < 0) throw UsageError{"--threads must be 1 or more (0: all cores)"};
    CalibrationSettings settings = settingsOf(state);
    std::vector<MeasuredLeaf> leaves;
    // The reader's one error type covers both unreadable files and refused contents; fileError
    // tells them apart, for exit status 1 or 2.
    try {
        leaves = readCalibrationLeaves(state.contents, state.measured, contentsOptions(state));
    } catch (const CalibrationLeavesError& e) {
        if (e.fileError) throw FileError{{e.message}};
        throw UsageError{e.message};
    }
    const CoefficientSpectra start = loadSpectra(state.options);

    // The total is not known before calibrate first reports, so 1 stands in until the callback
    // sets it. The bar is enabled only if standard error is a terminal and --quiet is not given.
    ProgressBar progress(!state.options.quiet && isatty(STDERR_FILENO), 1);
    CalibrationResult result;
    try {
        ProgressBar* bar = &progress;
        result = calibrate(leaves, start, settings, [bar](std::size_t done, std::size_t total) {
            bar->setTotal(total);
            bar->show(done, done, "calibrations");
        });
    } catch (const CalibrationError& e) {
        throw UsageError{e.message};
    }
    // The diameter and the model's error go with the spectra because the spectra hold for that
    // diameter only; fit takes both from a calibrated set.
    SetCalibration calibration{result.cellDiameter, result.modelError};
    // A returned text is the failure's message; an empty optional means that the set and both
    // reports were written.
    if (auto failed = writeCoefficientSet(state.output, result.spectra, calibration,
                                          {{"calibration.json", calibrationJson(result, settings)},
                                           {"calibration.txt", calibrationText(result, settings)}}))
        throw FileError{{*failed}};
    if (!state.options.quiet)
        std::fprintf(stderr, "Calibrated %zu leaves into %s: cell diameter %.2f um, smoothness %s\n",
                     leaves.size(), state.output.c_str(), result.cellDiameter, generalText(result.smoothness).c_str());
}

}  // namespace

// The options keep references to the state's fields and the callback runs later, inside app.parse,
// when this function has returned. The callback's copy of the shared pointer keeps the state alive
// until then. What runCalibrate throws passes through app.parse to the handlers in runCommandLine.
void addCalibrateCommand(CLI::App& app) {
    auto state = std::make_shared<CalibrateState>();
    CLI::App* command = app.add_subcommand(
        "calibrate",
        "Estimate the five specific-absorption spectra, one cell diameter and each leaf's structure "
        "from measured leaves of known contents; writes a coefficient folder that --coefficients reads");
    command->add_option("--contents", state->contents,
                        "The leaves' contents: a CSV table, one row a leaf; its column 'file' names the "
                        "leaf's spectrum (wavelength_nm, reflectance, transmittance) beside the table, its "
                        "columns chlorophyll_mg_m2, water_g_m2, dry_matter_g_m2 and nitrogen_g_m2 give "
                        "chlorophyllContent, waterContent, ligninCelluloseContent and nitrogenContent (an "
                        "empty cell: not measured, estimated for that leaf)")
        ->required()
        ->type_name("TABLE");
    command->add_option("-m,--measured", state->measured,
                        "Calibrate only these leaves of the table (by file name); default: all")
        ->type_name("SPECTRUM");
    command->add_option("-o,--output", state->output,
                        "Folder to write: the five coefficient files, cell_diameter.dat, model_error.csv, "
                        "calibration.json and calibration.txt")
        ->required()
        ->type_name("DIR");
    // Of RunOptions, only coefficientDirectory and quiet get an option here; the other fields keep
    // their defaults when resolve and loadSpectra read them.
    command->add_option("--coefficients", state->options.coefficientDirectory,
                        "Start from the coefficient files in DIR (default: the built-in tables)")
        ->type_name("DIR");
    command->add_option("--spectra", state->spectra,
                        "The spectra to estimate, e.g. water,protein (default: all five); the others stay")
        ->type_name("LIST");
    command->add_flag("--free-stated", state->freeStated,
                      "Estimate the built-in tables' stated entries too (default: they keep their values)");
    command->add_option("--smoothness", state->smoothness,
                        "Weight of the penalty on the spectra's curvature: auto (default) chooses it by "
                        "cross-validation, the folds grouped by species; or a number")
        ->type_name("auto|W");
    command->add_option("--folds", state->folds, "Cross-validation folds of whole species (default 4)")
        ->type_name("N");
    command->add_option("--use", state->use, "R, T or RT (default: what each leaf has)")->type_name("R|T|RT");
    command->add_option("--exclude", state->exclude, "Wavelength windows to leave out, e.g. 1340:1460,1790:1960")
        ->type_name("WINDOWS");
    command->add_flag("--no-floor", state->noFloor, "Let coefficients go below zero (default: floored at zero)");
    command->add_option("--leaf-free", state->leafFree,
                        "The structure estimated per leaf (default: airSpaceDeterminant, leafThickness, "
                        "albinoAbsorption, baselineAbsorption); the others keep their defaults")
        ->type_name("LIST");
    command->add_option("--cell-diameter", state->cellDiameter, "Start value of the cell diameter in um (default 40)")
        ->type_name("D");
    command->add_flag("--fix-diameter", state->fixDiameter, "Hold the cell diameter at --cell-diameter");
    command->add_option("--content", state->contentColumns,
                        "Take a parameter from another column, PARAMETER=COLUMN (an empty COLUMN: not "
                        "measured); may be repeated")
        ->type_name("P=COLUMN");
    command->add_option("--group-column", state->groupColumn,
                        "Column naming the group held out together in cross-validation (default species)")
        ->type_name("NAME");
    command->add_flag("--percent", state->percent, "The spectra are in percent");
    command->add_option("--threads", state->threads, "Threads (default 0: all cores)")->type_name("N");
    command->add_flag("-q,--quiet", state->options.quiet, "Print only errors");
    command->callback([state] { runCalibrate(*state); });
}

}  // namespace foliara::cli
