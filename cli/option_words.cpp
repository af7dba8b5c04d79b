/*
 * Supplies the words in which messages name options, for the command line and for plot, and
 * records which options were given. OptionRecorder binds each declared option to a field of its
 * own Entry, CLI11 fills these fields as it parses, and record() then copies out those that were
 * given. So record() belongs after parsing, and the recorder must live at least until then.
 */
#include "cli/option_words.h"

#include "model/leaf_parameters.h"

namespace foliara::cli {
namespace {

// The value is repeated as it was given, not reformatted. The unnamed bool is not used.
std::string givenValue(std::string_view name, std::string_view given, bool) {
    return std::string(name) + " " + std::string(given);
}

std::string fixedValue(std::string_view name, std::string_view field, double value) {
    return std::string(name) + " " + std::string(field) + "=" + generalText(value);
}

std::string window(WavelengthWindow w) { return generalText(w.first) + ":" + generalText(w.last); }

// The name a message uses: the last of the flag's names.
constexpr OptionWords messageNames(OptionWords flags) {
    // Flags "-s,--set" give "--set". Without a comma rfind returns npos, and npos + 1 wraps to 0,
    // which keeps the whole text. The views still point into the characters they came from.
    for (std::string_view& flag : flags) flag = flag.substr(flag.rfind(',') + 1);
    return flags;
}

// Differs from the command line's names only in Fix, which messages call --set here.
constexpr OptionWords kPlotNames = [] {
    OptionWords names = messageNames(kCommandLineFlags);
    names[optionIndex(Option::Fix)] = "--set";
    return names;
}();

}  // namespace

const FrontEndWords& commandLineWords() {
    static const FrontEndWords words{messageNames(kCommandLineFlags), givenValue, fixedValue, window,
                                     "--no-range-check"};
    return words;
}

const FrontEndWords& plotWords() {
    static const FrontEndWords words{kPlotNames, givenValue, fixedValue, window, "--no-range-check"};
    return words;
}

// Each Entry has its own allocation because CLI11 keeps references to its fields; stored directly
// in the vector, entries would move as it grows.
OptionRecorder::Entry& OptionRecorder::add(Option option, Kind kind) {
    auto entry = std::make_unique<Entry>();
    entry->option = option;
    entry->kind = kind;
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

// kind and value must name the same field, since record() picks the field to read by kind alone:
// number() passes Kind::Number with &Entry::number.
template <typename Value>
CLI::Option* OptionRecorder::declare(CLI::App& command, Option option, Kind kind, Value Entry::*value,
                                     const std::string& help, const std::string& type) {
    Entry& entry = add(option, kind);
    entry.declared = command.add_option(std::string(kCommandLineFlags[optionIndex(option)]), entry.*value, help);
    return entry.declared->type_name(type);
}

CLI::Option* OptionRecorder::text(CLI::App& command, Option option, const std::string& help, const std::string& type) {
    return declare(command, option, Kind::Text, &Entry::text, help, type);
}

CLI::Option* OptionRecorder::texts(CLI::App& command, Option option, const std::string& help, const std::string& type) {
    return declare(command, option, Kind::Texts, &Entry::texts, help, type);
}

// Does not go through declare(), as CLI11 declares flags with add_flag and they take no type name.
CLI::Option* OptionRecorder::flag(CLI::App& command, Option option, const std::string& help) {
    Entry& entry = add(option, Kind::Flag);
    entry.declared = command.add_flag(std::string(kCommandLineFlags[optionIndex(option)]), entry.flag, help);
    return entry.declared;
}

CLI::Option* OptionRecorder::integer(CLI::App& command, Option option, const std::string& help, const std::string& type) {
    return declare(command, option, Kind::Integer, &Entry::integer, help, type);
}

CLI::Option* OptionRecorder::number(CLI::App& command, Option option, const std::string& help, const std::string& type) {
    return declare(command, option, Kind::Number, &Entry::number, help, type);
}

OptionRecord OptionRecorder::record() const {
    OptionRecord record;
    for (const auto& entry : entries_) {
        // An option that was not given is left out of the record, rather than recorded with its
        // field's initial value.
        if (entry->declared->count() == 0) continue;
        switch (entry->kind) {
        case Kind::Text:
            // A text given as "" counts as not given. The other kinds are recorded whatever their
            // value, so a number given as 0 is kept.
            if (!entry->text.empty()) record.set(entry->option, entry->text);
            break;
        case Kind::Texts: record.set(entry->option, entry->texts); break;
        case Kind::Flag: record.set(entry->option, entry->flag); break;
        case Kind::Integer: record.set(entry->option, entry->integer); break;
        case Kind::Number: record.set(entry->option, entry->number); break;
        }
    }
    return record;
}

}  // namespace foliara::cli
