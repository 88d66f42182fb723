/*
 * Holds one table of per-vehicle tuning records, finds rows by id or by name, turns raw values
 * into the units used at run time, and works out drive force from them. A record is filled raw,
 * then goes once through ConvertCarHandling, which settles the speeds and acceleration and calls
 * CTransmission::Setup to build the gear table. UpdateGear and DriveForce read that table, so they
 * need Setup to have run first. The records live in a single object behind Store(), while the
 * names sit in a separate static array that a reset of the records leaves alone.
 */
#include "Code/vehicles/HandlingData.h"

#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "OS/OsLog.h"

namespace {

// The rows in handling-id order: cars 0-161, two-wheelers 162-174, boats 175-185, the amphibious plane 186 and
// the flying kinds 187-209. No name is a prefix of another, so the prefix lookup finds every row.
const char kDefaultNames[HANDLING_COUNT][HANDLING_NAME_SIZE] = {
    "CAR000", "CAR001", "CAR002", "CAR003", "CAR004", "CAR005", "CAR006", "CAR007",
    "CAR008", "CAR009", "CAR010", "CAR011", "CAR012", "CAR013", "CAR014", "CAR015",
    "CAR016", "CAR017", "CAR018", "CAR019", "CAR020", "CAR021", "CAR022", "CAR023",
    "CAR024", "CAR025", "CAR026", "CAR027", "CAR028", "CAR029", "CAR030", "CAR031",
    "CAR032", "CAR033", "CAR034", "CAR035", "CAR036", "CAR037", "CAR038", "CAR039",
    "CAR040", "CAR041", "CAR042", "CAR043", "CAR044", "CAR045", "CAR046", "CAR047",
    "CAR048", "CAR049", "CAR050", "CAR051", "CAR052", "CAR053", "CAR054", "CAR055",
    "CAR056", "CAR057", "CAR058", "CAR059", "CAR060", "CAR061", "CAR062", "CAR063",
    "CAR064", "CAR065", "CAR066", "CAR067", "CAR068", "CAR069", "CAR070", "CAR071",
    "CAR072", "CAR073", "CAR074", "CAR075", "CAR076", "CAR077", "CAR078", "CAR079",
    "CAR080", "CAR081", "CAR082", "CAR083", "CAR084", "CAR085", "CAR086", "CAR087",
    "CAR088", "CAR089", "CAR090", "CAR091", "CAR092", "CAR093", "CAR094", "CAR095",
    "CAR096", "CAR097", "CAR098", "CAR099", "CAR100", "CAR101", "CAR102", "CAR103",
    "CAR104", "CAR105", "CAR106", "CAR107", "CAR108", "CAR109", "CAR110", "CAR111",
    "CAR112", "CAR113", "CAR114", "CAR115", "CAR116", "CAR117", "CAR118", "CAR119",
    "CAR120", "CAR121", "CAR122", "CAR123", "CAR124", "CAR125", "CAR126", "CAR127",
    "CAR128", "CAR129", "CAR130", "CAR131", "CAR132", "CAR133", "CAR134", "CAR135",
    "CAR136", "CAR137", "CAR138", "CAR139", "CAR140", "CAR141", "CAR142", "CAR143",
    "CAR144", "CAR145", "CAR146", "CAR147", "CAR148", "CAR149", "CAR150", "CAR151",
    "CAR152", "CAR153", "CAR154", "CAR155", "CAR156", "CAR157", "CAR158", "CAR159",
    "CAR160", "CAR161", "BIKE00", "BIKE01", "BIKE02", "BIKE03", "BIKE04", "BIKE05",
    "BIKE06", "BIKE07", "BIKE08", "BIKE09", "BIKE10", "BIKE11", "BIKE12", "BOAT00",
    "BOAT01", "BOAT02", "BOAT03", "BOAT04", "BOAT05", "BOAT06", "BOAT07", "BOAT08",
    "BOAT09", "BOAT10", "AMPHIB", "AIR00", "AIR01", "AIR02", "AIR03", "AIR04",
    "AIR05", "AIR06", "AIR07", "AIR08", "AIR09", "AIR10", "AIR11", "AIR12",
    "AIR13", "AIR14", "AIR15", "AIR16", "AIR17", "AIR18", "AIR19", "AIR20",
    "AIR21", "AIR22",
};

constexpr int32_t kOwnSpeedRuleId = 38;
constexpr uint32_t kFlagKeepTopSpeed = 1u << 24;

// The share of the engine's push that air drag takes at speed d.
double Drag(float d, float e)
{
    // The size of e picks the formula. From 0.01 up it is a coefficient on the squared speed: e =
    // 4 at d = 1 gives 0.002. Below 0.01 the result is a share of d itself: e = 0.005 at d = 1
    // gives about 0.005.
    if (e >= 0.01f)
        return static_cast<double>(d * d * (e * 0.5f / 1000.0f));
    return static_cast<double>((1.0f - 1.0f / (e * d * d + 1.0f)) * d);
}

} // namespace

char CHandlingData::ms_names[HANDLING_COUNT][HANDLING_NAME_SIZE] = {};

namespace {
// The table starts with the built-in names.
const bool s_namesReady = (CHandlingData::RestoreNames(), true);
} // namespace

CHandlingData& CHandlingData::Store()
{
    static CHandlingData store = {};
    return store;
}

void CHandlingData::SetName(int32_t id, const char* name)
{
    // An id outside the table is ignored. The row is cleared before the copy so that no tail of a
    // longer old name survives, and the copy stops one byte short of the row size, which keeps a
    // terminator. An empty name leaves a cleared row, which both lookups skip.
    if (id < 0 || id >= HANDLING_COUNT)
        return;
    std::memset(ms_names[id], 0, HANDLING_NAME_SIZE);
    const size_t length = strnlen(name, HANDLING_NAME_SIZE - 1);
    std::memcpy(ms_names[id], name, length);
}

void CHandlingData::RestoreNames() { std::memcpy(ms_names, kDefaultNames, sizeof(ms_names)); }

// Clears the records only; ms_names is static and lies outside the object, so renamed rows keep
// their names.
void ResetHandlingData() { std::memset(static_cast<void*>(&CHandlingData::Store()), 0, sizeof(CHandlingData)); }

// Cars are indexed by the full handling id, so bikes, boats and flying kinds have a row here too.
// An id out of range, including the HANDLING_COUNT that a failed lookup returns, yields row 0 and
// not null, so a write through the result would change that row.
CCarHandling* CHandlingData::CarHandlingFor(int32_t id) { return &cars[id >= 0 && id < HANDLING_COUNT ? id : 0]; }

CBikeHandling* CHandlingData::BikeHandlingFor(int32_t id)
{
    const int32_t i = id - HANDLING_FIRST_BIKE;
    return &bikes[i >= 0 && i < HANDLING_BIKE_COUNT ? i : 0];
}

CFlyingHandling* CHandlingData::FlyingHandlingFor(int32_t id)
{
    const int32_t i = id - HANDLING_FIRST_FLYING;
    return &flying[i >= 0 && i < HANDLING_FLYING_COUNT ? i : 0];
}

CBoatHandling* CHandlingData::BoatHandlingFor(int32_t id)
{
    const int32_t i = id - HANDLING_FIRST_BOAT;
    return &boats[i >= 0 && i < HANDLING_BOAT_COUNT ? i : 0];
}

// Here the row must be a prefix of the token, not the reverse: "CAR005" matches the token "CAR005
// 1500". The first matching row wins. The table is walked in bytes, so a width other than
// HANDLING_NAME_SIZE works, and a width of zero or less falls back to that size. No match returns
// count.
int32_t FindHandlingIdByPrefix(const char* token, const char (*table)[HANDLING_NAME_SIZE], int32_t width,
                               int32_t count)
{
    const char* row = reinterpret_cast<const char*>(table);
    const size_t w = static_cast<size_t>(width > 0 ? width : int32_t{HANDLING_NAME_SIZE});
    for (int32_t i = 0; i < count; ++i, row += w) {
        const size_t length = strnlen(row, w);
        // A cleared row names nothing (it would otherwise be a prefix of every token).
        if (length > 0 && std::strncmp(token, row, length) == 0)
            return i;
    }
    return count;
}

// Unlike the prefix search this needs the whole name to match, with case: the terminator is
// compared too, so "CAR005X" does not find "CAR005".
int32_t FindHandlingId(const char* name)
{
    for (int32_t i = 0; i < HANDLING_COUNT; ++i) {
        const char* row = CHandlingData::ms_names[i];
        if (row[0] != '\0' && std::strncmp(name, row, HANDLING_NAME_SIZE) == 0)
            return i;
    }
    return HANDLING_COUNT;
}

// Works in place on raw values, so a second run on the same record would scale them again. Both
// mass and value7 are divisors and must not be zero.
void ConvertCarHandling(CCarHandling* r)
{
    CTransmission& t = r->transmission;
    const float a = t.engineAcceleration * 0.0004f;
    // The factor is 1/180, so a raw top speed of 180 becomes about 1.0.
    const float b = t.topSpeed * 0.00555556f;
    t.topSpeed = b;
    r->value17 *= 0.0004f;
    r->inverseMass = 1.0f / r->mass;
    r->buoyancy = r->mass * 0.008f * 100.0f / static_cast<float>(r->value7);
    r->value29 = r->value29 * 2000.0f / r->mass;

    float d = b;
    if (b > 0.0f) {
        const double f = static_cast<double>(a) * 0.16666666666666663;
        const float e = r->value3;
        // A step lost in the float's rounding (a top speed far past any car's, or an infinite one) would never
        // end the search: it stops there and keeps the speed reached.
        float previous;
        // Steps down from the top speed by 0.01 until drag no longer exceeds a sixth of the scaled
        // acceleration. With b = 1.0, raw acceleration 20 and e = 4, the limit is 0.00133; drag is
        // 0.00134 at 0.82 and 0.00131 at 0.81, so d ends at 0.81. At least one step is always
        // taken.
        do {
            previous = d;
            d = static_cast<float>(static_cast<double>(d) - 0.01);
        } while (d < previous && Drag(d, e) > f && d > 0.0f);
        if (!(d < previous))
            OsLogFormat("car handling %d: top speed %g is too large to search a cruise speed below it\n", r->id,
                        static_cast<double>(b));
    }

    // Two cases keep the converted top speed: this id, which reverses as fast as it drives
    // forward, and rows with the flag, whose cruise speed is derived from it. Otherwise the
    // searched speed decides: d = 0.81 gives a top speed of 0.972 and a reverse speed of -0.243.
    // As reverse speeds are negative, fmin with -0.2 sets the slowest reverse limit allowed.
    if (r->id == kOwnSpeedRuleId) {
        t.cruiseSpeed = b;
        t.reverseTopSpeed = -b;
    } else if (r->handlingFlags & kFlagKeepTopSpeed) {
        t.cruiseSpeed = b / 1.2f;
        t.reverseTopSpeed = std::fmin(b / 1.2f * -0.25f, -0.2f);
    } else {
        t.topSpeed = d * 1.2f;
        t.cruiseSpeed = d;
        const bool twoWheeler = r->id >= HANDLING_FIRST_BIKE && r->id < HANDLING_FIRST_BIKE + HANDLING_BIKE_COUNT;
        t.reverseTopSpeed = twoWheeler ? -0.05f : std::fmin(d * -0.3f, -0.2f);
    }
    // The drive type is compared with the character '4', not the number. Setup must come last
    // because it reads the top and reverse speeds chosen above.
    t.engineAcceleration = t.driveType == '4' ? a * 0.25f : a * 0.5f;
    t.Setup();
}

void ConvertBikeHandling(CBikeHandling* r)
{
    constexpr float kDegrees = 3.1415927f / 180.0f;
    // The numbers are one-based positions. These three angles in degrees become sines, so 30 turns
    // into 0.5, while the sixth value becomes radians. Like the car conversion, this must run only
    // once per record.
    for (int32_t k : {5, 11, 12})
        r->values[k - 1] = std::sin(r->values[k - 1] * kDegrees);
    r->values[6 - 1] *= kDegrees;
}

// ---------------------------------------------------------------------------------------------------------------
// Gearbox

void CTransmission::Setup()
{
    std::memset(gears, 0, sizeof(gears));
    // A file may give more gears than the table holds: the rest are ignored.
    const int32_t n = gearCount < 5 ? gearCount : 5;
    if (n > 0) {
        const float step = 1.0f / static_cast<float>(n);
        const float c = topSpeed * (step * 0.5f);
        // Index 0 is reverse and 1 to n are the forward gears. With topSpeed 1.0 and five gears, c
        // is 0.1 and the limits are 0.28, 0.46, 0.64, 0.82 and 1.0.
        for (int32_t i = 1; i <= n; ++i)
            gears[i].maxSpeed = c + (topSpeed - c) * (step * static_cast<float>(i));
        for (int32_t i = 1; i < n; ++i) {
            const float p = i == 1 ? 0.0f : gears[i - 1].maxSpeed;
            const float w = gears[i].maxSpeed - p;
            // The next gear's downshift point lies below this gear's upshift point, so a steady
            // speed cannot make the box flip between them. In the same example gear 1 shifts up at
            // about 0.187 and gear 2 shifts down at about 0.118.
            gears[i].upShiftSpeed = p + w * 0.6667f;
            gears[i + 1].downShiftSpeed = p + w * 0.42f;
        }
        gears[n].upShiftSpeed = topSpeed;
    }
    gears[0].maxSpeed = reverseTopSpeed;
    gears[0].downShiftSpeed = reverseTopSpeed;
    gears[0].upShiftSpeed = -0.01f;
    gears[1].downShiftSpeed = -0.01f;
}

// Moves at most one gear per call and looks at speed alone, whereas DriveForce also weighs the gas
// and shifts until the gear fits.
void CTransmission::UpdateGear(uint8_t& gear, float speed)
{
    currentSpeed = speed;
    if (gear > 5)
        return;
    if (speed > gears[gear].upShiftSpeed) {
        if (gear < gearCount && gear < 5)
            ++gear;
    } else if (speed < gears[gear].downShiftSpeed) {
        if (gear > 0)
            --gear;
    }
}

float CTransmission::DriveForce(float gas, uint8_t& gear, float speed, float* clutchPosition, float* clutchFactor,
                                bool engaged, uint8_t boost)
{
    const float v = speed;
    // Outside the speed range there is no push, and the gear, the clutch values and currentSpeed
    // stay as they were.
    if (v < reverseTopSpeed || v > topSpeed)
        return 0.0f;
    currentSpeed = v;
    const uint8_t topGear = gearCount < 5 ? gearCount : 5;
    if (gear > topGear)
        gear = topGear;
    // Reverse is left only with positive gas and entered only with negative gas. After any shift
    // the boost is dropped and the clutch pointers are nulled, so the caller's clutch values are
    // neither read nor changed in that call.
    for (;;) {
        bool shifted = false;
        if (v > gears[gear].upShiftSpeed) {
            if (!(gear == 0 && gas <= 0.0f) && gear < topGear) {
                ++gear;
                shifted = true;
            }
        } else if (gear != 0 && v < gears[gear].downShiftSpeed) {
            if (!(gear == 1 && gas >= 0.0f)) {
                --gear;
                shifted = true;
            }
        }
        if (!shifted)
            break;
        boost = 0;
        engaged = false;
        clutchPosition = nullptr;
        clutchFactor = nullptr;
    }

    float m;
    // Testing for a single gear first also avoids dividing by gearCount - 1 = 0 below. With five
    // gears and k = 3, gears 1, 3 and 5 give multipliers of 4, 1.75 and 1.
    if (gearCount == 1)
        m = 1.0f;
    else if (gear == 0)
        m = 4.5f;
    else {
        const float o = 1.0f - static_cast<float>(gear - 1) / static_cast<float>(gearCount - 1);
        const float k = (transmissionFlags & 1u) ? 5.0f : (transmissionFlags & 2u) ? 4.0f : 3.0f;
        m = 1.0f + o * o * k;
    }
    const float boostFactor = boost == 1 ? 1.2f : boost == 2 ? 2.0f : 1.0f;
    float force = gas * (boostFactor * m * engineAcceleration) / 2.5f * CFrameClock::timeStep;

    if (clutchPosition && clutchFactor) {
        if (engaged) {
            const float h = topSpeed / static_cast<float>(gearCount > 0 ? gearCount : 1) * 0.3333f;
            const CTransmissionGear& g = gears[gear];
            float r;
            if (gear == 0)
                r = (h - v) / (h - g.downShiftSpeed);
            else if (gear == 1)
                r = (v + h) / (g.upShiftSpeed + h);
            else
                r = (v - g.downShiftSpeed) / (g.upShiftSpeed - g.downShiftSpeed);
            float w = r - *clutchPosition;
            if (boost == 1)
                w *= 0.75f;
            else if (boost == 2)
                w *= 0.5f;
            // A quick rise of r within the gear cuts the force, and a fall leaves the target at 1.
            // The factor moves 15% of the way per call: from 1.0, with w = 0.02 and engineInertia
            // = 10, the target is 0.8 and the factor becomes 0.97.
            const float a = std::fmin(std::fmax(1.0f - w * engineInertia, 0.1f), 1.0f);
            *clutchFactor = 0.85f * *clutchFactor + 0.15f * a;
            force *= *clutchFactor;
            *clutchPosition = r;
        } else {
            *clutchPosition =
                std::fmin(*clutchPosition + CFrameClock::timeStep * std::fabs(gas) * 0.1f / engineInertia, 1.0f);
            *clutchFactor = 0.1f;
        }
    }

    const float g = gears[gear].maxSpeed;
    const float limit = g * (boost == 1 ? 1.2f : 1.0f);
    if ((g < 0.0f && v < limit) || (g > 0.0f && v > limit))
        force *= 1.0f - std::fmin(std::fabs(v - limit) / 0.05f, 1.0f);
    return force;
}

// Takes a handling id, not a boat row, and returns null for anything but a boat, where
// BoatHandlingFor would fall back to row 0. ExtraRecordHeight relies on that null to answer 0 for
// other vehicles.
const CBoatHandling* CHandlingData::GetExtraRecord(int32_t index)
{
    if (index < HANDLING_FIRST_BOAT || index >= HANDLING_FIRST_BOAT + HANDLING_BOAT_COUNT)
        return nullptr;
    return &Store().boats[index - HANDLING_FIRST_BOAT];
}

float CHandlingData::ExtraRecordHeight(int32_t index)
{
    const CBoatHandling* record = GetExtraRecord(index);
    return record ? record->values[8 - 1] : 0.0f;
}
