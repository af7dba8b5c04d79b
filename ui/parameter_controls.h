#pragma once
// The controls of each of the nine parameters, one row each, and the label's
// text in the panel and in the Parameters dialog.

#include <string_view>

#include "model/leaf_parameters.h"
#include "res/resource_ids.h"
#include "ui/ui_texts.h"

namespace ui {

struct ParameterControls {
    std::string_view field;  // a field of kParameterTable
    res::ParameterIds ids;
    TextId panelText;
    TextId dialogText;
};

// In the order of the dialog's data exchange, which decides whose message
// comes first when several fields are wrong: water comes last, although its
// field is the second of the right column.
inline constexpr ParameterControls kParameterControls[] = {
    {"cellDiameter", res::IDC_CELL_DIAMETER, TextId::CellDiameterPanel, TextId::CellDiameterDialog},
    {"airSpaceDeterminant", res::IDC_AIR_SPACE, TextId::AirSpace, TextId::AirSpace},
    {"leafThickness", res::IDC_THICKNESS, TextId::LeafThickness, TextId::LeafThickness},
    {"baselineAbsorption", res::IDC_BASELINE, TextId::BaselineAbsorption, TextId::BaselineAbsorption},
    {"albinoAbsorption", res::IDC_ALBINO_ABSORPTION, TextId::AlbinoAbsorption, TextId::AlbinoAbsorption},
    {"chlorophyllContent", res::IDC_CHLOROPHYLL, TextId::Chlorophyll, TextId::Chlorophyll},
    {"ligninCelluloseContent", res::IDC_LIGNIN_CELLULOSE, TextId::LigninCellulose, TextId::LigninCellulose},
    {"nitrogenContent", res::IDC_NITROGEN, TextId::Nitrogen, TextId::Nitrogen},
    {"waterContent", res::IDC_WATER_CONTENT, TextId::Water, TextId::Water},
};
static_assert(std::size(kParameterControls) == foliara::kParameterTable.size());

// The row of a field of kParameterTable.
inline const ParameterControls& controlsOf(std::string_view field) {
    for (const ParameterControls& row : kParameterControls)
        if (row.field == field) return row;
    return kParameterControls[0];  // every field has a row
}

}  // namespace ui
