#pragma once
// The controls of each of the nine parameters, one row each: the label (the
// panel's and the Parameters dialog's share an id), the panel's value, the
// dialog's edit box, and the label's text in each.

#include <string_view>

#include "model/leaf_parameters.h"
#include "res/resource_ids.h"
#include "ui/ui_texts.h"

namespace ui {

struct ParameterControls {
    std::string_view field;  // a field of kParameterTable
    int label;
    int panelValue;
    int edit;
    TextId panelText;
    TextId dialogText;
};

// In the panel's order: the left column top to bottom, then the right one.
inline constexpr ParameterControls kParameterControls[] = {
    {"cellDiameter", res::IDC_CELL_DIAMETER_LABEL, res::IDC_CELL_DIAMETER_VALUE, res::IDC_CELL_DIAMETER_EDIT, TextId::CellDiameterPanel,
     TextId::CellDiameterDialog},
    {"airSpaceDeterminant", res::IDC_AIR_SPACE_LABEL, res::IDC_AIR_SPACE_VALUE, res::IDC_AIR_SPACE_EDIT, TextId::AirSpace,
     TextId::AirSpace},
    {"leafThickness", res::IDC_THICKNESS_LABEL, res::IDC_THICKNESS_VALUE, res::IDC_THICKNESS_EDIT, TextId::LeafThickness,
     TextId::LeafThickness},
    {"baselineAbsorption", res::IDC_BASELINE_LABEL, res::IDC_BASELINE_VALUE, res::IDC_BASELINE_EDIT, TextId::BaselineAbsorption,
     TextId::BaselineAbsorption},
    {"albinoAbsorption", res::IDC_ALBINO_ABSORPTION_LABEL, res::IDC_ALBINO_ABSORPTION_VALUE, res::IDC_ALBINO_ABSORPTION_EDIT, TextId::AlbinoAbsorption,
     TextId::AlbinoAbsorption},
    {"chlorophyllContent", res::IDC_CHLOROPHYLL_LABEL, res::IDC_CHLOROPHYLL_VALUE, res::IDC_CHLOROPHYLL_EDIT, TextId::Chlorophyll,
     TextId::Chlorophyll},
    {"waterContent", res::IDC_WATER_CONTENT_LABEL, res::IDC_WATER_CONTENT_VALUE, res::IDC_WATER_CONTENT_EDIT, TextId::Water,
     TextId::Water},
    {"ligninCelluloseContent", res::IDC_LIGNIN_CELLULOSE_LABEL, res::IDC_LIGNIN_CELLULOSE_VALUE, res::IDC_LIGNIN_CELLULOSE_EDIT, TextId::LigninCellulose,
     TextId::LigninCellulose},
    {"nitrogenContent", res::IDC_NITROGEN_LABEL, res::IDC_NITROGEN_VALUE, res::IDC_NITROGEN_EDIT, TextId::Nitrogen,
     TextId::Nitrogen},
};

// The row of a field of kParameterTable.
constexpr const ParameterControls& controlsOf(std::string_view field) {
    for (const ParameterControls& row : kParameterControls)
        if (row.field == field) return row;
    return kParameterControls[0];  // unreachable: every field has a row
}

static_assert([] {
    for (const foliara::ParameterInfo& info : foliara::kParameterTable)
        if (controlsOf(info.field).field != info.field) return false;
    return std::size(kParameterControls) == foliara::kParameterTable.size();
}(), "one row of controls per parameter");

}  // namespace ui
