#pragma once
// What measured values stand for, from a record of options: Bands (a
// shipped sensor or a file of bands, or a set a front end built) and Fwhm
// (one width for Gaussian bands at every measured wavelength), read by the
// same rules for every front end.

#include <memory>

#include "model/band_set.h"
#include "settings/option_record.h"

namespace foliara {

struct MeasuredBands {
    std::shared_ptr<const BandSet> bands;  // null: none given
    double fwhm = 0;                       // nm; 0: none given
};

// Throws OptionError for a width that is not a positive number of nm or
// for Bands and Fwhm together (the bands have their widths), and the
// band-set reader's BandSetFileError for a sensor or file it refuses.
MeasuredBands measuredBandsFrom(const OptionRecord& options);

// The band set of Bands alone (simulating in bands); null where not given.
std::shared_ptr<const BandSet> bandSetFrom(const OptionRecord& options);

}  // namespace foliara
