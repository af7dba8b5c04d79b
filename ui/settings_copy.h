#pragma once
// What an opener copies into a dialog before its run and takes back after
// IDOK, in one place for both directions.

namespace ui {

// The coefficient files and the flag that says whether a run reads them.
template <class From, class To>
void copyCoefficientFiles(const From& from, To& to) {
    to.coefficientPaths = from.coefficientPaths;
    to.useBuiltinSpectra = from.useBuiltinSpectra;
}

// Everything the Parameters dialog works on.
template <class From, class To>
void copySettings(const From& from, To& to) {
    copyCoefficientFiles(from, to);
    to.parameters = from.parameters;
    to.frenchLanguage = from.frenchLanguage;
    to.resultPath = from.resultPath;
}

}  // namespace ui
