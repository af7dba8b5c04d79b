/*
 * Words the refusal of an unrecognised parameter name: the nearest field is suggested when
 * nearestName finds one, otherwise the message lists the fields to choose from.
 */
#include "data/unknown_parameter.h"

#include <vector>

#include "model/leaf_parameters.h"
#include "text/nearest_name.h"
#include "text/quoted_input.h"

namespace foliara {

std::string unknownParameterText(std::string_view typed, std::string_view noun) {
    std::vector<std::string> fields;
    for (const ParameterInfo& info : kParameterTable) fields.emplace_back(info.field);
    std::string text = "unknown " + std::string(noun) + " " + quotedInput(typed);
    if (auto nearest = nearestName(typed, fields)) return text + " (did you mean " + *nearest + "?)";
    return text + " (one of " + fieldList() + ")";
}

}  // namespace foliara
