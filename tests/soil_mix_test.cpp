// The soil mix: the ends of moisture give the dry and the wet spectrum,
// brightness scales, and between the ends the mix moves linearly.

#include "model/canopy/soil_mix.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using foliara::SampleArray;

SampleArray ramp(double first, double step) {
    SampleArray a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = first + step * static_cast<double>(i);
    return a;
}

struct MixCase {
    const char* name;
    double brightness, moisture;
    double dryWeight, wetWeight;  // the expected soil is dryWeight * dry + wetWeight * wet
};

TEST(SoilMix, WeighsTheDryAndTheWetSpectrumByMoistureAndBrightness) {
    const SampleArray dry = ramp(0.05, 4e-4), wet = ramp(0.02, 1e-4);
    const MixCase cases[] = {
        {"dry soil", 1, 0, 1, 0},
        {"wet soil", 1, 1, 0, 1},
        {"half wet", 1, 0.5, 0.5, 0.5},
        {"a quarter wet", 1, 0.25, 0.75, 0.25},
        {"brighter dry soil", 1.6, 0, 1.6, 0},
        {"darker wet soil", 0.5, 1, 0, 0.5},
        {"brightness 0 is black", 0, 0.3, 0, 0},
        {"brighter and partly wet", 1.2, 0.4, 0.72, 0.48},
    };
    for (const MixCase& c : cases) {
        const SampleArray soil = foliara::mixedSoil(dry, wet, c.brightness, c.moisture);
        for (std::size_t i = 0; i < soil.size(); i += 60)
            EXPECT_NEAR(soil[i], c.dryWeight * dry[i] + c.wetWeight * wet[i], 1e-15)
                << c.name << " at sample " << i;
    }
}

}  // namespace
