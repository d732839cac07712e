#pragma once

// Small replacements for exp/sin/cos/tanh built only from +, -, *, / and the
// exact floor/ldexp. The C library versions may differ in the last bit
// between platforms and library releases; these give the same bits wherever
// doubles are IEEE-754 and multiply-adds are not fused (see CMakeLists.txt),
// so the generated samples do not depend on the build machine.
// Accuracy is around 1e-15 relative, far beyond what 24-bit output needs.

#include <cmath>
#include <cstdint>

namespace qx41::samplegen::pmath
{
inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 2.0 * pi;

inline double exp (double x)
{
    if (x < -700.0)
        return 0.0;
    if (x > 700.0)
        x = 700.0;

    // x = k * ln2 + r with |r| <= ln2 / 2; ln2 is split so k * ln2Hi is exact.
    constexpr double invLn2 = 1.44269504088896340736;
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;

    const double k = std::floor (x * invLn2 + 0.5);
    const double r = (x - k * ln2Hi) - k * ln2Lo;

    // Taylor series in Horner form: 1 + r (1 + r/2 (1 + r/3 (...)))
    double sum = 1.0;
    for (int n = 16; n >= 1; --n)
        sum = 1.0 + r * sum / static_cast<double> (n);

    return std::ldexp (sum, static_cast<int> (k));
}

namespace detail
{
    // Both series are used only for |r| <= pi/4.
    inline double sinSeries (double r)
    {
        const double r2 = r * r;
        double sum = 1.0;
        for (int n = 9; n >= 1; --n)
            sum = 1.0 - r2 * sum / static_cast<double> ((2 * n) * (2 * n + 1));
        return r * sum;
    }

    inline double cosSeries (double r)
    {
        const double r2 = r * r;
        double sum = 1.0;
        for (int n = 9; n >= 1; --n)
            sum = 1.0 - r2 * sum / static_cast<double> ((2 * n - 1) * (2 * n));
        return sum;
    }

    // sin (x + quarterTurns * pi/2)
    inline double sinShifted (double x, int quarterTurns)
    {
        constexpr double twoOverPi = 6.36619772367581382433e-01;
        constexpr double halfPiHi = 1.57079632673412561417e+00;
        constexpr double halfPiLo = 6.07710050650619224932e-11;

        const double q = std::floor (x * twoOverPi + 0.5);
        const double r = (x - q * halfPiHi) - q * halfPiLo;

        const auto quadrant = static_cast<int> ((static_cast<std::int64_t> (q) + quarterTurns) & 3);
        switch (quadrant)
        {
            case 0:  return sinSeries (r);
            case 1:  return cosSeries (r);
            case 2:  return -sinSeries (r);
            default: return -cosSeries (r);
        }
    }
} // namespace detail

inline double sin (double x) { return detail::sinShifted (x, 0); }
inline double cos (double x) { return detail::sinShifted (x, 1); }

inline double tanh (double x)
{
    const double magnitude = x < 0.0 ? -x : x;
    const double e = exp (-2.0 * magnitude);
    const double t = (1.0 - e) / (1.0 + e);
    return x < 0.0 ? -t : t;
}

inline double gainFromDecibels (double decibels)
{
    constexpr double ln10Over20 = 0.11512925464970228420;
    return exp (decibels * ln10Over20);
}
} // namespace qx41::samplegen::pmath
