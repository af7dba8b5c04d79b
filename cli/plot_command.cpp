#include <memory>

#include "cli/commands.h"
#include "cli/console_observer.h"
#include "cli/run_options.h"
#include "data/simulation_run.h"
#include "ui/plot_geometry.h"
#include "ui/plot_image.h"

namespace foliara::cli {

void addPlotCommand(CLI::App& app, int* status) {
    struct State {
        RunOptions options;
        std::string picture;
        std::string result = "foliara.out";
        bool french = false;
    };
    auto state = std::make_shared<State>();
    CLI::App* plot = app.add_subcommand(
        "plot", "Simulate one leaf, write the result file and save the main window's plot as PNG");
    plot->add_option("-o,--output", state->picture, "The PNG file to write")
        ->required()
        ->type_name("FILE.png");
    plot->add_option("--result", state->result,
                     "Result file (default foliara.out; - for standard output)")
        ->type_name("PATH");
    plot->add_flag("--french", state->french, "Texts in French");
    addRunOptions(*plot, state->options);
    plot->callback([state, status] {
        if (!resolveOrReport(state->options, "plot", status)) return;
        ConsoleObserver observer(state->options.quiet);
        CoefficientSpectra spectra;
        ui::PlotImageRequest request{state->options.parameters, state->result, {}, 0, state->french};
        RunStatus outcome = runSpectralRun(
            state->options.parameters, state->result,
            spectraLoader(state->options.useBuiltinSpectra, state->options.paths), spectra,
            request.results, observer);
        request.plotMaximum = ui::plotMaximumAfter(outcome, request.results);
        if (!ui::savePlotImage(request, state->picture)) {
            std::fprintf(stderr, "foliara-cli plot: Could not Write File %s\n",
                         state->picture.c_str());
            *status = kExitFileError;
            return;
        }
        if (!state->options.quiet) std::fprintf(stderr, "Wrote %s\n", state->picture.c_str());
        *status = outcome == RunStatus::Completed ? kExitSuccess : kExitFileError;
    });
}

}  // namespace foliara::cli
