#pragma once
// From one unit layer (rho, tau) to a leaf of L unit layers: N - 1 unit
// layers stacked above a last layer of thickness 1 + f, where N is the whole
// part of L and f its fraction.
//
// Notation: rhoF/tauF the last layer, Rs/Ts the stack of unit layers, R/T the
// whole leaf.

#include <cmath>

#include "model/vector_pow.h"

namespace foliara {

struct ReflectanceTransmittance {
    double reflectance;
    double transmittance;
};

// The last layer, of thickness 1 + f (0 <= f < 1); at f = 0 it is the unit
// layer. Its three real powers are apart so that the batch engine can take
// them in passes of their own: base^exponent for each pair below, always
// through powLanes so that both paths give the same doubles.
struct PartialLayerPowers {
    double first, second, third;
};

// (u^2 - s)^g, tau^(f + 1) and u^(2 g), with s = rho^2, g = 1 - f, u = tau + 1.
inline PartialLayerPowers partialLayerBases(double rho, double tau) {
    double s = rho * rho;
    double u = tau + 1;
    return {u * u - s, tau, u};
}

inline PartialLayerPowers partialLayerExponents(double f) {
    double g = 1 - f;
    return {g, f + 1, 2 * g};
}

// A small correction factor, exactly 1 at f = 0 and at f = 0.5.
inline double partialLayerCorrection(double f) { return 21 * f * (f - 0.5) * (f - 1) * 0.001 + 1; }

inline PartialLayerPowers partialLayerPowers(double rho, double tau, double f) {
    PartialLayerPowers base = partialLayerBases(rho, tau);
    PartialLayerPowers exponent = partialLayerExponents(f);
    // One vector of the three powers; the spare lane repeats the third.
    double bases[kPowLanes] = {base.first, base.second, base.third, base.third};
    double exponents[kPowLanes] = {exponent.first, exponent.second, exponent.third,
                                   exponent.third};
    double powers[kPowLanes];
    powLanes(bases, exponents, powers, kPowLanes);
    return {powers[0], powers[1], powers[2]};
}

// h is partialLayerCorrection(f), the powers those of partialLayerPowers.
inline ReflectanceTransmittance partialLayer(double rho, double tau, double h,
                                             const PartialLayerPowers& powers) {
    double s = rho * rho;
    double tauF = (powers.first * powers.second) / ((powers.third - s) * h);
    double w = (s + 1) - tau * tau;
    // The smaller root of rhoF^2 - (w/rho) rhoF + (1 - tauF^2) = 0.
    double rhoF = (w - std::sqrt(w * w - (1 - tauF * tauF) * s * 4)) / (2 * rho);
    return {rhoF, tauF};
}

inline ReflectanceTransmittance partialLayer(double rho, double tau, double f) {
    return partialLayer(rho, tau, partialLayerCorrection(f), partialLayerPowers(rho, tau, f));
}

// Equal, or both NaN: once a stack is NaN every further layer leaves it NaN.
// Bitwise, not short-circuit, operators: a branch in the batch engine's
// stack loop would keep it from vectorising; the value is the same.
inline bool sameValue(double a, double b) { return (a == b) | ((a != a) & (b != b)); }

// One more unit layer beneath a stack: both new values from the old ones.
inline ReflectanceTransmittance addUnitLayer(const ReflectanceTransmittance& stack, double rho,
                                             double tau) {
    double d = 1 - stack.reflectance * rho;
    double Ts = stack.transmittance * tau / d;
    double Rs = stack.reflectance + stack.transmittance * stack.transmittance * rho / d;
    return {Rs, Ts};
}

// True when one more layer changes nothing, so that no further layer will.
inline bool isStackFixedPoint(const ReflectanceTransmittance& stack,
                              const ReflectanceTransmittance& next) {
    return sameValue(next.transmittance, stack.transmittance) &
           sameValue(next.reflectance, stack.reflectance);
}

inline constexpr ReflectanceTransmittance kEmptyStack{0, 1};

// N - 1 unit layers; nothing is stacked when N is below 2.
inline ReflectanceTransmittance unitLayerStack(double rho, double tau, double N) {
    ReflectanceTransmittance stack = kEmptyStack;
    // The count is a double so that any thickness, however large, is well
    // defined; once the stack reaches a fixed point (or NaN) the remaining
    // layers change nothing, so stopping there gives the same doubles.
    for (double k = 1; k < N; ++k) {
        ReflectanceTransmittance next = addUnitLayer(stack, rho, tau);
        if (isStackFixedPoint(stack, next)) break;
        stack = next;
    }
    return stack;
}

// The last layer beneath the stack of unit layers.
inline ReflectanceTransmittance placeLastLayer(const ReflectanceTransmittance& stack,
                                               const ReflectanceTransmittance& last) {
    double d = 1 - last.reflectance * stack.reflectance;
    double T = (last.transmittance * stack.transmittance) / d;
    double R = stack.reflectance +
               last.reflectance * (stack.transmittance * stack.transmittance) / d;
    return {R, T};
}

// N, the whole part of the thickness, and f, its fraction.
struct ThicknessSplit {
    double N;
    double f;
};

inline ThicknessSplit splitThickness(double L) {
    double N = std::trunc(L);
    return {N, L - N};
}

// A non-finite thickness gives a NaN last layer and so a NaN leaf; stacking
// it would only cost time.
inline bool stacksUnitLayers(const ThicknessSplit& split) { return std::isfinite(split.f); }

inline ReflectanceTransmittance combineLeafThickness(double L, double rho, double tau) {
    ThicknessSplit split = splitThickness(L);
    ReflectanceTransmittance last = partialLayer(rho, tau, split.f);
    ReflectanceTransmittance stack =
        stacksUnitLayers(split) ? unitLayerStack(rho, tau, split.N) : kEmptyStack;
    return placeLastLayer(stack, last);
}

}  // namespace foliara
