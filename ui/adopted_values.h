#pragma once
// The values a fit hands to the window's dialogs: rounded to the panel's
// decimals of each parameter plus three, so that the Parameters dialog shows
// "0.02948", not fifteen digits of which the last ten mean nothing next to
// the fit's standard error.

#include "model/leaf_parameters.h"

namespace ui {

// The decimals of a panel format such as "%5.2f".
int panelDecimals(const foliara::ParameterInfo& info);

foliara::LeafParameters adoptedValues(const foliara::LeafParameters& fitted);

}  // namespace ui
