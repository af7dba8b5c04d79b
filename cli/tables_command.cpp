/*
 * Adds the `tables` subcommand, which writes a set of coefficient files into a folder. Parsing
 * fills the two option strings, then the callback picks the calibrated set or loads the built-in
 * spectra and hands them to writeCoefficientSet. A returned failure is rethrown as a FileError, a
 * wrong set name as a UsageError.
 */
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
    // Shared pointers, because the options and the callback use these strings when the command
    // line is parsed, after this function has returned.
    auto directory = std::make_shared<std::string>(".");
    auto set = std::make_shared<std::string>("builtin");
    CLI::App* tables = app.add_subcommand(
        "tables", "Write the five built-in spectra (or the calibrated set) as coefficient files (421 numbers each)");
    tables->add_option("-d,--directory", *directory, "Folder to write into, made if missing (default: current)")
        ->type_name("DIR");
    tables->add_option("--set", *set,
                       "builtin (default): the specified tables; calibrated: the calibrated set, with its "
                       "cell_diameter.dat and model_error.csv")
        ->type_name("NAME");
    tables->callback([directory, set] {
        if (*set == kCalibratedSetName) {
            const CoefficientSet& calibrated = calibratedSet();
            if (auto failed = writeCoefficientSet(*directory, calibrated.spectra, calibrated.calibration))
                throw FileError{{*failed}};
            return;
        }
        // Checked before any write, so a mistyped name leaves no files behind.
        if (*set != "builtin") throw UsageError{"--set " + *set + ": builtin or calibrated"};
        CoefficientSpectra spectra;
        loadBuiltinSpectra(spectra);
        if (auto failed = writeCoefficientSet(*directory, spectra)) throw FileError{{*failed}};
    });
}

}  // namespace foliara::cli
