/*
 * Turns the Bands and Fwhm options into one MeasuredBands that holds a band set, a single width or
 * neither, but not both; the width is settled first, then the bands.
 */
#include "settings/measured_bands_from.h"

#include <cmath>

#include "data/band_set_file.h"
#include "settings/option_error.h"
#include "settings/option_values.h"
#include "text/number_text.h"

namespace foliara {

std::shared_ptr<const BandSet> bandSetFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Bands);
    if (!value) return nullptr;
    // A set the front end built is shared, not copied; any other kind goes on to textOf, which
    // refuses what is not a text.
    if (const auto* set = std::get_if<std::shared_ptr<const BandSet>>(value)) return *set;
    return std::make_shared<const BandSet>(readBandSet(textOf(*value, Option::Bands)));
}

MeasuredBands measuredBandsFrom(const OptionRecord& options) {
    MeasuredBands measured;
    if (const OptionValue* value = options.find(Option::Fwhm)) {
        measured.fwhm = numberOf(*value, Option::Fwhm);
        // Written as !(x > 0) because a comparison with NaN is false, so NaN is refused along with
        // 0 and negatives.
        if (!(measured.fwhm > 0) || !std::isfinite(measured.fwhm))
            throw OptionError(Option::Fwhm, OptionRule::NotWidth, generalText(measured.fwhm), generalText(measured.fwhm),
                              false);
        // Checked before bandSetFrom, so the conflict is reported without reading a band file.
        if (options.find(Option::Bands)) throw OptionError(Option::Fwhm, OptionRule::BandsWithWidths, "", "");
    }
    measured.bands = bandSetFrom(options);
    return measured;
}

}  // namespace foliara
