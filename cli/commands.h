#pragma once
// The subcommands of foliara-cli. Each returns the process's exit status:
// 0 success, 1 a file could not be opened, read or written, 2 a usage error
// or a refused value.

#include <CLI/CLI.hpp>

namespace foliara::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

// Each adds its subcommand to the application and sets it up to store its
// exit status in *status when it runs.
void addRunCommand(CLI::App& app, int* status);
void addTablesCommand(CLI::App& app, int* status);
void addBatchCommand(CLI::App& app, int* status);
// Needs the window code: linked from foliara_cli_plot.
void addPlotCommand(CLI::App& app, int* status);

}  // namespace foliara::cli
