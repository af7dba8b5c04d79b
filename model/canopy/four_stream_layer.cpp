#include "model/canopy/four_stream_layer.h"

#include <algorithm>
#include <cmath>

#include "model/canopy/hot_spot.h"

namespace foliara {

LayerStructure layerStructure(const CanopyGeometry& geometry, double leafAreaIndex) {
    double L = leafAreaIndex;
    return {L, std::exp(-geometry.ks * L), std::exp(-geometry.ko * L),
            L * relativeDecay((geometry.ks + geometry.ko) * L)};
}

double depthIntegralJ1(double k, double m, double leafAreaIndex, double expMinusKL, double expMinusML) {
    double nearer = k < m ? expMinusKL : expMinusML;
    return nearer * leafAreaIndex * relativeDecay(std::abs(k - m) * leafAreaIndex);
}

namespace {

// The leaf's optics weighed by the geometry: sigb the diffuse flux's
// backscatter, s* the sun's, v* the view's, b backward and f forward.
struct ScatteringTerms {
    double sigb, sb, sf, vb, vf;
};

// The closed form at absorption a = att - sigb > 0 of the diffuse flux
// (att its attenuation). With rho + tau = 1 - absorptance, a equals the
// leaf's absorptance whatever the leaf angles, since ddb + ddf = 1.
LayerOptics closedForm(const ScatteringTerms& c, double a, const CanopyGeometry& g, const LayerStructure& s) {
    double L = s.leafAreaIndex;
    double att = c.sigb + a;
    double m = std::sqrt(a * (att + c.sigb));
    // (att - m) / sigb with the conjugate taken, so that black leaves
    // (sigb = 0) give 0 and not 0/0.
    double rinf = c.sigb / (att + m);
    // 1 - rinf^2 = (att + m - sigb)(att + m + sigb) / (att + m)^2, with no
    // difference of nearly equal terms as rinf approaches 1.
    double oneLessRinf2 = (a + m) * (att + m + c.sigb) / ((att + m) * (att + m));
    double e1less1 = std::expm1(-m * L);
    double e1 = 1 + e1less1, e2 = e1 * e1;
    // 1 - rinf^2 e2 as a sum of two non-negative terms.
    double denominator = -e1less1 * (1 + e1) + e2 * oneLessRinf2;

    double j1s = depthIntegralJ1(g.ks, m, L, s.tss, e1), j1o = depthIntegralJ1(g.ko, m, L, s.too, e1);
    double j2s = L * relativeDecay((g.ks + m) * L), j2o = L * relativeDecay((g.ko + m) * L);
    double ps = (c.sf + c.sb * rinf) * j1s, qs = (c.sf * rinf + c.sb) * j2s;
    double pv = (c.vf + c.vb * rinf) * j1o, qv = (c.vf * rinf + c.vb) * j2o;
    double re = rinf * e1;

    LayerOptics layer{};
    layer.rdd = rinf * -e1less1 * (1 + e1) / denominator;
    layer.tdd = oneLessRinf2 * e1 / denominator;
    layer.tsd = (ps - re * qs) / denominator;
    layer.rsd = (qs - re * ps) / denominator;
    layer.tdo = (pv - re * qv) / denominator;
    layer.rdo = (qv - re * pv) / denominator;
    double g1 = (s.sunAndViewDepth - j1s * s.too) / (g.ko + m);
    double g2 = (s.sunAndViewDepth - j1o * s.tss) / (g.ks + m);
    double t1 = (c.vf * rinf + c.vb) * g1 * (c.sf + c.sb * rinf);
    double t2 = (c.vf + c.vb * rinf) * g2 * (c.sf * rinf + c.sb);
    double t3 = (layer.rdo * qs + layer.tdo * ps) * rinf;
    layer.rsod = (t1 + t2 - t3) / oneLessRinf2;
    return layer;
}

LayerOptics weighted(double w1, const LayerOptics& x1, double w2, const LayerOptics& x2, double w3,
                     const LayerOptics& x3) {
    auto mix = [&](double LayerOptics::*q) { return w1 * x1.*q + w2 * x2.*q + w3 * x3.*q; };
    return {mix(&LayerOptics::rdd), mix(&LayerOptics::tdd), mix(&LayerOptics::rsd), mix(&LayerOptics::tsd),
            mix(&LayerOptics::rdo), mix(&LayerOptics::tdo), mix(&LayerOptics::rsod)};
}

}  // namespace

LayerOptics layerOptics(const CanopyGeometry& g, const LayerStructure& s, double rho, double tau) {
    ScatteringTerms c{g.ddb * rho + g.ddf * tau, g.sdb * rho + g.sdf * tau, g.sdf * rho + g.sdb * tau,
                      g.dob * rho + g.dof * tau, g.dof * rho + g.dob * tau};
    double a = std::max(0.0, 1 - rho - tau);
    // As the leaves stop absorbing, m -> 0 and rinf -> 1: the closed form
    // divides differences of order m by terms of order m, losing about
    // log10(1/m) digits, and at m = 0 it is 0/0. Every quantity is analytic
    // in a (even in m), so below the absorption at which m reaches mc it is
    // the quadratic through the closed form at a0, 2 a0 and 3 a0, a0 where
    // m = mc: its error is of order (mc L)^6, about 1e-12 at mc L <= 0.01,
    // and the closed form at mc is good to some 1e-13.
    double mc = std::min(1e-3, 0.01 / s.leafAreaIndex);
    double a0 = mc * mc / (c.sigb + std::sqrt(c.sigb * c.sigb + mc * mc));
    if (a >= a0) return closedForm(c, a, g, s);
    double t = a / a0;
    return weighted(0.5 * (t - 2) * (t - 3), closedForm(c, a0, g, s), -(t - 1) * (t - 3),
                    closedForm(c, 2 * a0, g, s), 0.5 * (t - 1) * (t - 2), closedForm(c, 3 * a0, g, s));
}

}  // namespace foliara
