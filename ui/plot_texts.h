#pragma once
// The plot's texts in English and in French.

#include <string>

namespace ui {

enum class PlotTextId {
    InfiniteReflectanceLegend,
    ReflectanceLegend,
    TransmittanceLegend,
    Credits1,
    Credits2,
    Credits3,
    Credits4,
    WavelengthTitle,
};

// UTF-8.
std::string plotText(PlotTextId id, bool french);

// How far left of XE / 2 the wavelength axis title starts, per language.
int wavelengthTitleOffset(bool french);

}  // namespace ui
