/*
 * Adds the bands subcommand, which prints CSV to the standard output in one of two forms: the
 * table of shipped bands, or one band set with the range of grid wavelengths it covers. The
 * callback picks the form and refuses a call that asks for both or neither. A named sensor or file
 * goes through bandSetOption, so warnings of refused bands go to the standard error and do not mix
 * with the CSV.
 */
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/band_option.h"
#include "cli/commands.h"
#include "data/tables/shipped_sensors.h"
#include "model/leaf_parameters.h"

namespace foliara::cli {
namespace {

void listShippedSensors() {
    std::printf("sensor,band,center_nm,fwhm_nm\n");
    for (const ShippedSensor& sensor : kShippedSensors)
        for (const ShippedBand& band : sensor.bands)
            std::printf("%s,%s,%.2f,%.2f\n", std::string(sensor.name).c_str(), std::string(band.name).c_str(),
                        band.centerNm, band.fwhmNm);
}

// One band a line: its centre and width, and the grid samples it weighs.
void printBandSet(const BandSet& set) {
    std::printf("band,center_nm,fwhm_nm,first_nm,last_nm\n");
    // Scaling by 100 around the rounding keeps two decimals, so 842.456 becomes 842.46 before it
    // is printed. The last sample is inclusive: first 10 with 5 weights ends at sample 14.
    for (const Band& band : set.bands)
        std::printf("%s,%s,%s,%d,%d\n", band.name.c_str(), generalText(std::round(band.centerNm * 100) / 100).c_str(),
                    generalText(std::round(band.fwhmNm * 100) / 100).c_str(), wavelengthOf(band.first),
                    wavelengthOf(band.first + static_cast<int>(band.weights.size()) - 1));
}

}  // namespace

void addBandsCommand(CLI::App& app) {
    // Held by shared pointers because the callback runs at parsing, after this function has
    // returned.
    auto source = std::make_shared<std::string>();
    auto list = std::make_shared<bool>(false);
    CLI::App* bands = app.add_subcommand(
        "bands", "List the shipped sensors' bands, or show the bands of a sensor or a response file");
    bands->add_flag("--list", *list, "List every shipped sensor's bands: sensor,band,center_nm,fwhm_nm (nm)");
    bands->add_option("SENSOR_OR_FILE", *source,
                      "A shipped sensor or a file of bands: prints each band's centre and "
                      "FWHM (nm) and the grid wavelengths it weighs")
        ->type_name("SENSOR|FILE");
    bands->footer("A shipped sensor's bands are Gaussians of the centres and widths the agencies publish. "
                  "The agencies also publish each band's full spectral response; a file of them "
                  "(wavelength_nm, then one column a band) is the more exact choice.");
    bands->callback([list, source] {
        if (*list) {
            if (!source->empty()) throw UsageError{"--list takes no sensor or file"};
            listShippedSensors();
            return;
        }
        if (source->empty()) throw UsageError{"give --list or a sensor or a file"};
        printBandSet(bandSetOption(*source, "bands"));
    });
}

}  // namespace foliara::cli
