/*
 * Turns a table of leaf and canopy parameters into a lookup table of canopy spectra. The run
 * settles options, soil, bands and output first, then loops over chunks: the calling thread reads
 * lines, an OpenMP team parses and computes the rows, and the calling thread appends the chunk in
 * the table's order. Each row has its own slots in the chunk's buffers, so the threads need no
 * lock. The table's shape and the code that fills a row must agree on the order of columns and
 * quantities.
 */
#include "cli/canopy_batch.h"

#include <unistd.h>

#include <array>
#include <exception>
#include <filesystem>
#include <string_view>
#include <fstream>
#include <memory>

#include "cli/band_option.h"
#include "cli/fit_options.h"
#include "cli/option_words.h"
#include "cli/output_over_input.h"
#include "cli/progress_bar.h"
#include "cli/table_output.h"
#include "data/file_messages.h"
#include "data/leaf_table.h"
#include "data/soil_file.h"
#include "data/table_provenance.h"
#include "data/canopy_soil.h"
#include "model/batch_engine.h"
#include "model/canopy/canopy_quantities.h"
#include "res/version.h"
#include "settings/canopy_settings_from.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara::cli {

// Registers the canopy's choices on a command, with `prefix` put before each help text. The values
// are only recorded here; runCanopyBatch has them interpreted by canopySettingsFrom and
// soilFileFrom.
void addCanopyChoiceOptions(CLI::App& command, OptionRecorder& choice, const std::string& prefix) {
    choice.text(command, Option::LeafAngles,
                prefix + "The leaf-angle distribution: ellipsoidal (default; by averageLeafAngle) or two-parameter "
                         "(by leafAngleA and leafAngleB, |a| + |b| <= 1)",
                "ellipsoidal|two-parameter");
    choice.text(command, Option::HotSpotRule,
                prefix + "The hot spot's integral: accurate (default) or 20-step, the published rule, some 1e-3 "
                         "off where the hot spot is narrow, for comparison",
                "accurate|20-step");
    choice.text(command, Option::Soil,
                prefix + "The soil's reflectance from a table (a wavelength and a reflectance column, 400 to 2500 "
                         "nm), scaled by soilBrightness, in place of the default soil (its dry and wet spectra "
                         "mixed by soilMoisture)",
                "FILE");
}

namespace {

// The spectra of each canopy in the table, in this order: those over the soil.
constexpr std::string_view kBatchQuantityNames[] = {"rsot", "rdot", "rsdt", "rddt", "rtoc"};
// Both the table's shape and the size of a row's spectra follow from this count, so a name added
// above widens them together.
constexpr std::size_t kQuantityCount = std::size(kBatchQuantityNames);

// Finds the named quantities once and keeps them in the order of the names, not of
// kCanopyQuantities. Every name must occur there: an unmatched one would stay a null pointer,
// which the callers dereference. Initialising a function's static is thread-safe, so the team may
// call this too.
const std::array<const CanopyQuantity*, kQuantityCount>& batchQuantities() {
    static const auto quantities = [] {
        std::array<const CanopyQuantity*, kQuantityCount> found{};
        for (std::size_t q = 0; q < kQuantityCount; ++q)
            for (const CanopyQuantity& quantity : kCanopyQuantities)
                if (quantity.name == kBatchQuantityNames[q]) found[q] = &quantity;
        return found;
    }();
    return quantities;
}

// Starts from the shape of a leaf table, keeps its parameter columns, and appends the canopy's.
// computeRow fills the columns by position, so the leaf's must come first, then
// kCanopyParameterTable in its own order, then the two derived ones.
TableShape canopyTableShape(SpectralAxis axis, SpectrumValues values, ContentUnits units) {
    TableShape shape = simulatedLeafShape(std::move(axis), values, units);
    shape.rowDimension = "canopy";
    for (const CanopyParameterInfo& info : kCanopyParameterTable)
        shape.columns.push_back({std::string(info.field), std::string(info.unit), std::string(info.longName)});
    // computeRow writes fCover directly after the canopy parameters and absorbedPar one place
    // later; these two lines must keep that order.
    shape.columns.push_back({"fCover", "1", "ground covered by leaves seen from nadir"});
    shape.columns.push_back({"absorbedPar", "1", "the leaves' share of the incident photons of 400 to 700 nm"});
    // The leaf's own quantities are dropped: this table holds spectra of the canopy only.
    shape.quantities.clear();
    for (const CanopyQuantity* q : batchQuantities())
        shape.quantities.push_back({q->name, std::string(q->name) + "_", q->longName});
    return shape;
}

// A chunk of canopies: its lines read on the calling thread, each parsed,
// checked and computed on one of the team, then the chunk handed to the writer.
struct Chunk {
    std::vector<LeafTableLine> lines;
    // Row after row without gaps: row k's columns start at k * columnCount and its spectra at k *
    // perRow. Only one of `doubles` and `floats` is sized in a run.
    std::vector<double> columns, doubles;
    std::vector<float> floats;
    // One slot a row, null unless the row was refused.
    std::vector<std::exception_ptr> refusals;
};

// Writes one row's spectra, quantity after quantity, each over all positions. With 3 bands, band 1
// of quantity 2 (rsdt) lands at 2 * 3 + 1 = 7. Null `bands` means the full wavelength grid. Values
// are converted to the output type only as they are stored.
template <class Value>
void storeSpectra(const CanopySpectra& c, const BandSet* bands, Value* out) {
    std::size_t positions = bands ? bands->size() : kSampleCount;
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        // The table entry holds a pointer to a member of CanopySpectra; `.*` applies it to this
        // canopy.
        const SampleArray& spectrum = c.*batchQuantities()[q]->spectrum;
        for (std::size_t p = 0; p < positions; ++p)
            out[q * positions + p] = static_cast<Value>(bands ? bands->value(p, spectrum.data()) : spectrum[p]);
    }
}

}  // namespace

// Options, bands and the soil file are dealt with before the output is opened, so a refusal there
// comes before openTable. A row refused later is thrown past commitTable, leaving the table
// uncommitted.
void runCanopyBatch(const CanopyBatchRequest& request) {
    const RunOptions& options = request.options;
    CanopySettings settings = worded(commandLineWords(), [&] { return canopySettingsFrom(request.choices); });
    std::string soilPath = soilFileFrom(request.choices);
    TableFormat format = outputFormat(request.format, request.output, std::nullopt, false);
    std::optional<BandSet> bands;
    if (!request.bands.empty()) bands = bandSetOption(request.bands, "batch");
    TableShape shape = canopyTableShape(bands ? bandAxis(*bands) : wavelengthAxis(),
                                        spectrumValues(request.dtype, format), options.units);
    shape.rows = request.rows;
    // Every file the run reads is listed, the coefficients and the soil included, and compared
    // with the output before openTable could write over one of them.
    std::vector<CommandFile> inputs = coefficientInputs(options);
    inputs.push_back({"-i", request.input});
    if (!soilPath.empty()) inputs.push_back({"--soil", soilPath});
    refuseOutputsOverInputs(inputs, {{"-o", request.output}});
    std::optional<SampleArray> fileSoil;
    if (!soilPath.empty()) fileSoil = readSoilSpectrum(soilPath);
    // The soil under one canopy: the file's spectrum, read once and shared by all rows, or else
    // the default soil. A refusal is thrown again with the line's place in front, as the soil code
    // does not know which row it serves.
    auto soilOf = [&](const CanopyParameters& canopy, const std::string& where) {
        try {
            return fileSoil ? brightenedSoil(*fileSoil, canopy) : canopySoil("", canopy);
        } catch (const Error& refused) {
            throw UsageError{where + refused.what()};
        }
    };

    BatchEngine engine(loadSpectra(options));
    std::ifstream input(request.input);
    // A directory is tested for separately, since on Linux a stream may open one and fail only
    // when read.
    if (!input.is_open() || std::filesystem::is_directory(request.input))
        throw FileError{{couldNotOpenInputMessage(request.input)}};
    LeafTableReader reader(input, request.input, !options.noRangeCheck, options.units, /*canopies=*/true);
    TableMetadata metadata{"FOLIARA canopy lookup table",
                           tableProvenance(version::kDottedVersion, "foliara-cli batch --canopy", options.spectra)};
    metadata.attributes.emplace_back("leaf_angles", settings.leafAngles == LeafAngleFamily::ellipsoidal
                                                        ? "ellipsoidal" : "two-parameter");
    if (bands)
        for (TableAttribute& attribute : bandAttributes(*bands)) metadata.attributes.push_back(std::move(attribute));
    std::unique_ptr<TableWriter> table = openTable(format, request.output, shape, metadata, request.threads);

    const int threads = request.threads > 0 ? request.threads : defaultBatchThreads();
    // On the full grid of 421 wavelengths a row holds 5 * 421 = 2105 values, so row 2 starts at
    // 4210.
    const std::size_t positions = shape.axis.size(), perRow = kQuantityCount * positions;
    const std::size_t columnCount = shape.columns.size();
    const bool asFloats = shape.values == SpectrumValues::Float;
    const BandSet* bandSet = bands ? &*bands : nullptr;
    // The size serves only the progress bar, so failing to get it must not stop the run; this
    // overload reports an error instead of throwing.
    std::error_code ignored;
    ProgressBar progress(!options.quiet && isatty(STDERR_FILENO), std::filesystem::file_size(request.input, ignored));
    // Computes row k from its line to its stored spectra. It runs on several threads at once, so
    // it writes only to row k's part of the buffers and keeps its working arrays local. A refusal
    // leaves as an exception naming the file and line.
    auto computeRow = [&](Chunk& c, std::size_t k) {
        const LeafTableLine& line = c.lines[k];
        LeafTableReader::LeafInCanopy row = reader.parseCanopy(line);
        std::string where = request.input + " line " + std::to_string(line.number) + ": ";
        // Checked before the soil and the spectra are computed, so the model is not run on a
        // refused canopy.
        if (auto refusal = canopyRefusal(row.canopy, settings)) throw UsageError{where + canopyRefusalText(*refusal)};
        SampleArray soil = soilOf(row.canopy, where);
        double leaf[kBatchValuesPerLeaf];
        engine.computeOnThisThread(std::span(&row.leaf, 1), leaf);
        SampleArray R, T;
        // The engine gives Rinf, R and T one after another. Rinf, values 0 to 420, is not needed;
        // R is 421 to 841 and T 842 to 1262.
        std::copy(leaf + kSampleCount, leaf + 2 * kSampleCount, R.begin());
        std::copy(leaf + 2 * kSampleCount, leaf + 3 * kSampleCount, T.begin());
        CanopySpectra spectra = computeCanopySpectra(R, T, soil, row.canopy, settings);
        double* columns = c.columns.data() + k * columnCount;
        parameterValues(std::span(&row.leaf, 1), columns, options.units);
        for (std::size_t p = 0; p < kCanopyParameterCount; ++p)
            columns[kParameterCount + p] = row.canopy.*kCanopyParameterTable[p].member;
        columns[kParameterCount + kCanopyParameterCount] = spectra.fCover;
        columns[kParameterCount + kCanopyParameterCount + 1] = spectra.absorbedPar;
        if (asFloats) storeSpectra(spectra, bandSet, c.floats.data() + k * perRow);
        else storeSpectra(spectra, bandSet, c.doubles.data() + k * perRow);
    };
    // Kept across the loop so that its buffers' capacity is reused.
    Chunk chunk;
    std::size_t written = 0;
    bool ok = true;
    for (;;) {
        // A chunk of 1024 rows bounds the memory: on the full grid as doubles its spectra take
        // 1024 * 2105 * 8 bytes, about 17 MB.
        std::size_t n = reader.readLines(1024, chunk.lines);
        if (n == 0) break;
        chunk.columns.resize(n * columnCount);
        asFloats ? chunk.floats.resize(n * perRow) : chunk.doubles.resize(n * perRow);
        // Sized before the team starts, so a thread only assigns to its own element.
        chunk.refusals.assign(n, nullptr);
        // Each row parsed, checked and computed on one thread, its leaf by the
        // batch engine on that thread: one team for the whole chunk. A row's
        // refusal is kept, and the first in the table's order thrown once all
        // have stopped.
#pragma omp parallel for schedule(dynamic, 8) num_threads(threads)
        for (std::size_t k = 0; k < n; ++k) {
            // An exception must not leave an OpenMP loop body, or the program ends; it is caught
            // on the thread that threw it.
            try {
                computeRow(chunk, k);
            } catch (...) {
                chunk.refusals[k] = std::current_exception();
            }
        }
        // Goes by row, not by time: if rows 5 and 900 are refused, row 5's is thrown whichever
        // came first. Nothing of this chunk has been appended by then.
        for (const std::exception_ptr& refusal : chunk.refusals)
            if (refusal) std::rethrow_exception(refusal);
        // Holds pointers into the chunk's buffers, which the next round overwrites.
        TableChunk out;
        out.rows = n;
        out.values = chunk.columns.data();
        if (asFloats) out.floats = chunk.floats.data();
        else out.doubles = chunk.doubles.data();
        ok = table->append(out) && ok;
        written += n;
        progress.show(reader.bytesRead(), written, "canopies");
        // A write error ends the loop without throwing, so that commitTable below learns of it
        // through `ok`.
        if (!ok) break;
    }
    progress.clear();
    commitTable(*table, request.output, ok);
    if (!options.quiet && request.output != "-")
        std::fprintf(stderr, "Wrote %zu %s to %s\n", written, written == 1 ? "canopy" : "canopies",
                     terminalText(request.output).c_str());
}

}  // namespace foliara::cli
