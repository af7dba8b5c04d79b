/*
 * Reads option values out of the variant in two layers. The lower readers take one value and
 * insist on its kind; the ones that take a record look the option up, supply a default when it is
 * absent and then check the range or the word. A value of the wrong kind ends in wrongKind, except
 * in givenText, which answers with an empty text.
 */
#include "settings/option_values.h"

#include <cmath>

#include "settings/option_error.h"
#include "text/list_items.h"
#include "text/number_text.h"

namespace foliara {
namespace {

// Being noreturn, it can end a function that returns a value. Both texts are empty, so a refusal
// shows the option's name without a value.
[[noreturn]] void wrongKind(Option option) { throw OptionError(option, OptionRule::WrongKind, "", ""); }

}  // namespace

// The reference points into the variant itself, so it must not outlive the record or a later set()
// of the same option.
const std::string& textOf(const OptionValue& value, Option option) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    wrongKind(option);
}

std::vector<std::string> textsOf(const OptionValue& value, Option option) {
    if (const auto* text = std::get_if<std::string>(&value)) return {*text};
    if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) return *texts;
    wrongKind(option);
}

// The list is tried first, so a name in a list keeps its commas, while the text "a, b" becomes the
// two names a and b.
std::vector<std::string> namesOf(const OptionValue& value, Option option) {
    if (const auto* names = std::get_if<std::vector<std::string>>(&value)) return *names;
    std::vector<std::string> names;
    for (std::string_view name : listItems(textOf(value, option))) names.emplace_back(name);
    return names;
}

std::string givenText(const OptionValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

bool flagOf(const OptionRecord& options, Option option) {
    const OptionValue* value = options.find(option);
    if (!value) return false;
    if (const auto* flag = std::get_if<bool>(value)) return *flag;
    wrongKind(option);
}

// An integer is widened, so 5 reads as 5.0. A text is refused, not parsed, and so is a bool.
double numberOf(const OptionValue& value, Option option) {
    if (const auto* number = std::get_if<double>(&value)) return *number;
    if (const auto* integer = std::get_if<long long>(&value)) return static_cast<double>(*integer);
    wrongKind(option);
}

// A double is refused even when it is whole: 4.0 is not taken as 4.
long long integerOf(const OptionValue& value, Option option) {
    if (const auto* integer = std::get_if<long long>(&value)) return *integer;
    wrongKind(option);
}

int threadsFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Threads);
    if (!value) return 0;
    long long threads = integerOf(*value, Option::Threads);
    // The range is checked while the value is still a long long, so the cast to int below cannot
    // change it.
    if (threads < 0 || threads > 1'000'000)
        throw OptionError(Option::Threads, OptionRule::NegativeThreads, std::to_string(threads), "", false);
    return static_cast<int>(threads);
}

double scaleFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Scale);
    if (!value) return 0;
    double scale = numberOf(*value, Option::Scale);
    // The negated comparison also catches NaN. A given 0 is refused, which keeps the returned 0
    // free to mean that no scale was given.
    if (!(scale > 0) || !std::isfinite(scale))
        throw OptionError(Option::Scale, OptionRule::NotScale, generalText(scale), "", false);
    return scale;
}

ContentUnits unitsFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Units);
    if (!value) return ContentUnits::Model;
    const std::string& text = textOf(*value, Option::Units);
    if (auto units = unitsNamed(text)) return *units;
    throw OptionError(Option::Units, OptionRule::NotUnits, text, text);
}

}  // namespace foliara
