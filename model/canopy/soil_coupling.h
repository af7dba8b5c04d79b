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
    LayerOptics layer;
    double rso;     // the layer's bidirectional reflectance over a black soil
    double tss, too, tsstoo;
};

// Inline, and of values only, so that the samples' loop runs on whole vectors.
inline CanopyOverSoil canopyOverSoil(LayerAtSoil at, double rs) {
    LayerOptics l = at.layer;
    double dn = 1 - rs * l.rdd;
    double tsd = l.tsd, tss = at.tss;
    CanopyOverSoil over{};
    over.rddt = l.rdd + l.tdd * rs * l.tdd / dn;
    over.rsdt = l.rsd + (tsd + tss) * rs * l.tdd / dn;
    over.rdot = l.rdo + l.tdd * rs * (l.tdo + at.too) / dn;
    // The sun reaching the soil through the gaps and seen back through the
    // same gaps (tsstoo), apart from all the paths through leaves.
    double rsodt = ((tss + tsd) * l.tdo + (tsd + tss * rs * l.rdd) * at.too) * rs / dn;
    over.rsot = at.rso + at.tsstoo * rs + rsodt;
    // What the leaves absorb is what neither leaves the top nor enters the
    // soil: the flux down at the soil is (tss + tsd) / dn for the sun and
    // tdd / dn for diffuse light, of which the soil keeps 1 - rs.
    over.absorbedDirect = 1 - over.rsdt - (1 - rs) * (tss + tsd) / dn;
    over.absorbedDiffuse = 1 - over.rddt - (1 - rs) * l.tdd / dn;
    return over;
}

}  // namespace foliara
