/*
 * Turns the text given to --bands into a band set and reports on the standard error what was left
 * out of it, with one help text for the commands that take the option.
 */
#include "cli/band_option.h"

#include <cstdio>

#include "cli/commands.h"
#include "data/band_set_file.h"
#include "data/tables/shipped_sensors.h"

namespace foliara::cli {

std::string bandsOptionHelp() {
    return "Bands to compute in: a shipped sensor (" + shippedSensorList() +
           ", Gaussian bands from the published centres and widths; see `foliara-cli bands --list`) or a "
           "file: a tabulated response (wavelength_nm, then one column a band), a table "
           "band,center_nm,fwhm_nm, or an ENVI header";
}

void warnRefusedBands(const BandSet& set, const std::string& command) {
    // A refused band does not stop the command: the loop only prints, and the set keeps its other
    // bands.
    for (const RefusedBand& refused : set.refused)
        std::fprintf(stderr, "foliara-cli %s: %s: %s; left out\n", command.c_str(), set.source.c_str(),
                     refused.reason.c_str());
}

BandSet bandSetOption(const std::string& sensorOrPath, const std::string& command) {
    BandSet set = readBandSet(sensorOrPath);
    warnRefusedBands(set, command);
    return set;
}

}  // namespace foliara::cli
