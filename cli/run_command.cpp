#include <memory>

#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/output_over_input.h"
#include "cli/run_options.h"
#include "data/quoted_input.h"
#include "data/simulation_run.h"

namespace foliara::cli {

void addRunCommand(CLI::App& app) {
    struct State {
        RunOptions options;
        std::string output = kDefaultResultPath;
    };
    auto state = std::make_shared<State>();
    CLI::App* run = app.add_subcommand("run", "Simulate one leaf and write the result file");
    run->add_option("-o,--output", state->output,
                    std::string("Result file (default ") + kDefaultResultPath +
                        "; - for standard output)")
        ->type_name("PATH");
    addRunOptions(*run, state->options);
    run->callback([state] {
        resolve(state->options);
        refuseOutputsOverInputs(coefficientInputs(state->options), {{"-o", state->output}});
        ConsoleObserver observer(state->options.quiet);
        CoefficientSpectra spectra;
        LeafSpectra results;
        RunStatus outcome = runSpectralRun(
            state->options.parameters, state->output,
            spectraLoader(state->options.useBuiltinSpectra, state->options.paths), spectra,
            results, observer);
        if (outcome != RunStatus::Completed) throw FileError{observer.messages};
        if (!state->options.quiet && state->output != "-")
            std::fprintf(stderr, "Wrote %s\n", terminalText(state->output).c_str());
    });
}

}  // namespace foliara::cli
