#pragma once
// cli/: foliara-cli, the model without a window: run, tables, batch, fit and plot.
//
// The subcommands of foliara-cli. A command that succeeds returns; one that
// fails throws UsageError, LeafTableError, FileError, MeasuredSpectrumError or
// ThreadStartError, and main prints its messages as "foliara-cli <command>: <message>"
// and exits with its status:
// 0 success, 1 a file could not be opened, read or written, 2 a usage error
// or a refused value.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace foliara::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// A usage error or a refused value: exit status 2.
struct UsageError {
    std::string message;
};

// Files that could not be opened, read or written, one message each: exit status 1.
struct FileError {
    std::vector<std::string> messages;
};

void addRunCommand(CLI::App& app);
void addTablesCommand(CLI::App& app);
void addBatchCommand(CLI::App& app);
void addFitCommand(CLI::App& app);
void addBandsCommand(CLI::App& app);
void addCalibrateCommand(CLI::App& app);
// Draws through a module loaded when it runs (cli/plot_drawing.h).
void addPlotCommand(CLI::App& app);

}  // namespace foliara::cli
