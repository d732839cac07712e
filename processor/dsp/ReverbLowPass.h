#pragma once

/** Chamberlin state-variable low-pass run four times per input sample, for the plate reverb's
    input bandwidth and tank damping.

    With its fixed damping of 2 the recursion is stable only while F = 2 sin (pi fc / (4 fs))
    stays below 2 (sqrt 2 - 1), i.e. fc < 0.5438 fs. Cutoffs are held just under that bound,
    which lies above every cutoff the reverb asks for at 44.1 kHz and up, so the limit only
    takes effect at low rates where the filter would otherwise run away.
*/
class ReverbLowPass
{
public:
    static constexpr int oversampling = 4;

    /** Host rate; the filter itself runs at oversampling times this. */
    void setSampleRate (float hostRate) noexcept;

    /** Cutoff in Hz; the coefficient uses it held below the stability limit. */
    void setCutoff (float hz) noexcept;

    /** Clears the integrator states. */
    void reset() noexcept;

    float process (float x) noexcept
    {
        // The tiny offset keeps the decaying states out of the denormal range.
        constexpr float antiDenormal = 1.0e-25f;

        for (int i = 0; i < oversampling - 1; ++i)
        {
            low = low + f * band + antiDenormal;
            band = band + f * (x - low - damping * band);
        }

        low = low + f * band + antiDenormal;
        high = x - low - damping * band;
        notch = low + high;
        band = band + f * high;
        return low;
    }

    /** The recursion's state, for running several of these filters side by side with the same
        arithmetic (the plate reverb runs its four in one set of vector lanes). */
    struct State
    {
        float low, band, high, notch;
    };

    State getState() const noexcept            { return { low, band, high, notch }; }
    void setState (const State& s) noexcept    { low = s.low; band = s.band; high = s.high; notch = s.notch; }
    float getDamping() const noexcept          { return damping; }

    float getCutoff() const noexcept           { return cutoff; }
    float getCutoffLimit() const noexcept      { return cutoffLimit; }
    float getCoefficient() const noexcept      { return f; }

    /** Highest cutoff this filter accepts at a host rate. */
    static float stableCutoffLimit (float hostRate) noexcept;

private:
    void updateCoefficient() noexcept;

    float rate = 44100.0f * oversampling;
    float cutoff = 1000.0f;
    float damping = 2.0f;
    float f = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    float band = 0.0f;
    float notch = 0.0f;
    float cutoffLimit = stableCutoffLimit (44100.0f);

    // False until the coefficient is first worked out: until then it is 0 whatever the cutoff.
    bool coefficientDerived = false;
};
