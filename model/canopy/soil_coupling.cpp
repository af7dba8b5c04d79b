#include "model/canopy/soil_coupling.h"

namespace foliara {

CanopyOverSoil canopyOverSoil(const LayerAtSoil& at, double rs) {
    const LayerOptics& l = at.layer;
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
