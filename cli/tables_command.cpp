#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "data/coefficient_set.h"
#include "data/coefficient_files.h"
#include "data/coefficient_spectra.h"
#include "data/output_file.h"
#include "data/simulation_run.h"

namespace foliara::cli {

void addTablesCommand(CLI::App& app) {
    auto directory = std::make_shared<std::string>(".");
    CLI::App* tables = app.add_subcommand(
        "tables", "Write the five built-in spectra as coefficient files (421 numbers each)");
    tables->add_option("-d,--directory", *directory, "Folder to write into, made if missing (default: current)")
        ->type_name("DIR");
    tables->callback([directory] {
        CoefficientSpectra spectra;
        loadBuiltinSpectra(spectra);
        if (auto failed = writeCoefficientSet(*directory, spectra)) throw FileError{{*failed}};
    });
}

}  // namespace foliara::cli
