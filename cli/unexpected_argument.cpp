/*
 * Words the error for arguments that CLI11 could not place. An unknown option is reported ahead of
 * anything else, with a suggestion drawn from the parameter table or the command's own long
 * options. Failing that, the first leftover is called an unknown command or an unexpected
 * argument, depending on whether command names were passed in.
 */
#include "cli/unexpected_argument.h"

#include <algorithm>

#include "model/leaf_parameters.h"
#include "text/nearest_name.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

std::vector<std::string> longOptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    // CLI11 gives long names without their dashes, the same form optionWord produces, so the two
    // compare directly.
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames()) names.push_back(name);
    return names;
}

// "--chlorophyllContent=3" -> "chlorophyllContent".
std::string optionWord(const std::string& argument) {
    std::string word = argument.substr(argument.find_first_not_of('-'));
    return word.substr(0, word.find('='));
}

// A word findParameter knows gives its field at once; otherwise the nearest field name is taken,
// and an empty string means that none is near.
std::string parameterNear(const std::string& word) {
    if (const ParameterInfo* info = findParameter(word)) return std::string(info->field);
    std::vector<std::string> fields;
    for (const ParameterInfo& info : kParameterTable) fields.emplace_back(info.field);
    return nearestName(word, fields).value_or("");
}

// Parameters are tried before options, but only where the command has a --set to take them. With
// "--chlorophyllContent=3" the word is a field, so --set is suggested; "--sett" resembles no field
// and goes on to the nearest option, --set. Without a near name the suggestion is empty and the
// message ends after the quoted argument.
std::string optionSuggestion(const std::string& argument, const CLI::App& command) {
    std::vector<std::string> names = longOptionNames(command);
    std::string word = optionWord(argument);
    // A parameter given as if it were an option: the command's --set takes it.
    if (std::find(names.begin(), names.end(), "set") != names.end())
        if (std::string field = parameterNear(word); !field.empty())
            return " (did you mean --set " + field + "=VALUE?)";
    if (auto nearest = nearestName(word, names)) return " (did you mean --" + *nearest + "?)";
    return "";
}

}  // namespace

std::string unexpectedArgumentText(const std::vector<std::string>& extras, const CLI::App& scope,
                                   const std::vector<std::string>& commands) {
    // A lone "-" and the separator "--" are not options here, so they are reported as plain
    // arguments.
    auto isOption = [](const std::string& a) { return a.size() > 1 && a[0] == '-' && a != "--"; };
    // The first option wins even behind a plain word: for the leftovers "x" and "--sett" the
    // message is about --sett.
    auto option = std::find_if(extras.begin(), extras.end(), isOption);
    if (option != extras.end()) return "unknown option " + quotedInput(*option) + optionSuggestion(*option, scope);
    // Guards front(), which must not be called on an empty vector.
    std::string first = extras.empty() ? "" : extras.front();
    if (commands.empty()) return "unexpected argument " + quotedInput(first);
    auto nearest = nearestName(first, commands);
    return "unknown command " + quotedInput(first) + (nearest ? " (did you mean " + *nearest + "?)" : "");
}

}  // namespace foliara::cli
