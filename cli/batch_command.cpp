/*
 * Adds the batch subcommand and runs it in one of three ways: parameter maps into a cube, a table
 * of canopies, or a table of leaves. The parser fills one BatchState; runBatch resolves its
 * options, then branches to the image or canopy path or goes on with the leaves itself. For leaves
 * it settles format, bands and table shape, opens the input, then the output, and lets the
 * pipeline run before the table is committed. The option conflicts checked here are thrown as
 * UsageError before the output is opened.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "cli/band_option.h"
#include "cli/canopy_batch.h"
#include "cli/option_words.h"
#include "cli/image_batch.h"
#include "cli/raster_output.h"
#include "cli/batch_pipeline.h"
#include "cli/commands.h"
#include "cli/output_over_input.h"
#include "cli/progress_bar.h"
#include "cli/run_options.h"
#include "cli/table_output.h"
#include "data/coefficient_files.h"
#include "data/file_messages.h"
#include "data/leaf_table.h"
#include "data/table_provenance.h"
#include "model/batch_engine.h"
#include "model/thread_team.h"
#include "res/version.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// Filled by the parser and read by runBatch. An empty string stands for an option that was not
// given; dtype starts at its default instead, and threads 0 stands for all cores.
struct BatchState {
    RunOptions options;
    std::string input;
    std::string output;
    std::string format;
    std::string dtype = "float64";
    std::string bands;
    std::string image, transmittance;  // batch --image
    int threads = 0;
    bool canopy = false;    // batch --canopy
    OptionRecorder choice;  // its --leaf-angles, --hot-spot-rule, --soil
};

// The number of leaves of a table, counted ahead for a .npy header that
// cannot be patched afterwards: its lines that are not blank, less the
// header, read a block at a time whatever their length. Reads the file a
// second time, so it must be a regular file.
std::size_t countLeaves(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    // Carries the state of the current line across block borders, so a line longer than one block
    // still counts once.
    bool blank = true;
    char block[1 << 16];
    // The last block usually comes up short, which makes read() fail although bytes arrived;
    // gcount() lets those through as well.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        for (std::streamsize k = 0; k < in.gcount(); ++k) {
            char c = block[k];
            if (c == '\n') {
                lines += blank ? 0 : 1;
                blank = true;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                blank = false;
            }
        }
        if (in.eof()) break;
    }
    // A last line without a newline is counted here. With a header, two leaves, an empty line
    // between them and no final newline, lines reaches 3 and the result is 2; an empty file gives
    // 0 rather than wrapping below zero.
    lines += blank ? 0 : 1;
    return lines > 0 ? lines - 1 : 0;
}

// stat follows symbolic links, so a link to a regular file passes; a path that cannot be examined
// does not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The .npy header holds the count of leaves: written first to a stream, it
// needs them counted ahead, from a file that can be read twice.
std::optional<std::size_t> leavesAhead(const BatchState& state, TableFormat format) {
    struct stat output;
    // An output path that does not exist yet fails stat and so does not count as a stream; an
    // existing pipe or device does.
    bool streamed = state.output == "-" ||
                    (stat(state.output.c_str(), &output) == 0 && !S_ISREG(output.st_mode));
    // No count is needed when the format is not .npy or when the header can be rewritten at the
    // end.
    if (format != TableFormat::Npy || !streamed) return std::nullopt;
    // Counting reads the input to its end before the leaves themselves are read, which would use
    // up a pipe.
    if (!isRegularFile(state.input))
        throw UsageError{".npy needs a regular input file or an output file it can rewrite (" +
                         state.input + " is not a regular file, and " +
                         (state.output == "-" ? std::string("standard output") : state.output) +
                         " cannot be rewritten)"};
    return countLeaves(state.input);
}

// batch --image: parameter maps into a cube.
void runImageBatch(const BatchState& state) {
    // dtype is held against its default because the state does not record whether --dtype was
    // typed.
    if (!state.input.empty() || !state.format.empty() || state.dtype != "float64")
        throw UsageError{"--image simulates parameter maps into a cube of float32 bands: -i, --format and "
                         "--dtype do not go with it"};
    if (state.threads < 0) throw UsageError{"--threads must be 1 or more (0: all cores)"};
    ImageBatchRequest request;
    request.maps = state.image;
    request.output = state.output;
    request.transmittance = state.transmittance;
    request.bands = state.bands;
    request.defaults = state.options.parameters;
    request.checkRanges = !state.options.noRangeCheck;
    request.units = state.options.units;
    request.threads = state.threads;
    request.quiet = state.options.quiet;
    rasterFormatOf(state.output);
    if (!state.transmittance.empty()) rasterFormatOf(state.transmittance);
    std::vector<CommandFile> inputs = coefficientInputs(state.options);
    inputs.push_back({"--image", state.image});
    refuseOutputsOverInputs(inputs, {{"-o", state.output}, {"--transmittance", state.transmittance}});
    simulateImage(request, loadSpectra(state.options));
}

void runBatch(BatchState& state) {
    resolve(state.options);
    if (state.canopy && !state.image.empty()) throw UsageError{"--canopy simulates a table of canopies: not --image"};
    if (!state.image.empty()) return runImageBatch(state);
    if (!state.transmittance.empty()) throw UsageError{"--transmittance goes with --image PARAMS"};
    if (state.input.empty()) throw UsageError{"--input is required (or --image PARAMS, to simulate parameter maps)"};
    TableFormat format = outputFormat(state.format, state.output, std::nullopt, false);
    if (state.threads < 0) throw UsageError{"--threads must be 1 or more (0: all cores)"};
    // Stands ahead of the next check, which refuses the canopy choices for a table of leaves.
    if (state.canopy)
        return runCanopyBatch({state.options, state.choice.record(), state.input, state.output, state.format,
                               state.dtype, state.bands, leavesAhead(state, format), state.threads});
    // Without --canopy these choices would have no effect, so they are refused rather than
    // dropped.
    if (state.choice.record().find(Option::LeafAngles) || state.choice.record().find(Option::HotSpotRule) ||
        state.choice.record().find(Option::Soil))
        throw UsageError{"--leaf-angles, --hot-spot-rule and --soil go with --canopy"};
    // Stays empty for the full 421 wavelengths. The set must live until the pipeline ends, which
    // is handed a pointer to it.
    std::optional<BandSet> bands;
    if (!state.bands.empty()) bands = bandSetOption(state.bands, "batch");
    TableShape shape = simulatedLeafShape(bands ? bandAxis(*bands) : wavelengthAxis(),
                                          spectrumValues(state.dtype, format), state.options.units);
    // 0: as many as can start, up to all cores.
    const int threads = state.threads;
    // Checked ahead of counting, loading and opening, so that an output naming one of the inputs
    // is refused before openTable gets to it.
    std::vector<CommandFile> inputs = coefficientInputs(state.options);
    inputs.push_back({"-i", state.input});
    refuseOutputsOverInputs(inputs, {{"-o", state.output}});
    shape.rows = leavesAhead(state, format);

    CoefficientSpectra spectra = loadSpectra(state.options);
    std::ifstream input(state.input);
    // On Linux opening a directory for reading can succeed, so is_open() alone does not catch one.
    if (!input.is_open() || std::filesystem::is_directory(state.input))
        throw FileError{{couldNotOpenInputMessage(state.input)}};
    LeafTableReader reader(input, state.input, !state.options.noRangeCheck, state.options.units);

    TableMetadata metadata{"FOLIARA lookup table",
                           tableProvenance(version::kDottedVersion, "foliara-cli batch", state.options.spectra)};
    if (bands)
        for (TableAttribute& attribute : bandAttributes(*bands)) metadata.attributes.push_back(std::move(attribute));
    // Opened only once the spectra are loaded and the input is open, so a failure in either ends
    // the run before this step.
    std::unique_ptr<TableWriter> table = openTable(format, state.output, shape, metadata, threads);
    std::error_code ignored;
    // The bar is off when the standard error is not a terminal. The error-code form of file_size
    // does not throw when the size cannot be had; it then returns the largest value of its type.
    ProgressBar progress(!state.options.quiet && isatty(STDERR_FILENO),
                         std::filesystem::file_size(state.input, ignored));
    // The bar's total is the input's size in bytes, because the number of leaves is usually not
    // known yet; the callback passes on both counts. A null band pointer stands for the full
    // spectrum.
    PipelineOutcome outcome = runBatchPipeline(
        reader, BatchEngine(spectra), *table, shape.values, threads,
        [&progress](std::size_t bytes, std::size_t leaves) { progress.show(bytes, leaves, "leaves"); },
        PipelineShape{}, bands ? &*bands : nullptr);
    progress.clear();
    commitTable(*table, state.output, outcome.written);
    if (!state.options.quiet && state.output != "-")
        std::fprintf(stderr, "Wrote %zu %s to %s\n", outcome.leaves,
                     outcome.leaves == 1 ? "leaf" : "leaves", terminalText(state.output).c_str());
}

}  // namespace

void addBatchCommand(CLI::App& app) {
    // The options bind to this state's fields, and the callback shares its ownership, so the state
    // outlives this function until parsing is done.
    auto state = std::make_shared<BatchState>();
    CLI::App* batch = app.add_subcommand(
        "batch",
        "Simulate a table of leaves (CSV, one leaf a line) into one CSV, .npy or netCDF file");
    batch->add_option("-i,--input", state->input,
                      "Leaves: a header of parameter names (any of them, in any order; the "
                      "others take their defaults), then one leaf a line")
        ->type_name("LEAVES.csv");
    batch->add_option("-o,--output", state->output,
                      "Results: .csv (one row a leaf), .npy (float64, leaves x 3 x 421) or .nc "
                      "(netCDF-4: variables over leaf and wavelength, with units); - for "
                      "standard output (CSV or .npy)")
        ->required()
        ->type_name("OUT");
    addFormatOption(*batch, state->format, /*columnsOnly=*/false);
    batch->add_option("--dtype", state->dtype,
                      "float64 (default) or float32: each value rounded to the nearest float, "
                      "half the size (.npy and .nc; CSV holds the doubles)")
        ->type_name("float64|float32");
    batch->add_option("--bands", state->bands,
                      "Write each leaf's values in these bands instead of the 421 wavelengths: CSV "
                      "columns R_<band>, T_<band>, Rinf_<band>, .npy leaves x 3 x bands, netCDF "
                      "over the dimension band with center_nm, fwhm_nm and band_name. " +
                          bandsOptionHelp())
        ->type_name("SENSOR|FILE");
    batch->add_option("--image", state->image,
                      "Simulate parameter maps instead: a raster whose bands are named by their descriptions "
                      "after parameters (a map of fit --image, whose other bands are skipped), written to -o "
                      "CUBE.tif (.img: ENVI, .nc: netCDF) as float32 reflectance in the 421 wavelengths or "
                      "--bands, with the maps' georeference; a pixel without a value is NaN")
        ->type_name("PARAMS");
    batch->add_option("--transmittance", state->transmittance,
                      "With --image: write the transmittance to this cube as well")
        ->type_name("CUBE");
    batch->add_option("--threads", state->threads,
                      "Threads to use (default: all cores; never more than the processors)")
        ->type_name("N");
    batch->add_flag("--canopy", state->canopy,
                    "Simulate canopies instead: the header may name the canopy's parameters beside the leaf's ("
                    "leafAreaIndex, solarZenith, ...), and each row is written with them, fCover and absorbedPar, "
                    "and the canopy's rsot, rdot, rsdt, rddt and rtoc (CSV columns rtoc_<wavelength>, .npy rows x 5 "
                    "x 421, netCDF over canopy and wavelength), in bands with --bands");
    addCanopyChoiceOptions(*batch, state->choice, "With --canopy: ");
    addRunOptions(*batch, state->options, /*withSettings=*/false);
    batch->callback([state] { runBatch(*state); });
}

}  // namespace foliara::cli
