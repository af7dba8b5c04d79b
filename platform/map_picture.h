#pragma once
// A picture of one band of a parameter map: the pixels in a colour scale
// from dark blue through green to yellow, no-data pixels grey, a colour
// bar with round ticks and the unit, a title and a subtitle.

#include <string>
#include <vector>

namespace platform {

struct MapPicture {
    int width = 0, height = 0;  // pixels of `values`
    std::vector<float> values;  // row by row, top first; NaN: no data
    std::string title;          // "chlorophyll content"
    std::string subtitle;       // the file and band
    std::string unit;           // of the values; "" or "1" for none
};

// The picture as a PNG file's bytes; "" when it cannot be made.
std::string mapPicturePng(const MapPicture& picture);

}  // namespace platform
