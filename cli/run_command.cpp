/*
 * Simulates one leaf, writes the result file and, with --bands, a CSV of the leaf's values in each
 * band. The options land in a state shared with the callback, which resolves them, refuses
 * clashing files, reads the band set, runs the simulation and then writes the table from the
 * spectra the run left in memory.
 */
#include <memory>
#include <optional>

#include "cli/band_option.h"
#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/output_over_input.h"
#include "cli/run_options.h"
#include "data/file_messages.h"
#include "data/output_file.h"
#include "data/simulation_run.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// One band a line: its name, centre and width, and the leaf's three values.
std::string bandTable(const BandSet& bands, const LeafSpectra& leaf) {
    std::string text = "band,wavelength,fwhm,Rinf,R,T\n";
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const Band& band = bands.bands[b];
        text += band.name + ',' + shortestText(band.centerNm) + ',' + shortestText(band.fwhmNm);
        // The order must follow the header's last three columns: Rinf, R, T.
        for (const SampleArray* values : {&leaf.infiniteReflectance, &leaf.reflectance, &leaf.transmittance})
            text += ',' + shortestText(bands.value(b, values->data()));
        text += '\n';
    }
    return text;
}

}  // namespace

void addRunCommand(CLI::App& app) {
    struct State {
        RunOptions options;
        std::string output = kDefaultResultPath;
        std::string bands;
    };
    // Shared with the callback below, because CLI11 fills these fields and calls back only after
    // this function has returned.
    auto state = std::make_shared<State>();
    CLI::App* run = app.add_subcommand("run", "Simulate one leaf and write the result file");
    run->add_option("-o,--output", state->output,
                    std::string("Result file (default ") + kDefaultResultPath +
                        "; - for standard output)")
        ->type_name("PATH");
    run->add_option("--bands", state->bands,
                    "Also write the leaf's values in these bands beside the result file, as "
                    "RESULT.bands.csv: band,wavelength,fwhm,Rinf,R,T (nm; the band's centre and "
                    "FWHM), which fit -m reads back. " +
                        bandsOptionHelp())
        ->type_name("SENSOR|FILE");
    addRunOptions(*run, state->options);
    run->callback([state] {
        resolve(state->options);
        // Needs the coefficient paths that resolve() has just filled in.
        refuseOutputsOverInputs(coefficientInputs(state->options), {{"-o", state->output}});
        std::optional<BandSet> bands;
        if (!state->bands.empty()) {
            // The table's name is built from the result file's, which standard output does not
            // have.
            if (state->output == "-") throw UsageError{"--bands writes beside a result file: give -o RESULT"};
            // Read before the simulation, so that an unusable band set is refused while no result
            // has been written.
            bands = bandSetOption(state->bands, "run");
        }
        ConsoleObserver observer(state->options.quiet);
        CoefficientSpectra spectra;
        LeafSpectra results;
        RunStatus outcome = runSpectralRun(
            state->options.parameters, state->output,
            spectraLoader(state->options.spectra), spectra,
            results, observer);
        // Past this line the results are complete, which the band table relies on.
        if (outcome != RunStatus::Completed) throw FileError{observer.messages};
        if (bands) {
            // The suffix is appended, not exchanged: -o leaf.csv gives leaf.csv.bands.csv. The
            // result file is already in place by now and stays if this table cannot be written.
            const std::string path = state->output + ".bands.csv";
            OutputFile file;
            if (!file.open(path) || !file.write(bandTable(*bands, results)) || !file.commit())
                throw FileError{{couldNotWriteMessage(path)}};
        }
        if (!state->options.quiet && state->output != "-")
            std::fprintf(stderr, "Wrote %s\n", terminalText(state->output).c_str());
    });
}

}  // namespace foliara::cli
