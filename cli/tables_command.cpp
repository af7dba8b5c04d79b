/*
 * Registers the `tables` subcommand, which writes one of two coefficient sets into a folder in the
 * chosen units. CLI11 fills three strings from the options and then runs the callback, which
 * checks the units and the set's name before it writes anything. Both sets go through
 * writeCoefficientSet; they differ in where the spectra come from and in whether a calibration
 * goes with them.
 */
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "data/coefficient_set.h"
#include "data/coefficient_files.h"
#include "data/coefficient_spectra.h"
#include "data/output_file.h"
#include "data/simulation_run.h"
#include "model/field_units.h"
#include "text/quoted_input.h"

namespace foliara::cli {

void addTablesCommand(CLI::App& app) {
    // The options and the callback use these strings during parsing, after this function has
    // returned. add_option binds to the string by reference, and the callback's copies of the
    // pointers keep it alive.
    auto directory = std::make_shared<std::string>(".");
    auto set = std::make_shared<std::string>("builtin");
    auto unitsName = std::make_shared<std::string>("model");
    CLI::App* tables = app.add_subcommand(
        "tables", "Write the five built-in spectra (or the calibrated set) as coefficient files (421 numbers each)");
    tables->add_option("-d,--directory", *directory, "Folder to write into, made if missing (default: current)")
        ->type_name("DIR");
    tables->add_option("--set", *set,
                       "builtin (default): the specified tables; calibrated: the calibrated set, with its "
                       "cell_diameter.dat and model_error.csv")
        ->type_name("NAME");
    tables->add_option("--units", *unitsName,
                       "model (default): each spectrum per mg/m² of chlorophyll and per g/m² of water, "
                       "lignin-cellulose and nitrogen, the files --coefficients reads; field: per µg/cm² and "
                       "g/cm² (10 and 10,000 times the model's), for other tools, as pigment.field.dat, "
                       "water.field.dat, ..., which --coefficients refuses")
        ->type_name("model|field");
    tables->callback([directory, set, unitsName] {
        // Units are checked first, so when both --units and --set are wrong the message is about
        // --units.
        auto units = unitsNamed(*unitsName);
        if (!units) throw UsageError{"--units " + quotedInput(*unitsName) + ": " + unitsChoiceText()};
        if (*set == kCalibratedSetName) {
            const CoefficientSet& calibrated = calibratedSet();
            // The result is empty on success and holds the message on failure, so a true `failed`
            // means the write did not succeed.
            if (auto failed = writeCoefficientSet(*directory, calibrated.spectra, calibrated.calibration, {}, *units))
                throw FileError{{*failed}};
            return;
        }
        // Any name but the two is refused here, before the built-in tables are loaded; the
        // comparison is exact, so "Builtin" is refused.
        if (*set != "builtin") throw UsageError{"--set " + *set + ": builtin or calibrated"};
        CoefficientSpectra spectra;
        loadBuiltinSpectra(spectra);
        // The built-in tables carry no calibration, hence the empty one in its place.
        if (auto failed = writeCoefficientSet(*directory, spectra, {}, {}, *units)) throw FileError{{*failed}};
    });
}

}  // namespace foliara::cli
