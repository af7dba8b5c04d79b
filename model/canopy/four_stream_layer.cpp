#include "model/canopy/four_stream_layer.h"

#include <algorithm>
#include <cmath>

#include "model/canopy/relative_decay.h"
#include "model/vector_clones.h"

// glibc declares its vector expm1 (_ZGVbN2v_expm1, _ZGVdN4v_expm1) only under
// -ffast-math, which the model never uses; this says it exists, so that the
// samples' loop runs on whole vectors.
extern "C" {
#pragma omp declare simd notinbranch
double expm1(double) noexcept;
}

namespace foliara {

LayerStructure layerStructure(const CanopyGeometry& geometry, double leafAreaIndex) {
    double L = leafAreaIndex;
    return {L, std::exp(-geometry.ks * L), std::exp(-geometry.ko * L),
            L * relativeDecay((geometry.ks + geometry.ko) * L)};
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
// Inlined into the samples' vector loop, whose lanes it computes.
[[gnu::always_inline]] inline LayerOptics closedForm(ScatteringTerms c, double a, const CanopyGeometry& g, const LayerStructure& s) {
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
    // J2(k, m) = (1 - exp(-(k + m) L)) / (k + m) from the same exponentials:
    // where (k + m) L is small the difference loses digits, but only of a
    // term that is itself small, some 1e-16 / (k + m) in absolute terms.
    double j2s = (1 - s.tss * e1) / (g.ks + m), j2o = (1 - s.too * e1) / (g.ko + m);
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

[[gnu::always_inline]] inline ScatteringTerms scatteringTerms(const CanopyGeometry& g, double rho, double tau) {
    return {g.ddb * rho + g.ddf * tau, g.sdb * rho + g.sdf * tau, g.sdf * rho + g.sdb * tau,
            g.dob * rho + g.dof * tau, g.dof * rho + g.dob * tau};
}

[[gnu::always_inline]] inline double absorptionOf(double rho, double tau) { return std::max(0.0, 1 - rho - tau); }

// The absorption below which the closed form hands over to its limit (see layerOptics).
[[gnu::always_inline]] inline double closedFormThreshold(ScatteringTerms c, double leafAreaIndex) {
    double mc = std::min(1e-3, 0.01 / leafAreaIndex);
    return mc * mc / (c.sigb + std::sqrt(c.sigb * c.sigb + mc * mc));
}

}  // namespace

LayerOptics layerOptics(const CanopyGeometry& g, const LayerStructure& s, double rho, double tau) {
    ScatteringTerms c = scatteringTerms(g, rho, tau);
    double a = absorptionOf(rho, tau);
    // As the leaves stop absorbing, m -> 0 and rinf -> 1: the closed form
    // divides differences of order m by terms of order m, losing about
    // log10(1/m) digits, and at m = 0 it is 0/0. Every quantity is analytic
    // in a (even in m), so below the absorption at which m reaches mc it is
    // the quadratic through the closed form at a0, 2 a0 and 3 a0, a0 where
    // m = mc: its error is of order (mc L)^6, about 1e-12 at mc L <= 0.01,
    // and the closed form at mc is good to some 1e-11 in rsod (its
    // difference of three terms over 1 - rinf^2) and 1e-13 in the others.
    double a0 = closedFormThreshold(c, s.leafAreaIndex);
    if (a >= a0) return closedForm(c, a, g, s);
    double t = a / a0;
    return weighted(0.5 * (t - 2) * (t - 3), closedForm(c, a0, g, s), -(t - 1) * (t - 3),
                    closedForm(c, 2 * a0, g, s), 0.5 * (t - 1) * (t - 2), closedForm(c, 3 * a0, g, s));
}

namespace {

constexpr int kLanes = 4;
constexpr int kWholeLanes = kSampleCount / kLanes * kLanes;

[[gnu::always_inline]] inline void store(LayerSpectra& out, int i, LayerOptics l) {
    out.rdd[i] = l.rdd, out.tdd[i] = l.tdd, out.rsd[i] = l.rsd, out.tsd[i] = l.tsd;
    out.rdo[i] = l.rdo, out.tdo[i] = l.tdo, out.rsod[i] = l.rsod;
}

// The closed form on whole vectors of samples; an absorption below the
// threshold is raised to it here, to keep the lanes finite, and its sample
// done again afterwards.
FOLIARA_VECTOR_CLONES
void closedFormLanes(const CanopyGeometry& g, const LayerStructure& s, const double* rho, const double* tau,
                     LayerSpectra& out) {
    for (int start = 0; start < kWholeLanes; start += kLanes) {
#pragma omp simd
        for (int j = start; j < start + kLanes; ++j) {
            double a = std::max(absorptionOf(rho[j], tau[j]),
                                closedFormThreshold(scatteringTerms(g, rho[j], tau[j]), s.leafAreaIndex));
            store(out, j, closedForm(scatteringTerms(g, rho[j], tau[j]), a, g, s));
        }
    }
}

}  // namespace

void layerSpectra(const CanopyGeometry& g, const LayerStructure& s, const SampleArray& rho, const SampleArray& tau,
                  LayerSpectra& out) {
    closedFormLanes(g, s, rho.data(), tau.data(), out);
    // The threshold is below mc <= 1e-3: a leaf that absorbs more needs no
    // second look, and the square root of the threshold is spared.
    for (int i = 0; i < kSampleCount; ++i) {
        double a = absorptionOf(rho[i], tau[i]);
        bool nearlyConservative =
            a < 1e-3 && a < closedFormThreshold(scatteringTerms(g, rho[i], tau[i]), s.leafAreaIndex);
        if (i >= kWholeLanes || nearlyConservative) store(out, i, layerOptics(g, s, rho[i], tau[i]));
    }
}

}  // namespace foliara
