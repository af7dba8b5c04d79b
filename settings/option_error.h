#pragma once
// A refused option as data: the option, the rule it breaks and what it was
// given. Each front end words it with its own name for the option,
// "<name> <given>: <reason>" on the command line, "<keyword>=<given>:
// <reason>" in Python, and the reason from optionReason.

#include <string>
#include <string_view>

#include "model/error.h"
#include "model/field_units.h"
#include "settings/option_table.h"

namespace foliara {

enum class OptionRule {
    UnknownParameter,   // `part` is no parameter's name
    UnknownSpectrum,    // `part` is no coefficient spectrum's name
    NotStructure,       // `part` is not one of a leaf's structure parameters
    NotQuantity,        // not R, T or RT
    NotWindow,          // `part` is not FIRST:LAST
    WindowReversed,     // `part` ends before it starts
    NotNameValue,       // `part` is not NAME=VALUE
    NotNumber,          // `part` is not a number
    NotParameterColumn, // `part` is not PARAMETER=COLUMN
    NotBounds,          // `part` is not physical, valid or NAME=LO:HI
    NotSmoothness,      // neither auto nor a number, 0 or more
    TooFewFolds,        // fewer than 2
    NotPositive,        // a cell diameter that is not a positive number
    NegativeThreads,
    NotScale,           // a scale that is not a positive number
    NotUnits,           // `part` is neither model nor field
    NotSurfaceReflectance,  // `part` is neither free nor a reflectance from 0 to 1
    ImplausibleContent, // `content`: a value no leaf holds, in the units given
    WrongKind,          // a value of a kind the option does not take
    NotWidth,           // a band width that is not a positive number of nm
    BandsWithWidths,    // Fwhm with Bands, whose bands have their widths
    NotPrior,           // `part` is neither none nor set
    NotWeight,          // a weight that is not a number, 0 or more
    NotLeafAngles,      // `part` is neither ellipsoidal nor two-parameter
    NotHotSpotRule,     // `part` is neither accurate nor 20-step
    NotCanopyReading,   // `part` is neither rtoc nor rsot
};

struct OptionError : Error {
    OptionError(Option o, OptionRule r, std::string g, std::string p, bool text = true);

    Option option;
    OptionRule rule;
    std::string given;  // the whole value where it came as a text or a number, else ""
    std::string part;   // the piece refused
    bool givenAsText;   // given is a text (Python quotes it), not a number
    // ImplausibleContent: the parameter's table index, its value and the units it came in.
    struct Content {
        std::size_t parameter = 0;
        double value = 0;
        ContentUnits units = ContentUnits::Model;
    } content;
};

// Throws ImplausibleContent for a content of table index k, given in
// `units`, that no leaf holds (implausibleContent).
void refuseImplausibleContent(Option option, std::size_t k, double given, ContentUnits units);

// The reason, in words that name no front end's option:
// 'unknown parameter "chlorophyl" (did you mean chlorophyllContent?)'.
std::string optionReason(const OptionError& error);

// NotPrior's reason with the two choices as a front end writes them.
std::string notPriorReason(std::string_view given, std::string_view none, std::string_view set);

}  // namespace foliara
