#include <memory>

#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/run_options.h"
#include "data/simulation_run.h"
#include "ui/plot_geometry.h"
#include "ui/plot_image.h"

namespace foliara::cli {

void addPlotCommand(CLI::App& app) {
    struct State {
        RunOptions options;
        std::string picture;
        std::string result = kDefaultResultPath;
        bool french = false;
    };
    auto state = std::make_shared<State>();
    CLI::App* plot = app.add_subcommand(
        "plot", "Simulate one leaf, write the result file and save the main window's plot as PNG");
    plot->add_option("-o,--output", state->picture, "The PNG file to write")
        ->required()
        ->type_name("FILE.png");
    plot->add_option("--result", state->result,
                     std::string("Result file (default ") + kDefaultResultPath +
                         "; - for standard output)")
        ->type_name("PATH");
    plot->add_flag("--french", state->french, "Texts in French");
    addRunOptions(*plot, state->options);
    plot->callback([state] {
        resolve(state->options);
        ConsoleObserver observer(state->options.quiet);
        CoefficientSpectra spectra;
        ui::PlotImageRequest request{state->options.parameters, state->result, {}, 0, state->french};
        RunStatus outcome = runSpectralRun(
            state->options.parameters, state->result,
            spectraLoader(state->options.useBuiltinSpectra, state->options.paths), spectra,
            request.results, observer);
        request.plotMaximum = ui::plotMaximumAfter(outcome, request.results);
        // The picture shows what the window would show after this run, failed or not.
        if (!ui::savePlotImage(request, state->picture)) {
            observer.messages.push_back(couldNotWriteMessage(state->picture));
            throw FileError{observer.messages};
        }
        if (!state->options.quiet) std::fprintf(stderr, "Wrote %s\n", state->picture.c_str());
        if (outcome != RunStatus::Completed) throw FileError{observer.messages};
    });
}

}  // namespace foliara::cli
