// The engine's own number readers (digit loops, no locale), rounding, and the
// range and colour notations of the particle files. Pure functions of their
// arguments: any thread.
#pragma once

class NTokenReader;

// An optional sign, then decimal digits up to the first character that cannot
// continue the number; 0 when there are none. Saturates at the int range.
int parseInt(const char* text);
// An optional sign, digits, an optional "." and fraction digits, up to the
// first character that cannot continue the number. No exponent.
float parseFloat(const char* text);
// Halves away from zero; NaN gives 0 and values beyond the int range clamp.
int roundToInt(float x);
// The platform's next 32-bit draw as the nearest float times 2^-32: 0 to 1,
// the largest draws giving exactly 1.0. Any thread.
float randomFloat();

// "a [b] [: c [d]]", each value times scale, into out[0..3]: start range
// out0..out1 and end range out2..out3. No token leaves out unchanged.
void readParticleRange(NTokenReader& reader, float scale, float* out);
// "a [b]" colour components 0 to 255 into out[0..1] as 0 to 1.
void readParticleColour(NTokenReader& reader, float* out);
