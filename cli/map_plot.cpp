/*
 * Draws one band of a raster as a PNG: it finds the band by name, reads the raster, picks that
 * band's values out of the pixels, has the drawing module make the picture and writes it. The
 * output file is opened only once there is a picture. Failures leave as exceptions.
 */
#include "cli/map_plot.h"

#include <filesystem>
#include <limits>

#include "cli/commands.h"
#include "cli/plot_drawing.h"
#include "cli/raster_driver.h"
#include "data/file_messages.h"
#include "data/output_file.h"
#include "model/leaf_parameters.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// A parameter's words for a band named after it ("chlorophyll content",
// "chlorophyll content, standard error"); other bands keep their description.
std::string titleOf(const std::string& name, const std::string& description) {
    // A name that is only "_se" has no parameter before it, hence the length test.
    const bool error = name.size() > 3 && name.ends_with("_se");
    const std::string parameter = error ? name.substr(0, name.size() - 3) : name;
    for (const ParameterInfo& info : kParameterTable)
        if (info.field == parameter)
            return std::string(info.longName) + (error ? ", standard error" : "");
    return description;
}

}  // namespace

void plotMap(const std::string& map, const std::string& band, const std::string& picture,
             bool quiet) {
    RasterOpened opened = rasterDriver().open(map);
    if (!opened.reader) throw FileError{{opened.error}};
    const RasterInfo& info = opened.reader->info();
    std::size_t found = info.bands.size();
    std::string names;
    // The loop runs to the end even after a match, because names lists the bands for the error
    // message; of two bands with the same name the last is taken. A nameless band is listed by its
    // number from 1, which is not matched against band.
    for (std::size_t b = 0; b < info.bands.size(); ++b) {
        const std::string name = bandVariableName(info.bands[b].description);
        if (name == band) found = b;
        names += (b ? ", " : "") + (name.empty() ? std::to_string(b + 1) : name);
    }
    if (found == info.bands.size())
        throw UsageError{"--band " + band + ": " + map + " has no band of that name (it has " +
                         names + ")"};
    std::vector<float> values;
    std::vector<bool> valid;
    if (std::string error = opened.reader->read({0, 0, info.width, info.height}, values, valid);
        !error.empty())
        throw FileError{{error}};
    platform::MapPicture request;
    request.width = info.width;
    request.height = info.height;
    // The cast comes before the product: 50000 by 50000 pixels are more than a 32-bit int holds.
    request.values.resize(static_cast<std::size_t>(info.width) * info.height);
    // A pixel's bands lie side by side in values, while valid has one entry per pixel. With 5
    // bands and found at 2, pixel 3 is read from 3 * 5 + 2 = 17.
    for (std::size_t p = 0; p < request.values.size(); ++p)
        request.values[p] = valid[p] ? values[p * info.bands.size() + found]
                                     : std::numeric_limits<float>::quiet_NaN();
    request.title = titleOf(band, info.bands[found].description);
    request.subtitle = std::filesystem::path(map).filename().string() + ", band " + band;
    request.unit = info.bands[found].unit;
    PlotDrawingResult drawing = mapImagePngThroughModule(request);
    if (!drawing.error.empty()) throw FileError{{"cannot load the drawing: " + drawing.error}};
    OutputFile file;
    // The steps run in order and stop at the first failure, so commit is reached only after a
    // complete write. An empty picture without an error message is also reported as not written.
    if (drawing.png.empty() || !file.open(picture) || !file.write(drawing.png) || !file.commit())
        throw FileError{{couldNotWriteMessage(picture)}};
    if (!quiet) std::fprintf(stderr, "Wrote %s\n", terminalText(picture).c_str());
}

}  // namespace foliara::cli
