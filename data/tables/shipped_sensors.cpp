/*
 * Looks up shipped sensors by exact name and turns a sensor's table of band centres and widths
 * into a band set with Gaussian responses.
 */
#include "data/tables/shipped_sensors.h"

#include <string>
#include <vector>

namespace foliara {

const ShippedSensor* findShippedSensor(std::string_view name) {
    for (const ShippedSensor& sensor : kShippedSensors)
        if (sensor.name == name) return &sensor;
    return nullptr;
}

std::string unshippedBandsNote(std::string_view source) {
    const ShippedSensor* sensor = findShippedSensor(source);
    // A source that is no shipped sensor, or one with nothing listed as missing, gives an empty
    // note, so callers can append the result unconditionally; otherwise it brings its own leading
    // "; ".
    if (!sensor || sensor->missing.empty()) return "";
    return "; " + std::string(sensor->missing) + " of " + std::string(sensor->name) +
           " are not shipped: give their responses in a file";
}

std::string shippedSensorList() {
    std::string list;
    for (const ShippedSensor& sensor : kShippedSensors) {
        if (!list.empty()) list += ", ";
        list += sensor.name;
    }
    return list;
}

BandSet shippedBandSet(const ShippedSensor& sensor) {
    std::vector<BandCentre> centres;
    for (const ShippedBand& band : sensor.bands)
        centres.push_back({std::string(band.name), band.centerNm, band.fwhmNm});
    return gaussianBandSet(centres, std::string(sensor.name));
}

}  // namespace foliara
