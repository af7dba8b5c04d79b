/*
 * Declares the fit subcommand and runs it: addFitCommand binds the options to one shared FitState,
 * and after parsing its callback hands that state to runFit. runFit checks the options, then takes
 * one of four paths: canopy cube, canopy files, leaf cube, or leaf spectra from files or table
 * rows. The last is driven here, with fitFiles or fitRows feeding FitsOutput, which builds the
 * table and keeps the tallies; the others fill a request and pass it on. At the end refusals are
 * reported first, the reports written next and the table committed last.
 */
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "cli/band_option.h"
#include "cli/canopy_batch.h"
#include "cli/canopy_fit.h"
#include "cli/canopy_image_fit.h"
#include "cli/commands.h"
#include "cli/fit_options.h"
#include "cli/image_fit.h"
#include "cli/raster_output.h"
#include "cli/output_over_input.h"
#include "cli/progress_bar.h"
#include "cli/run_options.h"
#include "cli/table_output.h"
#include "data/coefficient_files.h"
#include "data/file_messages.h"
#include "data/measured_spectrum_reader.h"
#include "data/output_file.h"
#include "inversion/fit_columns.h"
#include "inversion/spectrum_fit.h"
#include "report/fit_report.h"
#include "report/fits_table.h"
#include "res/version.h"
#include "settings/measured_bands_from.h"
#include "settings/option_values.h"
#include "text/quoted_input.h"
#include "text/spoken_list.h"

namespace foliara::cli {
namespace {

// Rows of a table fitted at a time: enough for every core, little memory.
constexpr std::size_t kChunkRows = 1024;

// Filled in two stages: the parser writes the bound strings, the canopy flag and the recorder,
// then checkInputs derives threads and percent from the recorder. An empty string means the option
// was not given, which is what the later checks test.
struct FitState {
    RunOptions options;
    std::vector<std::string> spectra;
    std::string rows;
    // "-" is standard output for a table; cubeInputsOf refuses it, because a map needs a file
    // name.
    std::string output = "-";
    std::string format;
    std::string fitted;
    std::string json;
    OptionRecorder choice;  // --use, --free, --exclude, --fix, --percent, --threads, --bands, --fwhm
    std::string image, transmittance, mask, angles;  // fit --image
    // threads and percent are not bound to options: they hold these defaults until checkInputs
    // sets them, so read them only after it has run.
    int threads = 0;
    bool percent = false;
    bool canopy = false;  // fit --canopy
};

// A refused option leaves here as a UsageError, since fitSettingsOf wraps the settings layer in
// worded; callers need no wrapper of their own.
FitSettings settingsOf(const FitState& state) {
    // A calibrated set's spectra hold for the cell diameter they were
    // calibrated with, and carry the model's error; --fix overrides the diameter.
    return fitSettingsOf(state.choice.record(), state.options, fitStartOf(state.options.calibration), commandLineWords());
}

// The table of fits as they come: written a chunk of rows at a time, the
// records that --json and --fitted need kept, and the spectra that were not
// fitted counted.
class FitsOutput {
public:
    // Keeps references to state and settings, so both must outlive this object, as they do in
    // runFit. Records are kept only for --json or --fitted; with --json on a long table every
    // row's record stays in memory until the report is written.
    FitsOutput(const FitState& state, const FitSettings& settings)
        : state_(state), settings_(settings),
          format_(outputFormat(state.format, state.output, TableFormat::Csv, true)),
          keep_(!state.json.empty() || !state.fitted.empty()) {}

    // Opens the table, whose columns after source are `carried`.
    void begin(const std::vector<std::string>& carried) {
        // table_ and rows_ are empty until this point, and add, flush and commit dereference them,
        // so begin has to come first.
        table_ = openTable(format_, state_.output, fitsShape(carried, settings_, state_.options.units),
                           fitsMetadata(version::kDottedVersion, "foliara-cli fit", state_.options.spectra, settings_));
        rows_.emplace(carried.size(), settings_, state_.options.units);
    }

    // Takes the record by value because it may be moved into records; whatever reads it (the
    // hint's copy, the tally, the table row) therefore comes before that move.
    void add(FitRecord record) {
        // && skips the counter for any other status, so it goes up only for fits that are not
        // identifiable, and an old value of 0 marks the first of them. That one is copied without
        // its carried cells, which the hint does not use.
        if (record.result.status == FitStatus::NotIdentifiable && unidentifiable++ == 0)
            firstUnidentifiable.emplace(FitRecord{record.source, {}, record.result});
        tally(record);
        rows_->add(record);
        if (keep_) records.push_back(std::move(record));
        ++total;
    }

    // A spectrum its reader refused, with the error that refused it.
    void addRefused(std::string source, std::vector<std::string> carried, const std::string& reason,
                    std::exception_ptr error = nullptr) {
        // The first non-null error is kept. Refused table rows come without one, so firstError_
        // stays null for them and reportUnfitted falls back on the text.
        if (!firstError_) firstError_ = error;
        // A refused spectrum still gets a row, with an unfitted result in place of the estimates,
        // so the table has one row per input and can be matched with it.
        add({std::move(source), std::move(carried), unfittedResult(settings_, FitStatus::Refused, reason)});
    }

    // The rows added since the last flush into the table.
    void flush() {
        if (!table_->append(rows_->chunk())) commitTable(*table_, state_.output, false);
        // Without this the next flush would append the same rows again.
        rows_->clear();
    }

    // Says on the standard error how many were not fitted; throws, leaving
    // no table, when none was: one spectrum with its own refusal.
    void reportUnfitted() const {
        // With 5 spectra, 1 without data and 2 refused, unfitted is 3 and the run goes on after a
        // message; with 5 of 5 it throws. An input without any spectra gives 0 and returns on the
        // next line, so it is not mistaken for one where every fit failed.
        const std::size_t unfitted = noData_ + refused_;
        if (unfitted == 0) return;
        if (unfitted == total) {
            // A lone spectrum gets back the very exception its reader threw, with its type intact.
            // If none was kept, as for a table row or a spectrum the engine refused, the stored
            // reason is thrown as a UsageError instead.
            if (total == 1 && firstError_) std::rethrow_exception(firstError_);
            if (total == 1) throw UsageError{firstReason_};
            throw Error(ErrorKind::Refused, "none of the " + std::to_string(total) +
                                                " spectra could be fitted: " + counts() + "; the first: " + firstReason_);
        }
        // Goes out whatever options.quiet says: the message tells of missing results, not of
        // progress. The reason passes through terminalText because it may quote names from the
        // input.
        std::fprintf(stderr, "foliara-cli fit: %zu of %zu spectra were not fitted: %s; their status says why, the first's: %s\n",
                     unfitted, total, counts().c_str(), terminalText(firstReason_).c_str());
    }

    // fitFiles never flushes, so all of its rows reach the table here; after fitRows the last
    // chunk has already been written and cleared.
    void commit() {
        flush();
        commitTable(*table_, state_.output);
    }

    std::size_t fittedCount() const { return total - noData_ - refused_; }

    std::vector<FitRecord> records;  // kept for --json and --fitted
    std::size_t total = 0;
    std::size_t unidentifiable = 0;                 // fits "not identifiable"
    std::optional<FitRecord> firstUnidentifiable;  // the first of them, for its hint

private:
    // Whatever fitted() rejects is counted once: NoData apart, every other status as refused. The
    // first non-empty reason stays, since later spectra do not replace it.
    void tally(const FitRecord& record) {
        const FitResult& r = record.result;
        if (fitted(r)) return;
        ++(r.status == FitStatus::NoData ? noData_ : refused_);
        if (firstReason_.empty()) firstReason_ = r.status == FitStatus::NoData ? noDataText(record.source) : r.refusal;
    }

    std::string counts() const {
        return std::to_string(noData_) + " with no data, " + std::to_string(refused_) + " refused";
    }

    const FitState& state_;
    const FitSettings& settings_;
    TableFormat format_;
    bool keep_;
    std::unique_ptr<TableWriter> table_;
    // Optional because it can be built only in begin, when the number of carried columns is known.
    std::optional<FitsRows> rows_;
    std::size_t noData_ = 0, refused_ = 0;
    std::string firstReason_;
    std::exception_ptr firstError_;
};

// The engine's refusal of one spectrum in the command line's words.
std::string refusalText(const FitSettingsError& error) { return fitRefusal(error, commandLineWords()); }

// Fits the -m spectra, all read before any is fitted; a file that is
// refused stops no other.
void fitFiles(const FitState& state, const SpectrumFitter& fitter,
              const SpectrumReadOptions& readOptions, bool showProgress, FitsOutput& out) {
    out.begin({});
    std::vector<MeasuredSpectrum> spectra;
    // spectra, refusals and results share the index k, the file's position among the -m options. A
    // null exception pointer marks a file that was read.
    std::vector<std::pair<std::string, std::exception_ptr>> refusals(state.spectra.size());
    for (std::size_t k = 0; k < state.spectra.size(); ++k) {
        try {
            spectra.push_back(readMeasuredSpectrum(state.spectra[k], readOptions));
        } catch (const MeasuredSpectrumError& error) {
            // The reader threw before push_back could add anything, so an entry with just the name
            // fills the slot; without it every later file would be paired with the wrong refusal.
            // The result fitted for this entry is ignored below. Only MeasuredSpectrumError and
            // types derived from it are handled so; another exception ends the command.
            spectra.emplace_back().source = state.spectra[k];
            refusals[k] = {error.what(), std::current_exception()};
        }
    }
    std::vector<FitResult> results(spectra.size());
    ProgressBar progress(showProgress, spectra.size());
    // The loop below relies on results[k] belonging to spectra[k], so both vectors have the same
    // size before the call.
    fitter.fitAll(spectra, results, state.threads,
                  [&](std::size_t done) { progress.show(done, done, "spectra"); }, {}, refusalText);
    // Records are added after all fits are done and in index order, so the table follows the
    // command line however the work was spread over the threads.
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        if (refusals[k].second) out.addRefused(spectra[k].source, {}, refusals[k].first, refusals[k].second);
        else out.add({spectra[k].source, {}, std::move(results[k])});
    }
}

// Fits the rows of --rows a chunk at a time, each written once fitted; a
// row that is refused stops no other.
void fitRows(const FitState& state, const SpectrumFitter& fitter,
             const SpectrumReadOptions& readOptions, bool showProgress, FitsOutput& out) {
    std::ifstream input(state.rows);
    std::error_code ignored;
    // On Linux a directory can be opened as a stream and fails only when read, so it is tested for
    // separately. The error_code overload keeps a failed test from throwing.
    if (!input.is_open() || std::filesystem::is_directory(state.rows, ignored))
        throw FileError{{couldNotOpenInputMessage(state.rows)}};
    SpectrumRowsReader reader(input, state.rows, readOptions);
    // The table's columns must be settled before its first row, so the carried names are taken
    // from the reader before any chunk is read.
    out.begin(reader.carriedColumns());
    // The number of rows is not known in advance, so the bar runs on bytes: the file's size is the
    // whole and bytesRead the part, while out.total is passed along as the count of spectra.
    ProgressBar progress(showProgress, std::filesystem::file_size(state.rows, ignored));
    std::vector<SpectrumRow> rows;
    std::vector<MeasuredSpectrum> spectra;
    std::vector<FitResult> results;
    // An empty chunk means the end of the table. With full chunks, 2500 rows pass as 1024, 1024
    // and 452, and the next, empty read stops the loop.
    for (reader.readChunk(kChunkRows, rows); !rows.empty(); reader.readChunk(kChunkRows, rows)) {
        spectra.clear();
        // Only the spectrum is moved out; the row's number, carried cells and refusal are still
        // needed after the fit. Refused rows go along too, so that one index serves rows, spectra
        // and results.
        for (SpectrumRow& row : rows) spectra.push_back(std::move(row.spectrum));
        // Sized anew for each chunk, as the last may be shorter, and reset so that no result of
        // the chunk before is left; the loop below also moves results out.
        results.assign(spectra.size(), FitResult{});
        fitter.fitAll(spectra, results, state.threads, {}, {}, refusalText);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (!rows[k].refusal.empty())
                out.addRefused(std::to_string(rows[k].row), std::move(rows[k].carried), rows[k].refusal);
            else
                out.add({std::to_string(rows[k].row), std::move(rows[k].carried), std::move(results[k])});
        }
        // Writing after each chunk bounds the rows held for the table; only the records kept for
        // --json or --fitted go on growing.
        out.flush();
        progress.show(reader.bytesRead(), out.total, "spectra");
    }
}

// "a, b and c" of the parameters of these table indices.
std::string fieldList(const std::vector<int>& indices) {
    std::vector<std::string> fields;
    for (int k : indices) fields.emplace_back(kParameterTable[static_cast<std::size_t>(k)].field);
    return spokenList(fields);
}

// What a user can do about a fit that is not identifiable: which free
// parameters its values cannot determine, and which to hold.
std::string unidentifiableHint(const FitsOutput& out) {
    // Dereferences firstUnidentifiable, so call this only when it is set, as runFit does.
    const FitResult& r = out.firstUnidentifiable->result;
    std::vector<int> undetermined;
    // Only free parameters are looked at: a held one is not estimated, so it cannot be
    // undetermined. The same index k serves estimates and kParameterTable.
    for (int k : r.freeIndices)
        if (!r.estimates[static_cast<std::size_t>(k)].identifiable) undetermined.push_back(k);
    std::string hint = terminalText(out.firstUnidentifiable->source) + ": not identifiable: its " +
                       std::to_string(r.reflectanceSamples + r.transmittanceSamples) +
                       " measured values cannot determine " + fieldList(undetermined);
    // For two parameters a and b this adds "; hold a and b (--fix a=VALUE --fix b=VALUE) to
    // determine the others", in a form the user can copy to the command line. With nothing to
    // hold, the hint stops at the undetermined names.
    if (!r.parametersToHold.empty()) {
        std::string fixes;
        for (int k : r.parametersToHold)
            fixes += (fixes.empty() ? "--fix " : " --fix ") +
                     std::string(kParameterTable[static_cast<std::size_t>(k)].field) + "=VALUE";
        hint += "; hold " + fieldList(r.parametersToHold) + " (" + fixes + ") to determine the others";
    }
    // The count includes the spectrum already named, hence the minus one: 3 such fits read as "2
    // more".
    if (out.unidentifiable > 1)
        hint += " (" + std::to_string(out.unidentifiable - 1) + " more spectra are not identifiable)";
    return hint;
}

// fit --image: the options that go with it, and the inputs it must not overwrite.
CubeFitInputs cubeInputsOf(const FitState& state) {
    // find returns a null pointer for an option that was not given, and bandsText is then empty.
    // percent is read from the state further down, so checkInputs must have run before this.
    const OptionRecord given = state.choice.record();
    const OptionValue* bands = given.find(Option::Bands);
    const std::string bandsText = bands ? textOf(*bands, Option::Bands) : std::string();
    if (!state.spectra.empty() || !state.rows.empty() || !state.fitted.empty() || !state.json.empty() ||
        !state.format.empty() || given.find(Option::Fwhm) || state.percent)
        throw UsageError{"--image fits a cube into a map: -m, --rows, --fitted, --json, --format, --fwhm and "
                         "--percent do not go with it (--scale says how its values are stored)"};
    if (state.output == "-") throw UsageError{"--image writes a map: give -o MAP.tif (or .img, .nc)"};
    CubeFitInputs request;
    request.cube = state.image;
    request.transmittance = state.transmittance;
    request.mask = state.mask;
    request.angles = state.angles;
    request.output = state.output;
    request.bands = bandsText;
    request.scale = worded(commandLineWords(), [&] { return scaleFrom(given); });
    request.threads = state.threads;
    request.quiet = state.options.quiet;
    // The format itself is dropped; the call can matter only for an error it raises about the
    // output's name, which then comes before the coefficients are loaded.
    rasterFormatOf(state.output);
    std::vector<CommandFile> inputs = coefficientInputs(state.options);
    // Only the first entry spells out std::pair; the others are converted to the type deduced from
    // it. Options not given go in with an empty path, and --bands goes in as written, whether it
    // names a sensor or a file.
    for (const auto& [option, path] : {std::pair{"--image", state.image}, {"--transmittance", state.transmittance},
                                       {"--mask", state.mask}, {"--angles", state.angles}, {"--bands", bandsText}})
        inputs.push_back({option, path});
    // Compared before any fitting starts, so that the map cannot replace a cube, mask or
    // coefficient file it is made from.
    refuseOutputsOverInputs(inputs, {{"-o", state.output}});
    return request;
}

void fitImageOf(const FitState& state, const FitSettings& settings) {
    if (!state.angles.empty()) throw UsageError{"--angles gives a canopy's sun and view: it goes with --canopy"};
    // Built before the coefficients are loaded, so a wrong combination of options is refused
    // without that work.
    ImageFitRequest request{cubeInputsOf(state), state.options.units, state.options.spectra};
    CoefficientSpectra coefficients = loadSpectra(state.options);
    worded(commandLineWords(), [&] { fitImage(request, settings, coefficients); });
}

// fit --canopy --image: a cube of canopy reflectance, R only.
void fitCanopyImageOf(const FitState& state) {
    if (!state.transmittance.empty())
        throw UsageError{"--canopy --image fits a canopy's reflectance: --transmittance does not go with it"};
    // The record of options is passed on instead of FitSettings, because runFit branches here
    // before it calls settingsOf. The record and the start given to fitCanopyImage carry the fit's
    // choices.
    CanopyImageFitRequest request{cubeInputsOf(state), state.choice.record(), state.options.spectra};
    CoefficientSpectra coefficients = loadSpectra(state.options);
    fitCanopyImage(request, coefficients, fitStartOf(state.options.calibration));
}

// Takes the state as non-const because it stores threads and percent. Both are set before the
// early return for --image, since cubeInputsOf reads them as well.
void checkInputs(FitState& state) {
    const OptionRecord given = state.choice.record();
    state.threads = worded(commandLineWords(), [&] { return threadsFrom(given); });
    state.percent = flagOf(given, Option::Percent);
    if (state.image.empty() && (!state.transmittance.empty() || !state.mask.empty() || !state.angles.empty() ||
                                given.find(Option::Scale)))
        throw UsageError{"--transmittance, --mask, --angles and --scale go with --image CUBE"};
    // What follows concerns -m and --rows; cubeInputsOf checks a cube's own inputs and output.
    if (!state.image.empty()) return;
    if (state.spectra.empty() && state.rows.empty())
        throw UsageError{"no spectrum to fit: give -m SPECTRUM or --rows TABLE.csv"};
    if (!state.spectra.empty() && !state.rows.empty())
        throw UsageError{"-m and --rows cannot be combined: fit the files and the table apart"};
    // Every input is listed with its option and compared with all three outputs before the fit, so
    // a result cannot replace a file it was computed from.
    std::vector<CommandFile> inputs = coefficientInputs(state.options);
    for (const std::string& spectrum : state.spectra) inputs.push_back({"-m", spectrum});
    inputs.push_back({"--rows", state.rows});
    refuseOutputsOverInputs(inputs, {{"-o", state.output}, {"--json", state.json}, {"--fitted", state.fitted}});
}

// The report and the fitted leaf, written before the table: a failure
// leaves the earlier table in place.
void writeReports(const FitState& state, const std::vector<FitRecord>& records,
                  const FitSettings& settings, const CoefficientSpectra& coefficients) {
    if (!state.json.empty()) {
        OutputFile report;
        // || stops at the first failure, so commit is reached only once open and write have both
        // succeeded.
        if (!report.open(state.json) || !report.write(fitsJson(records, settings, state.options.units)) || !report.commit())
            throw FileError{{couldNotWriteMessage(state.json)}};
    }
    if (!state.fitted.empty()) {
        OutputFile leaf;
        // records[0] is there and holds a fit: runFit allows --fitted with exactly one -m,
        // FitsOutput keeps records when it is given, and reportUnfitted has already thrown if that
        // one spectrum was not fitted.
        if (!leaf.open(state.fitted) ||
            !writeResultFile(leaf, fittedSpectra(records[0].result, coefficients)) ||
            !leaf.commit())
            throw FileError{{couldNotWriteMessage(state.fitted)}};
    }
}

// fit --canopy: the -m files as canopies' reflectance.
void fitCanopyFiles(const FitState& state, const SpectrumReadOptions& readOptions) {
    // Refused here because CanopyFitRequest is given no field for them; accepting them would drop
    // the user's files without a word.
    if (!state.rows.empty() || !state.fitted.empty() || !state.json.empty())
        throw UsageError{"--canopy fits -m files into a table: --rows, --fitted and --json do not go with it yet"};
    CanopyFitRequest request;
    request.spectra = state.spectra;
    request.output = state.output;
    request.format = state.format;
    request.options = state.choice.record();
    request.read = readOptions;
    request.threads = state.threads;
    request.quiet = state.options.quiet;
    request.sources = state.options.spectra;
    CoefficientSpectra coefficients = loadSpectra(state.options);
    fitCanopies(request, coefficients, fitStartOf(state.options.calibration));
}

// resolve runs first since the later steps read state.options, and checkInputs second since they
// also read threads and percent. Each path that does not end in this function returns from it
// early.
void runFit(FitState& state) {
    resolve(state.options);
    checkInputs(state);
    const OptionRecord given = state.choice.record();
    for (Option option : {Option::LeafAngles, Option::HotSpotRule, Option::Soil})
        if (!state.canopy && given.find(option))
            throw UsageError{"--leaf-angles, --hot-spot-rule and --soil go with --canopy"};
    if (state.canopy) {
        if (!state.image.empty()) return fitCanopyImageOf(state);
        // The leaf path below sets the same reading options again, so a change to how spectra are
        // read has to be made in both places.
        SpectrumReadOptions readOptions{state.percent, "--percent"};
        readOptions.bandsHint = "--bands SENSOR";
        readOptions.acceptNoData = true;
        const MeasuredBands measured = worded(commandLineWords(), [&] { return measuredBandsFrom(given); });
        readOptions.fwhm = measured.fwhm;
        readOptions.bands = measured.bands;
        return fitCanopyFiles(state, readOptions);
    }
    // out and the fitter both work with this object, so it has to live until the table is
    // committed.
    FitSettings settings = settingsOf(state);
    if (!state.image.empty()) return fitImageOf(state, settings);
    if (!state.fitted.empty() && (state.spectra.size() != 1 || !state.rows.empty()))
        throw UsageError{"--fitted writes the fitted leaf of one spectrum: give exactly one -m"};
    FitsOutput out(state, settings);
    CoefficientSpectra coefficients = loadSpectra(state.options);
    // The bar is shown only on a terminal, so that a standard error redirected to a file is not
    // filled with its updates.
    const bool showProgress = !state.options.quiet && isatty(STDERR_FILENO);
    SpectrumReadOptions readOptions{state.percent, "--percent"};
    readOptions.bandsHint = "--bands SENSOR";
    readOptions.acceptNoData = true;
    const MeasuredBands measured = worded(commandLineWords(), [&] { return measuredBandsFrom(state.choice.record()); });
    readOptions.fwhm = measured.fwhm;
    readOptions.bands = measured.bands;
    if (measured.bands) warnRefusedBands(*measured.bands, "fit");
    // The fitter is built and used inside worded, so an OptionError or FitSettingsError from
    // either step becomes a UsageError in the command line's words. Other types, such as the
    // FileError of fitRows, pass through unchanged.
    worded(commandLineWords(), [&] {
        SpectrumFitter fitter(coefficients, settings, state.threads);
        // checkInputs has made sure that exactly one of -m and --rows was given, so an empty rows
        // means there are files.
        if (state.rows.empty()) fitFiles(state, fitter, readOptions, showProgress, out);
        else fitRows(state, fitter, readOptions, showProgress, out);
    });
    // This may throw, and then neither the reports nor the table are written. Keep the three calls
    // in this order.
    out.reportUnfitted();
    writeReports(state, out.records, settings, coefficients);
    out.commit();
    if (out.firstUnidentifiable && !state.options.quiet) std::fprintf(stderr, "foliara-cli fit: %s\n", unidentifiableHint(out).c_str());
    // With the table on standard output there is no file to name, so the closing line is left out.
    if (!state.options.quiet && state.output != "-")
        std::fprintf(stderr, "Fitted %zu %s into %s\n", out.fittedCount(),
                     out.fittedCount() == 1 ? "spectrum" : "spectra", terminalText(state.output).c_str());
}

}  // namespace

void addFitCommand(CLI::App& app) {
    // The options below keep references to this object's fields and the parser writes to them
    // after this function has returned, so the state must be on the heap and shared with the
    // callback.
    auto state = std::make_shared<FitState>();
    CLI::App* fit = app.add_subcommand(
        "fit", "Estimate leaf parameters from measured reflectance and/or transmittance spectra");
    fit->footer(
        "Standard errors: with a coefficient set that carries the model's error (--coefficients "
        "calibrated, or a folder written by calibrate), each sample is weighted by 1 / (measurement "
        "variance + model variance) and the covariance counts the independent samples that the "
        "error's correlation along the wavelength leaves. Without one, the standard errors assume a "
        "perfect model: the misfit is taken for white noise, and they come out several times too small "
        "on real leaves.");
    // Options bound to a field like this are read from the state directly; those declared through
    // state->choice are found by their Option key in its record. A new option needs its check in
    // the place that matches.
    fit->add_option("-m,--measured", state->spectra,
                    "A measured spectrum: a table with a header naming the wavelength in nm "
                    "(wavelength, nm or W) and reflectance (R, refl) and/or transmittance (T, "
                    "trans), optionally sigma_reflectance, sigma_transmittance and fwhm (the "
                    "width of each row's band, nm); a result file of foliara-cli run is read as "
                    "well; may be repeated. Each measured value is one residual: the model's value "
                    "in its band (without widths, at its wavelength) against it")
        ->type_name("SPECTRUM");
    fit->add_option("--rows", state->rows,
                    "Many spectra, one a row, in columns R_<nm> and/or T_<nm> (the CSV of "
                    "foliara-cli batch), or with --bands R_<band> and T_<band> (R_B4); other "
                    "columns are carried into the output")
        ->type_name("TABLE.csv");
    fit->add_option("-o,--output", state->output,
                    "One row per spectrum: source, status, samples (the measured values the fit "
                    "used), rmse_R, rmse_T, the nine "
                    "parameters, <name>_se of the free ones, evaluations (default: - for "
                    "standard output); a name ending in .nc gets netCDF-4 instead: the same "
                    "columns and cost over the dimension spectrum, with units, long names and "
                    "the fit's settings")
        ->type_name("FITS.csv|.nc");
    addFormatOption(*fit, state->format, /*columnsOnly=*/true);
    fit->add_option("--fitted", state->fitted,
                    "Write the result file of the fitted leaf (one spectrum only)")
        ->type_name("RESULT");
    fit->add_option("--json", state->json,
                    "Write the whole report: every parameter with its standard error and flags, "
                    "covariance and correlation of the free ones, units")
        ->type_name("REPORT");
    // Records into the same choice as the calls below, so one record() returns all of them
    // together.
    addFitChoiceOptions(*fit, state->choice);
    state->choice.texts(*fit, Option::Fix, "Hold a parameter at a value instead of estimating it; may be repeated",
                        "NAME=VALUE");
    state->choice.flag(*fit, Option::Percent, "The measured values are percentages, not fractions");
    state->choice.texts(*fit, Option::Bounds,
                        "Where the free parameters are sought: physical (the model's physical domain, as "
                        "--no-range-check; the default of the calibrated set and of a folder whose "
                        "bounds.txt says physical), valid (the valid ranges, the default otherwise) or "
                        "NAME=LO:HI for one parameter (HI inf or empty: no upper bound); may be repeated, "
                        "later ones win",
                        "physical|valid|NAME=LO:HI");
    state->choice.text(*fit, Option::SurfaceReflectance,
                       "Reflectance of the leaf's surface, added to the model's R at every wavelength (never "
                       "to T): free (the default: estimated wherever R is fitted, reported with its standard "
                       "error) or a value from 0 to 1 held (0: none). The leaf's parameters, and --fitted "
                       "apart, every simulation of them, stay without it",
                       "free|VALUE");
    state->choice.text(*fit, Option::Prior,
                       "The Gaussian prior on the structure (log air space, thickness, albino and baseline "
                       "absorptions): set (the default: the coefficient set's, where it carries one, none "
                       "otherwise) or none. With a prior the estimates are the posterior's and so are their "
                       "standard errors; --json says which was used",
                       "none|set");
    state->choice.number(*fit, Option::Fwhm,
                         "Each measured wavelength is the centre of a Gaussian band of this full width at "
                         "half maximum (nm), as an imaging spectrometer's",
                         "NM");
    // One text with two readers: measuredBandsFrom resolves it for -m and --rows, while
    // cubeInputsOf passes it on unresolved for --image.
    state->choice.text(*fit, Option::Bands,
                       "The measured values are these bands: each row of -m is the band whose centre "
                       "lies nearest its wavelength, the columns of --rows are R_<band>, T_<band>. " +
                           bandsOptionHelp(),
                       "SENSOR|FILE");
    fit->add_option("--image", state->image,
                    "Fit every pixel of an image cube of reflectance (any raster GDAL reads: ENVI, GeoTIFF, "
                    "netCDF, ...) into a map, -o MAP.tif (.img: ENVI, .nc: netCDF): a band for each free "
                    "parameter, <name>_se, rmse_R, rmse_T and status (its codes in its description), with the "
                    "cube's georeference. The bands are Gaussian bands of the cube's centres and widths (ENVI "
                    "wavelength, fwhm, wavelength units, bbl; or each band's wavelength and fwhm items), or "
                    "--bands for a cube that gives none. Masked pixels and pixels without values are NaN with "
                    "status no data; pixels that cannot be fitted are NaN with status refused")
        ->type_name("CUBE");
    fit->add_option("--transmittance", state->transmittance,
                    "With --image: a cube of transmittance of the same pixels and bands")
        ->type_name("CUBE");
    fit->add_option("--angles", state->angles,
                    "With --canopy --image: a raster of the same size with each pixel's solarZenith, viewZenith "
                    "and relativeAzimuth in degrees (bands named so, or its first three in that order) in place "
                    "of the --fix geometry, which the fit still starts from; a pixel without angles has no data")
        ->type_name("RASTER");
    fit->add_option("--mask", state->mask, "With --image: a raster of the same size, 0 where a pixel is left out")
        ->type_name("MASK");
    state->choice.number(*fit, Option::Scale,
                         "With --image: what the stored values are divided by to be fractions (default: the "
                         "cube's reflectance scale factor, else 1)",
                         "S");
    // Chooses the path in runFit: alone it goes with -m, with --image it fits the cube. The leaf
    // path and its settings are then not used at all.
    fit->add_flag("--canopy", state->canopy,
                  "The -m spectra are canopies' reflectance (the reflectance column): fit the leaves' and the "
                  "canopy's parameters together (default free: chlorophyllContent, waterContent, "
                  "ligninCelluloseContent, leafAreaIndex, averageLeafAngle, soilBrightness; --free and --fix "
                  "take both tables' names, --fix solarZenith=35 --fix viewZenith=10 --fix relativeAzimuth=60 "
                  "gives the geometry). --use rtoc (default) or rsot says which canopy quantity was measured. "
                  "One row a spectrum: the parameters, <name>_se of the free ones, canopyChlorophyllContent and "
                  "canopyWaterContent (content times leaf area index) with theirs. With --image CUBE: every "
                  "pixel under that one geometry into a map of the free parameters, their _se, the canopy's "
                  "contents with theirs, rmse and status");
    addCanopyChoiceOptions(*fit, state->choice, "With --canopy: ");
    state->choice.integer(*fit, Option::Threads, "Threads to use (default: all cores)", "N");
    addRunOptions(*fit, state->options, /*withSettings=*/false);
    // Capturing the shared pointer by value keeps the state alive for as long as the callback
    // exists.
    fit->callback([state] { runFit(*state); });
}

}  // namespace foliara::cli
