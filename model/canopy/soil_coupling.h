#pragma once
// The layer over a Lambertian soil of reflectance rs (Verhoef, Jia, Xiao & Su
// 2007): the layer's fluxes and the soil's, reflected back and forth between
// them, summed as a geometric series of ratio rs rdd.
//
// Notation: as in four_stream_layer.h; a final t means the layer over the
// soil (rsot: the sun in, the view out), tsstoo the sun and the view through
// the same gaps (the hot spot's joint gap probability at the bottom).

#include "model/canopy/four_stream_layer.h"

namespace foliara {

struct CanopyOverSoil {
    double rsot, rdot, rsdt, rddt;
    // The share of the incident direct and diffuse flux the leaves absorb.
    double absorbedDirect, absorbedDiffuse;
};

struct LayerAtSoil {
    const LayerOptics& layer;
    double rso;     // the layer's bidirectional reflectance over a black soil
    double tss, too, tsstoo;
};

CanopyOverSoil canopyOverSoil(const LayerAtSoil& layer, double rs);

}  // namespace foliara
