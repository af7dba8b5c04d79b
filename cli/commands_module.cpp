// The module foliara-cli loads for every command it does not answer itself.

#include "cli/commands_module.h"

#include "cli/command_line.h"
#include "cli/command_table.h"

namespace {

void addAllCommands(CLI::App& app) { foliara::cli::addCommands(app, foliara::cli::kCommandTable); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int foliaraCommandLine(int argc, char** argv) {
    return foliara::cli::runCommandLine(argc, argv, addAllCommands);
}

namespace {
// The entry's type must be the one foliara-cli looks it up as.
[[maybe_unused]] constexpr foliara::cli::CommandLineFunction kEntry = &foliaraCommandLine;
}  // namespace
