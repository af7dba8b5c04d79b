/*
 * Turns the dialog's choice and the current parameter values into settings for a fit, parsing the
 * excluded windows on the way.
 */
#include "ui/fit_choice.h"

#include "data/wavelength_window_list.h"

namespace ui {

foliara::FitSettings fitSettingsOf(const FitChoice& choice, const foliara::LeafParameters& values) {
    foliara::FitSettings settings;
    settings.free = choice.free;
    settings.values = values;
    // Neither box ticked also ends at Transmittance, so callers must rule that out first, as
    // CFitDlg does.
    settings.use = choice.useReflectance && choice.useTransmittance ? foliara::FitQuantities::Both
                   : choice.useReflectance                          ? foliara::FitQuantities::Reflectance
                                                                    : foliara::FitQuantities::Transmittance;
    settings.exclude = foliara::parseWindowList(choice.exclude);
    return settings;
}

}  // namespace ui
