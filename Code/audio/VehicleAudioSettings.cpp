/*
 * Builds at compile time one audio settings record per vehicle model, counted from
 * kVehicleAudioFirstModel. For each model Default picks a set of values by the class that TypeOf
 * finds, Build swaps in a fixed row for six of the models, and Make turns the result into the
 * final record, filling the remaining fields from the model's offset k. The table is constant, and
 * an emitter copies its own record out of it.
 */
#include <array>

#include "Code/audio/VehicleSoundEmitter.h"

namespace {

struct ModelRange {
    int16_t first, last;
    uint8_t type;
};

// Every model that is not a car.
constexpr ModelRange kTypes[] = {
    {448, 448, AUDIO_MOTORBIKE}, {461, 463, AUDIO_MOTORBIKE}, {468, 468, AUDIO_MOTORBIKE},
    {521, 523, AUDIO_MOTORBIKE}, {581, 581, AUDIO_MOTORBIKE}, {586, 586, AUDIO_MOTORBIKE},
    {481, 481, AUDIO_BICYCLE},   {509, 510, AUDIO_BICYCLE},   {430, 430, AUDIO_BOAT},
    {446, 446, AUDIO_BOAT},      {452, 454, AUDIO_BOAT},      {472, 473, AUDIO_BOAT},
    {484, 484, AUDIO_BOAT},      {493, 493, AUDIO_BOAT},      {595, 595, AUDIO_BOAT},
    {417, 417, AUDIO_HELI},      {425, 425, AUDIO_HELI},      {447, 447, AUDIO_HELI},
    {469, 469, AUDIO_HELI},      {487, 488, AUDIO_HELI},      {497, 497, AUDIO_HELI},
    {548, 548, AUDIO_HELI},      {563, 563, AUDIO_HELI},      {460, 460, AUDIO_PLANE},
    {476, 476, AUDIO_PLANE},     {511, 513, AUDIO_PLANE},     {519, 520, AUDIO_PLANE},
    {553, 553, AUDIO_PLANE},     {577, 577, AUDIO_PLANE},     {592, 593, AUDIO_PLANE},
    {449, 449, AUDIO_TRAIN},     {537, 538, AUDIO_TRAIN},     {569, 570, AUDIO_TRAIN},
    {590, 590, AUDIO_TRAIN},     {435, 435, AUDIO_SPECIAL},   {441, 441, AUDIO_SPECIAL},
    {450, 450, AUDIO_SPECIAL},   {457, 457, AUDIO_SPECIAL},   {464, 465, AUDIO_SPECIAL},
    {501, 501, AUDIO_SPECIAL},   {539, 539, AUDIO_SPECIAL},   {564, 564, AUDIO_SPECIAL},
    {584, 584, AUDIO_SPECIAL},   {591, 591, AUDIO_SPECIAL},   {594, 594, AUDIO_SILENT},
    {606, 608, AUDIO_SILENT},    {610, 630, AUDIO_SILENT},
};

// The first range that holds the model decides, both ends included: 462 lies in 461..463 and is a
// motorbike, while 400 lies in none and is a car. A new model that is not a car therefore needs a
// range here, or it gets car sounds.
constexpr uint8_t TypeOf(int32_t model)
{
    for (const ModelRange& r : kTypes)
        if (model >= r.first && model <= r.last)
            return r.type;
    return AUDIO_CAR;
}

// The rows below fill this by position, so the fields cannot be reordered without changing those
// rows too.
struct Values {
    uint8_t type;
    int16_t extraBank, engineBank;
    uint8_t hornSound;
    float hornSpeed;
    uint8_t doorSoundClass;
    uint8_t radioStation;
    int8_t radioType;
    uint8_t speechClass;
    float engineVolumeOffset;
};

constexpr CVehicleAudioSettings Make(const Values& v, int32_t k)
{
    constexpr float kPitchSteps[] = {0.8409f, 1.0f, 1.0595f, 1.1892f, 1.3348f};
    CVehicleAudioSettings s{};
    s.audioType = v.type;
    s.extraBank = v.extraBank;
    s.engineBank = v.engineBank;
    // Radio type 0 alone gets a radioParam and a radioLevel other than 0. With k = 7 the record
    // has radioParam 1, radioLevel 0.5 + 0.3 = 0.8 and pitchStep 1.0595, the third entry.
    s.radioParam = static_cast<int16_t>(v.radioType == 0 ? k % 3 : 0);
    s.radioLevel = v.radioType == 0 ? 0.5f + 0.1f * static_cast<float>(k % 4) : 0.0f;
    s.pitchStep = kPitchSteps[k % 5];
    s.hornSound = v.hornSound;
    s.hornSpeed = v.hornSpeed;
    s.doorSoundClass = v.doorSoundClass;
    s.unused25 = static_cast<uint8_t>(k % 3);
    s.radioStation = v.radioStation;
    s.radioType = v.radioType;
    s.speechClass = v.speechClass;
    s.engineVolumeOffset = v.engineVolumeOffset;
    return s;
}

constexpr Values Default(int32_t model)
{
    const int32_t k = model - kVehicleAudioFirstModel;
    constexpr uint8_t kCarSpeech[] = {0, 1, 2, 4, 5, 9, 10, 14, 22, 23, 31, 38, 25, 29};
    constexpr float kHornSpeeds[] = {0.8909f, 1.0f, 1.0595f, 1.1892f};
    constexpr float kOffsets[] = {0.0f, 3.0f, 5.0f, 6.0f};
    // Cycles through 1..11: k = 10 gives 11 and k = 11 gives 1 again. For radio type 0 an emitter
    // draws its own random station over this one.
    const auto station = static_cast<uint8_t>(1 + k % 11);
    switch (TypeOf(model)) {
    case AUDIO_CAR: {
        if (model == 530)
            return {AUDIO_CAR, 58, 57, 3, 1.0f, 255, station, 0, 22, 0.0f};
        // Cars use the engine banks 60..98 in pairs with the extra bank next to them.
        const auto bank = static_cast<int16_t>(60 + 2 * ((k * 7) % 20));
        // The remainder 5 becomes 255, which has no entry in the emitter's door tables and so
        // selects its default door sounds.
        const auto door = static_cast<uint8_t>(k % 6 == 5 ? 255 : k % 6);
        return {AUDIO_CAR,
                static_cast<int16_t>(bank + 1),
                bank,
                static_cast<uint8_t>(1 + k % 9),
                kHornSpeeds[k % 4],
                door,
                station,
                0,
                kCarSpeech[k % 14],
                kOffsets[k % 4]};
    }
    case AUDIO_MOTORBIKE: {
        const auto bank = static_cast<int16_t>(100 + 2 * (k % 4));
        return {AUDIO_MOTORBIKE, static_cast<int16_t>(bank + 1), bank, 8, 1.0595f, 255, station, 1, 25, 0.0f};
    }
    case AUDIO_BICYCLE:
        return {AUDIO_BICYCLE, 19, 18, 0, 1.0f, 255, 13, 1, 41, 0.0f};
    case AUDIO_BOAT:
        return {AUDIO_BOAT, 22, 21, 255, 1.0f, 255, station, 0, 19, 0.0f};
    // There is no engine bank (-1), so an emitter of this type takes no engine bank slot.
    case AUDIO_HELI:
        return {AUDIO_HELI, 12, -1, 255, 1.0f, 0, station, 0, 13, 0.0f};
    case AUDIO_PLANE:
        return {AUDIO_PLANE, 16, 17, 255, 1.0f, 0, station, 0, 30, 0.0f};
    case AUDIO_TRAIN:
        return {AUDIO_TRAIN, 132, 133, 255, 1.0f, 255, 13, -1, 26, 0.0f};
    case AUDIO_SPECIAL: {
        const auto bank = static_cast<int16_t>(108 + 2 * (k % 3));
        return {AUDIO_SPECIAL, static_cast<int16_t>(bank + 1), bank, 2, 1.0f, 255, station, 1, 40, 0.0f};
    }
    default:
        return {AUDIO_SILENT, -1, -1, 255, 1.0f, 255, 13, -1, 255, 0.0f};
    }
}

constexpr std::array<CVehicleAudioSettings, kVehicleAudioRecords> Build()
{
    std::array<CVehicleAudioSettings, kVehicleAudioRecords> table{};
    for (int32_t k = 0; k < kVehicleAudioRecords; ++k) {
        const int32_t model = kVehicleAudioFirstModel + k;
        Values v = Default(model);
        switch (model) {
        case 400: v = {AUDIO_CAR, 99, 98, 7, 1.0f, 2, 8, 0, 0, 0.0f}; break;
        case 407: v = {AUDIO_CAR, 84, 83, 4, 0.8909f, 3, 13, 3, 7, 5.0f}; break;
        case 417: v = {AUDIO_HELI, 12, -1, 255, 1.0f, 0, 3, 0, 13, 0.0f}; break;
        case 449: v = {AUDIO_TRAIN, 132, 133, 255, 1.0f, 255, 13, -1, 26, 0.0f}; break;
        case 481: v = {AUDIO_BICYCLE, 19, 18, 0, 1.0f, 255, 13, 1, 41, 0.0f}; break;
        case 430: v = {AUDIO_BOAT, 22, 21, 255, 1.0f, 255, 7, 0, 19, 0.0f}; break;
        default: break;
        }
        // From model 611 on Make gets the offset 0, so those records share the pitch step 0.8409.
        table[static_cast<size_t>(k)] = Make(v, model >= 611 ? 0 : k);
    }
    return table;
}

} // namespace

// constinit refuses a table that would have to be built at start-up, so other static initialisers
// can already read it.
constinit const std::array<CVehicleAudioSettings, kVehicleAudioRecords> VehicleAudioSettingsTable = Build();
