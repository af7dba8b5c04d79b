#include "data/coefficient_spectra.h"

#include "data/builtin_tables.h"

namespace foliara {
namespace {

template <std::size_t N>
constexpr std::span<const double> builtin(const std::array<double, N>& table) {
    static_assert(N <= kSampleCount, "a built-in table runs past 2500 nm");
    return table;
}

}  // namespace

const std::array<SpectrumInfo, 5> kSpectrumTable{{
    {"pigment", &CoefficientSpectra::pigment, &CoefficientPaths::pigment, builtin(data::pigmentTable), "",
     "pigment (chlorophylls and carotenoids) file", "Pigment"},
    {"water", &CoefficientSpectra::water, &CoefficientPaths::water, builtin(data::waterTable),
     "Reading water absorption coefficients...", "water file", "Water"},
    {"albino", &CoefficientSpectra::albino, &CoefficientPaths::albino, builtin(data::albinoTable),
     "Reading trace element absorption coefficients...", "albino leaf (trace element) file",
     "Albino"},
    {"ligcell", &CoefficientSpectra::ligcell, &CoefficientPaths::ligcell, builtin(data::ligcellTable),
     "Reading cellulose and lignin absorption coefficients...", "lignin and cellulose file",
     "Ligcell"},
    {"protein", &CoefficientSpectra::protein, &CoefficientPaths::protein, builtin(data::proteinTable),
     "Reading protein absorption coefficients...", "protein file", "Protein"},
}};

const SpectrumInfo* findSpectrum(std::string_view name) {
    for (const SpectrumInfo& info : kSpectrumTable)
        if (info.name == name) return &info;
    return nullptr;
}

std::string defaultFileList() {
    const CoefficientPaths defaults;
    std::string list;
    for (const SpectrumInfo& info : kSpectrumTable) {
        if (!list.empty()) list += ", ";
        list += defaults.*info.path;
    }
    return list;
}

std::string fileDialogFilter(const SpectrumInfo& info) {
    return "Foliara " + std::string(info.fileKind) +
           " file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||";
}

}  // namespace foliara
