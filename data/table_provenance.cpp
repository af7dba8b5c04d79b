/*
 * Builds the attributes that record how a table was made. tableProvenance joins the version, the
 * command and one timestamp with an entry for each spectrum, which names either the base or a file
 * with its checksum. The file is hashed when the attributes are built, separately from the load of
 * its spectrum, so it must not change between the two.
 */
#include "data/table_provenance.h"

#include <openssl/evp.h>

#include <ctime>
#include <fstream>
#include <memory>

namespace foliara {

std::optional<std::string> sha256OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                     EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    char block[65536];
    // The last, short block makes read() fail yet still leaves its bytes in gcount(), hence the
    // second test. A file of 100000 bytes gives 65536, then 34464, and the next attempt gets 0 and
    // ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        EVP_DigestUpdate(context.get(), block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    for (unsigned int k = 0; k < length; ++k) {
        constexpr const char* kDigits = "0123456789abcdef";
        // High half first: the byte 0xA7 becomes "a7".
        hex += kDigits[digest[k] >> 4];
        hex += kDigits[digest[k] & 15];
    }
    return hex;
}

std::string utcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::vector<TableAttribute> tableProvenance(const std::string& version, const std::string& command,
                                            const SpectraSources& spectra) {
    // Taken once, so that date_created and history cannot differ by a second.
    std::string created = utcTimestamp();
    std::vector<TableAttribute> attributes = {
        {"source", "FOLIARA " + version},
        {"foliara_version", version},
        {"date_created", created},
        {"history", created + " " + command},
    };
    for (const SpectrumInfo& info : kSpectrumTable) {
        const std::string& path = spectra.files.*info.path;
        std::string text(baseName(spectra.base));
        if (!path.empty()) {
            std::optional<std::string> checksum = sha256OfFile(path);
            // An unreadable file does not stop the table: its path is still recorded, with
            // "(unreadable)" for the checksum.
            text = "file " + path + ", sha256 " + checksum.value_or("(unreadable)");
        }
        attributes.emplace_back("coefficients_" + std::string(info.name), text);
    }
    return attributes;
}

}  // namespace foliara
