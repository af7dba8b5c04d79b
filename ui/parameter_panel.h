#pragma once
// The rows of the main window's read-only parameter panel: which parameter
// each shows, in which controls, under which label.

#include <string>
#include <string_view>

#include "model/leaf_parameters.h"
#include "ui/ui_texts.h"

namespace ui {

struct PanelRow {
    std::string_view field;  // a field of kParameterTable
    TextId label;
    int labelControl;
    int valueControl;
};

// In the panel's order: the left column top to bottom, then the right one.
inline constexpr PanelRow kPanelRows[] = {
    {"cellDiameter", TextId::CellDiameterPanel, 1030, 1016},
    {"airSpaceDeterminant", TextId::AirSpace, 1031, 1017},
    {"leafThickness", TextId::LeafThickness, 1032, 1018},
    {"baselineAbsorption", TextId::BaselineAbsorption, 1033, 1019},
    {"albinoAbsorption", TextId::AlbinoAbsorption, 1034, 1020},
    {"chlorophyllContent", TextId::Chlorophyll, 1035, 1021},
    {"waterContent", TextId::Water, 1036, 1022},
    {"ligninCelluloseContent", TextId::LigninCellulose, 1037, 1023},
    {"nitrogenContent", TextId::Nitrogen, 1038, 1024},
};

// The value as the panel shows it: the parameter's panel format, with a
// decimal point whatever the desktop's locale (" 40.0", "0.0005").
std::string panelText(const foliara::ParameterInfo& info, double value);

}  // namespace ui
