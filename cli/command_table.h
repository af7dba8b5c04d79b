#pragma once
// foliara-cli's commands, one row each: its name, the half of the program
// that holds it and the function that adds it. The program adds the rows it
// holds and answers them without its commands module (cli/commands_module.h);
// the module adds every row, so that the help lists them all in this order.

#include <array>
#include <cstddef>
#include <string_view>

#include "cli/commands.h"

namespace foliara::cli {

enum class CommandHome {
    Program,  // needs none of the libraries of netCDF, the solver or images
    Module,
};

struct CommandRow {
    std::string_view name;
    CommandHome home;
    void (*add)(CLI::App& app);
};

inline constexpr std::array kCommandTable = {
    CommandRow{"run", CommandHome::Program, addRunCommand},
    CommandRow{"tables", CommandHome::Module, addTablesCommand},
    CommandRow{"batch", CommandHome::Module, addBatchCommand},
    CommandRow{"fit", CommandHome::Module, addFitCommand},
    CommandRow{"calibrate", CommandHome::Module, addCalibrateCommand},
    CommandRow{"plot", CommandHome::Module, addPlotCommand},
    CommandRow{"bands", CommandHome::Module, addBandsCommand},
    CommandRow{"canopy", CommandHome::Module, addCanopyCommand},
};

constexpr std::size_t commandCountIn(CommandHome home) {
    std::size_t count = 0;
    for (const CommandRow& row : kCommandTable) count += row.home == home;
    return count;
}

// The rows `home` holds. Evaluated at compile time, so that a program using
// only these refers to no function of the other half, which it does not link.
template <CommandHome home>
constexpr std::array<CommandRow, commandCountIn(home)> commandsIn() {
    std::array<CommandRow, commandCountIn(home)> rows{};
    std::size_t next = 0;
    for (const CommandRow& row : kCommandTable)
        if (row.home == home) rows[next++] = row;
    return rows;
}

template <std::size_t count>
void addCommands(CLI::App& app, const std::array<CommandRow, count>& rows) {
    for (const CommandRow& row : rows) row.add(app);
}

}  // namespace foliara::cli
