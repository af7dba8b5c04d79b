#pragma once
// From one unit layer (rho, tau) to a leaf of L unit layers: N - 1 unit
// layers stacked above a last layer of thickness 1 + f, where N is the whole
// part of L and f its fraction.
//
// Notation: rhoF/tauF the last layer, Rs/Ts the stack of unit layers, R/T the
// whole leaf.

#include <cmath>

namespace foliara {

struct ReflectanceTransmittance {
    double reflectance;
    double transmittance;
};

// The last layer, of thickness 1 + f (0 <= f < 1); at f = 0 it is the unit layer.
inline ReflectanceTransmittance partialLayer(double rho, double tau, double f) {
    double s = rho * rho;
    double g = 1 - f;
    double u = tau + 1;
    // A small correction factor, exactly 1 at f = 0 and at f = 0.5.
    double h = 21 * f * (f - 0.5) * (f - 1) * 0.001 + 1;
    double tauF = (std::pow(u * u - s, g) * std::pow(tau, f + 1)) / ((std::pow(u, 2 * g) - s) * h);
    double w = (s + 1) - tau * tau;
    // The smaller root of rhoF^2 - (w/rho) rhoF + (1 - tauF^2) = 0.
    double rhoF = (w - std::sqrt(w * w - (1 - tauF * tauF) * s * 4)) / (2 * rho);
    return {rhoF, tauF};
}

// N - 1 unit layers; nothing is stacked when N is below 2.
inline ReflectanceTransmittance unitLayerStack(double rho, double tau, double N) {
    double Rs = 0;
    double Ts = 1;
    // The count is a double so that any thickness, however large, is well
    // defined; once the stack reaches a fixed point the remaining layers
    // change nothing, so stopping there gives the same doubles.
    for (double k = 1; k < N; ++k) {
        double d = 1 - Rs * rho;
        double nextTs = Ts * tau / d;
        double nextRs = Rs + Ts * Ts * rho / d;
        if (nextTs == Ts && nextRs == Rs) break;
        Ts = nextTs;
        Rs = nextRs;
    }
    return {Rs, Ts};
}

inline ReflectanceTransmittance combineLeafThickness(double L, double rho, double tau) {
    double N = std::trunc(L);
    double f = L - N;
    ReflectanceTransmittance last = partialLayer(rho, tau, f);
    // A non-finite thickness gives a NaN last layer and so a NaN leaf;
    // stacking it would only cost time.
    ReflectanceTransmittance stack =
        std::isfinite(f) ? unitLayerStack(rho, tau, N) : ReflectanceTransmittance{0, 1};
    double d = 1 - last.reflectance * stack.reflectance;
    double T = (last.transmittance * stack.transmittance) / d;
    double R = stack.reflectance +
               last.reflectance * (stack.transmittance * stack.transmittance) / d;
    return {R, T};
}

}  // namespace foliara
