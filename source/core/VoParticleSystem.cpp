// The ".particles" reader: one record a line, selected by the first
// character of its first token, values in seconds and 0..255 turned into
// ticks and fractions. Records repeat freely; the last one wins.

#include "VoParticleSystem.h"

#include "NFileBuffer.h"
#include "NLineReader.h"
#include "NTextParse.h"
#include "NTokenReader.h"

namespace {
// Seconds to ticks, saturating (roundToInt clamps at the int range).
int32_t ticks(float seconds)
{
    // A second has 100 ticks, so 0.25 becomes 25.
    return roundToInt(seconds * 100.0f);
}

// Emission rate per second to the interval in ticks; a rate of 0 or less
// bursts every tick.
int32_t interval(float rate)
{
    // A rate of 20 gives 5. The test guards the division, and a rate of 300 rounds to 0 too.
    return rate > 0 ? roundToInt(100.0f / rate) : 0;
}

using Reader = NTokenReader;
using Values = VoParticleValues;

// Each call consumes one token, so the calls must follow the order of the values on the line.
float nextFloat(Reader& r, float missing)
{
    return r.next() ? parseFloat(r.token) : missing;
}

// Only 1 sets the flag; another number clears it, and a missing value leaves it as it was.
void readFlag(Reader& r, uint8_t& flag)
{
    if (r.next())
        flag = parseInt(r.token) == 1;
}

void recordA(Reader& r, Values& v) { readParticleColour(r, v.alpha); }
void recordB(Reader& r, Values& v) { readParticleColour(r, v.blue); }
void recordG(Reader& r, Values& v) { readParticleColour(r, v.green); }
void recordR(Reader& r, Values& v) { readParticleColour(r, v.red); }
void recordD(Reader& r, Values& v) { readParticleRange(r, 1.0f, v.direction); }
void recordN(Reader& r, Values& v) { readParticleRange(r, 1.0f, v.rotation); }
void recordS(Reader& r, Values& v) { readParticleRange(r, 1.0f, v.areaX); }
void recordT(Reader& r, Values& v) { readParticleRange(r, 1.0f, v.areaY); }
void recordV(Reader& r, Values& v) { readParticleRange(r, 0.01f, v.speed); }
void recordX(Reader& r, Values& v) { readParticleRange(r, 1.0f, v.width); }
void recordY(Reader& r, Values& v) { readParticleRange(r, 1.0f, v.height); }
void recordK(Reader& r, Values& v) { readFlag(r, v.keepFirstScale); }
void recordM(Reader& r, Values& v) { readFlag(r, v.scaleWithOwner); }
void recordU(Reader& r, Values& v) { readFlag(r, v.directionFromOwner); }
void recordH(Reader& r, Values& v) { v.areaShape = r.next() ? parseInt(r.token) : 0; }
void recordZ(Reader& r, Values& v) { v.budget = r.next() ? parseInt(r.token) : 0; }

void recordC(Reader& r, Values& v)
{
    v.burstMin = nextFloat(r, 0);
    v.burstMax = nextFloat(r, v.burstMin);
}

void recordE(Reader& r, Values& v)
{
    const float r1 = nextFloat(r, 0);
    const float r2 = nextFloat(r, r1);
    // The fields follow the order of the rates, not of the intervals: E 10 20 stores 10 and 5, E
    // 20 stores 5 twice.
    v.emissionIntervalMin = interval(r1);
    v.emissionIntervalMax = interval(r2);
}

void recordF(Reader& r, Values& v)
{
    // A bare F gives 0.2 twice; without an F record the current value, 0.25 by default, stays.
    v.fadeIn = nextFloat(r, 0.2f);
    v.fadeOut = nextFloat(r, 0.2f);
}

void recordL(Reader& r, Values& v)
{
    const float a = nextFloat(r, 0);
    const float b = nextFloat(r, a);
    v.lifetimeMin = ticks(a);
    v.lifetimeMax = ticks(b);
}

void recordO(Reader& r, Values& v)
{
    // The single capital keeps the index within 0..25: O B 1 sets options[1]. Without a number the
    // option stays.
    if (!r.next() || r.token[0] < 'A' || r.token[0] > 'Z' || r.token[1] != 0)
        return;
    const int letter = r.token[0] - 'A';
    if (r.next())
        v.options[letter] = parseInt(r.token);
}

void recordQ(Reader& r, Values& v)
{
    const float a = nextFloat(r, 0);
    const float b = nextFloat(r, a);
    // Negative delays become 0. Q 0.5 alone stores delays of 50 and 50, duration 100 and restart
    // 0.
    v.startDelayMin = a > 0 ? ticks(a) : 0;
    v.startDelayMax = b > 0 ? ticks(b) : 0;
    v.duration = ticks(nextFloat(r, 1));
    v.loopRestart = ticks(nextFloat(r, 0));
}

void recordW(Reader& r, Values& v)
{
    // The fallback is the unscaled ax, so the factor applies once: W 5 stores 0.0005 on both axes.
    const float ax = nextFloat(r, 0);
    v.accelerationX = ax * 0.0001f;
    v.accelerationY = nextFloat(r, ax) * 0.0001f;
}

using Record = void (*)(Reader&, Values&);

// One row a letter, A to Z; null rows are letters with no record.
const Record kRecords[26] = {
    recordA, recordB, recordC, recordD, recordE, recordF, recordG, recordH, nullptr,
    nullptr, recordK, recordL, recordM, recordN, recordO, nullptr, recordQ, recordR,
    recordS, recordT, recordU, recordV, recordW, recordX, recordY, recordZ,
};
}  // namespace

void VoParticleSystem::load(VoResourceManager* manager)
{
    NFileBuffer file;
    if (!path || !file.read(path))
        return;
    applyText(file.data);
}

void VoParticleSystem::applyText(const char* text)
{
    if (!text)
        return;
    NLineReader lines;
    lines.setText(text);
    while (lines.readLine())
        applyLine(lines.line);
}

void VoParticleSystem::applyLine(const char* line)
{
    NTokenReader reader;
    reader.separator = ' ';
    reader.setSource(line);
    if (!reader.next())
        return;
    const char letter = reader.token[0];
    // This check keeps the table index within 0..25; a line that starts with anything else is
    // skipped.
    if (letter < 'A' || letter > 'Z')
        return;
    // The reader stands just past the first token, so the record reads its own values from here.
    // I, J and P have null rows and do nothing.
    if (Record record = kRecords[letter - 'A'])
        record(reader, *this);
}
