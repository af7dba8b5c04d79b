// foliara-cli: the leaf model without a window.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string_view>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/commands_module.h"
#include "cli/commands_module_build_id.h"
#include "cli/module_file.h"

namespace {

using foliara::cli::CommandHome;

constexpr auto kProgramCommands = foliara::cli::commandsIn<CommandHome::Program>();

// What the program answers without its commands module: --version alone,
// and its own commands (run, which scripts start once a leaf).
bool answeredWithoutTheModule(int argc, char** argv) {
    if (argc < 2) return false;
    std::string_view first = argv[1];
    for (const foliara::cli::CommandRow& row : kProgramCommands)
        if (first == row.name) return true;
    return first == "--version" && argc == 2;
}

void addProgramCommands(CLI::App& app) { foliara::cli::addCommands(app, kProgramCommands); }

}  // namespace

int main(int argc, char** argv) {
    using namespace foliara::cli;
    if (answeredWithoutTheModule(argc, argv)) return runCommandLine(argc, argv, addProgramCommands);
    LoadedModule module = loadModuleEntry(kCommandsModule, kCommandsEntry, kCommandsModuleBuildId);
    if (!module.entry) {
        std::fprintf(stderr, "foliara-cli: cannot load its commands: %s\n", module.error.c_str());
        return kExitFileError;
    }
    return reinterpret_cast<CommandLineFunction>(module.entry)(argc, argv);
}
