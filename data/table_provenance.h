#pragma once
// Where a lookup table came from, as the global attributes of its file: the
// program's version, the coefficient spectra it used (built-in, or each
// file's path with the SHA-256 checksum of its contents, which sha256sum
// prints too), when it was made and by which command.

#include <optional>
#include <string>
#include <vector>

#include "data/spectra_sources.h"
#include "data/table_shape.h"

namespace foliara {

// The CF conventions that the tables and fits follow.
inline constexpr const char* kConventions = "CF-1.10";

// The hexadecimal SHA-256 of a file's bytes, or nothing when it cannot be read.
std::optional<std::string> sha256OfFile(const std::string& path);

// "2026-01-31T12:00:00Z": the current time in UTC, as ISO 8601 writes it.
std::string utcTimestamp();

// source, foliara_version, date_created, history ("<time> <command>") and
// coefficients_<name> for each spectrum of kSpectrumTable: its file, or the base.
std::vector<TableAttribute> tableProvenance(const std::string& version, const std::string& command,
                                            const SpectraSources& spectra);

}  // namespace foliara
