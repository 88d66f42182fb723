#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/ClumpWriter.h"
#include "testkit/EffectsFileWriter.h"

namespace testkit {

class ArchiveWriter;

// The sample world's weapon: the pistol the placed pickup (kSamplePickupType) stands for. Its weapon data lines
// ("data/WEAPON.DAT": the bare fist and the pistol's four skill rows), its model definition (the "weap" section
// appended to "data/DEFAULT.IDE"), its model and (empty) dictionary in the archive, its texture in the world's
// database, and the effects gunfire, burning cars and explosions make. The same calls give the same bytes.

// The pickup model table's model for weapon type 22.
constexpr int32_t kSampleWeaponModelId = 351;
constexpr const char* kSampleWeaponModel = "smp_pistol";
constexpr const char* kSampleWeaponTexture = "smp_pistol";
// The HUD's icon of the pistol: the model's name and "icon", a gold pistol on a clear ground.
constexpr const char* kSampleWeaponIconTexture = "smp_pistolicon";
// The pistol's standard row: reach, rounds per clip, damage per hit, weapon slot. The pickup's rounds set the
// parked car (1000, burning below 250) on fire with room for a few misses.
constexpr float kSampleWeaponRange = 35.0f;
// How far its lock-on reaches (three times as far for a ped in a car): short of the north-south street's footpaths
// and traffic as seen from the pickup and the parked car, so that held fire stays on the car instead of swinging to
// passers-by.
constexpr float kSampleWeaponTargetRange = 8.0f;
constexpr int32_t kSampleWeaponClip = 17;
constexpr int32_t kSampleWeaponDamage = 50;
constexpr int32_t kSampleWeaponSlot = 2;
// The pistol's flags: the player aims it (his fire button takes aim and locks on) and points it with his arm.
constexpr uint32_t kSampleWeaponFlags = 0x1 | 0x2;
// The skill statistic the pro row needs: out of reach in a short play, so the standard row is the one used.
constexpr int32_t kSampleWeaponProThreshold = 999;
// The pistol's size: barrel length along +x (the holding bone's axis), grip height.
constexpr float kSampleWeaponLength = 0.28f;
constexpr float kSampleWeaponGrip = 0.14f;

std::string SampleWeaponDataText();
// The "weap" section: id, model, dictionary, animation file, mesh count, draw distance.
std::string SampleWeaponDefinitionsText();
// The pistol: a root frame named after the model with one textured atomic of three boxes (barrel, slide, grip) and
// a "gunflash" frame at the muzzle carrying the flash atomic.
ClumpRecord SampleWeaponClump();
// The model file, its (empty) dictionary and the gun's animation block, added to the archive.
void AddSampleWeaponToArchive(ArchiveWriter& archive);
std::vector<std::string> SampleWeaponTextures();
// RGBA, size x size: dark steel with a lighter top band and a brown grip band; the icon a gold pistol seen from the
// side on a clear ground.
std::vector<uint8_t> SampleWeaponTexturePixels(const std::string& name, uint32_t size);
// The effects of shots, burning cars and explosions: "gunflash", "gunsmoke", "fire_car", "fire_bike",
// "explosion_tiny", "explosion_small", "explosion_medium", "explosion_large", "explosion_molotov" and
// "explosion_fuel_car".
std::vector<FxSystemDef> SampleWeaponEffects();
// Writes the weapon data file under dataFolder. False when it cannot be written.
bool WriteSampleWeapon(const std::string& dataFolder);
// The files written outside the archive and the databases (data-folder-relative).
std::vector<std::string> SampleWeaponFiles();

} // namespace testkit
