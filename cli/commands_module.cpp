// The module foliara-cli loads for every command it does not answer itself.

#include "cli/commands_module.h"

#include "cli/command_line.h"
#include "cli/commands.h"

namespace {

void addAllCommands(CLI::App& app) {
    using namespace foliara::cli;
    addRunCommand(app);
    addTablesCommand(app);
    addBatchCommand(app);
    addFitCommand(app);
    addCalibrateCommand(app);
    addPlotCommand(app);
    addBandsCommand(app);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int foliaraCommandLine(int argc, char** argv) {
    return foliara::cli::runCommandLine(argc, argv, addAllCommands);
}

namespace {
// The entry's type must be the one foliara-cli looks it up as.
[[maybe_unused]] constexpr foliara::cli::CommandLineFunction kEntry = &foliaraCommandLine;
}  // namespace
