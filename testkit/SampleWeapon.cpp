/*
 * Supplies the sample world's pistol in all its forms: the weapon data rows, the model definition,
 * the model with its muzzle flash, the texture pixels and the particle effects for shots, fires
 * and explosions. The forms refer to each other by name. The definition line names the model,
 * dictionary and animation block that AddSampleWeaponToArchive stores, and the clump's materials
 * name the texture that SampleWeaponTexturePixels paints. The texture bands used by the boxes must
 * also match the colour limits in that painter.
 */
#include "testkit/SampleWeapon.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "testkit/ArchiveWriter.h"
#include "testkit/BoxMesh.h"
#include "testkit/ChunkWriter.h"
#include "testkit/SampleGunAnims.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/TextTableWriter.h"
#include "testkit/WeaponDataWriter.h"

namespace testkit {

namespace {

// The texture's bands (v from the top): the slide's lighter steel, the barrel's dark steel, the grip's brown.
constexpr float kSlideBand[4] = {0.1f, 0.05f, 0.9f, 0.3f};
constexpr float kBarrelBand[4] = {0.1f, 0.4f, 0.9f, 0.6f};
constexpr float kGripBand[4] = {0.1f, 0.7f, 0.9f, 0.95f};

// One effect made of a single emitter of the particle texture.
FxSystemDef OneEmitter(const char* name, int playMode, float length, float rate, float life, float size,
                       float speed, const float born[4], const float dying[4])
{
    // Every modifier starts with one value in all its channels, and single channels are then
    // overwritten through their first key. The channel counts passed below must therefore cover
    // the indices written afterwards.
    FxSystemDef s;
    s.name = name;
    s.playMode = playMode;
    s.length = length;
    s.cullDistance = 200.0f;
    FxEmitterDef e;
    e.textures[0] = kSampleParticleTexture;
    // The fade ends at the cull distance of 200, so the effect has faded out by the time it is
    // culled.
    e.fadeStart = 150.0f;
    e.fadeEnd = 200.0f;
    e.modifiers.push_back(FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, rate));
    FxModifierDef emSpeed = FxConstantModifier("FX_INFO_EMSPEED_DATA:", 2, speed);
    // The second channel is a fraction of the first: a speed of 10 gives 10 and 3.
    emSpeed.channels[1].keys[0].second = speed * 0.3f;
    e.modifiers.push_back(emSpeed);
    FxModifierDef up = FxConstantModifier("FX_INFO_EMDIR_DATA:", 3, 0.0f);
    // Only the third component is set, which makes the direction (0, 0, 1), straight up.
    up.channels[2].keys[0].second = 1.0f;
    e.modifiers.push_back(up);
    FxModifierDef cone = FxConstantModifier("FX_INFO_EMANGLE_DATA:", 2, 0.0f);
    cone.channels[1].keys[0].second = 60.0f;
    e.modifiers.push_back(cone);
    FxModifierDef emLife = FxConstantModifier("FX_INFO_EMLIFE_DATA:", 2, life);
    emLife.channels[1].keys[0].second = life * 0.25f;
    e.modifiers.push_back(emLife);
    FxModifierDef colour = FxConstantModifier("FX_INFO_COLOUR_DATA:", 4, 0.0f);
    // The constant key is replaced by two, so each colour channel runs from its born value at 0 to
    // its dying value at 1. The flash's green goes from 230 to 120 this way, and its alpha from
    // 255 to 0.
    for (size_t k = 0; k < 4; k++)
        colour.channels[k].keys = {{0.0f, born[k]}, {1.0f, dying[k]}};
    e.modifiers.push_back(colour);
    FxModifierDef grow = FxConstantModifier("FX_INFO_SIZE_DATA:", 4, size);
    // The first two channels keep the full size and the last two get half of it.
    grow.channels[2].keys[0].second = size * 0.5f;
    grow.channels[3].keys[0].second = size * 0.5f;
    e.modifiers.push_back(grow);
    s.emitters = {e};
    return s;
}

} // namespace

std::string SampleWeaponDataText()
{
    std::vector<std::string> lines = {"# the weapons of the sample world",
                                      "# the bare fist"};
    WeaponMeleeLine fist;
    fist.name = "UNARMED";
    fist.fightStyle = "UNARMED";
    fist.slot = 0;
    lines.push_back(MeleeLine(fist));
    lines.push_back("# the pistol: poor, standard, pro and special rows");
    const float accuracy[4] = {0.8f, 1.0f, 1.2f, 1.2f};
    // Indexed by skill like the accuracies; only the pro row, skill 2, asks for a stat value.
    const int32_t threshold[4] = {0, 0, kSampleWeaponProThreshold, 0};
    for (int32_t skill = 0; skill < 4; skill++) {
        // A fresh line for each skill, so nothing carries over from the row before. The rows
        // differ only in skill, threshold and accuracy.
        WeaponGunLine gun;
        gun.name = "PISTOL";
        gun.targetRange = kSampleWeaponTargetRange;
        gun.weaponRange = kSampleWeaponRange;
        gun.model1 = kSampleWeaponModelId;
        gun.slot = kSampleWeaponSlot;
        // The same group name starts the clip names in SampleGunClips and is repeated in the aim
        // line below; change them together.
        gun.group = "colt45";
        gun.clipSize = kSampleWeaponClip;
        gun.damage = kSampleWeaponDamage;
        // Derived from the model's length, so a longer gun also moves its firing point forward.
        gun.fireOffset[0] = kSampleWeaponLength - 0.04f;
        gun.fireOffset[2] = 0.06f;
        gun.skill = skill;
        gun.statThreshold = threshold[skill];
        gun.accuracy = accuracy[skill];
        gun.flags = kSampleWeaponFlags;
        lines.push_back(GunLine(gun));
    }
    WeaponAimLine aim;
    aim.group = "colt45";
    aim.offsets[0] = 0.2f;
    aim.offsets[1] = 0.6f;
    aim.offsets[2] = 0.2f;
    aim.offsets[3] = 0.2f;
    lines.push_back(AimLine(aim));
    return WeaponDataFile(lines);
}

std::string SampleWeaponDefinitionsText()
{
    // The model name is written twice because the texture dictionary shares it. The archive must
    // hold .dff, .txd and .ifp entries under the names given here.
    return TextLines({"# weapon models: id, name, texture dictionary, animation file, meshes, draw distance", "weap",
                      std::to_string(kSampleWeaponModelId) + ", " + kSampleWeaponModel + ", " + kSampleWeaponModel +
                          ", " + kSampleGunBlock + ", 1, 50",
                      "end"});
}

ClumpRecord SampleWeaponClump()
{
    const float l = kSampleWeaponLength, g = kSampleWeaponGrip;
    BoxMesh mesh;
    // The barrel points along +x and the grip hangs down along -z from z = 0, where it meets the
    // slide.
    const float slideLo[3] = {-0.04f, -0.018f, 0.0f}, slideHi[3] = {l, 0.018f, 0.045f};
    // The barrel begins 0.02 inside the slide and ends 0.02 beyond it. It is also thinner, so no
    // faces coincide and no gap shows.
    const float barrelLo[3] = {l - 0.02f, -0.01f, 0.008f}, barrelHi[3] = {l + 0.02f, 0.01f, 0.03f};
    const float gripLo[3] = {-0.04f, -0.016f, -g}, gripHi[3] = {0.04f, 0.016f, 0.0f};
    mesh.Box(slideLo, slideHi, kSlideBand, 0);
    mesh.Box(barrelLo, barrelHi, kBarrelBand, 0);
    mesh.Box(gripLo, gripHi, kGripBand, 0);
    BoxMesh flash;
    // The flash begins exactly where the barrel ends.
    const float flashLo[3] = {l + 0.02f, -0.03f, -0.01f}, flashHi[3] = {l + 0.1f, 0.03f, 0.05f};
    flash.Box(flashLo, flashHi, kSlideBand, 0);

    ClumpRecord c;
    // Names, geometries and atomics refer to each other by position: the body is frame 1 with
    // geometry 0, the flash frame 2 with geometry 1. Being an atomic of its own, the flash can be
    // shown or hidden apart from the gun.
    c.frames = {FrameRecord{}, FrameAt(0, 0, 0, 0), FrameAt(0, 0, 0, 0)};
    c.frameNames = {kSampleWeaponModel, std::string(kSampleWeaponModel) + "_body", "gunflash"};
    c.geometries = {mesh.Build({{kSampleWeaponTexture, {255, 255, 255, 255}}}),
                    flash.Build({{kSampleWeaponTexture, {255, 220, 120, 255}}})};
    AtomicRecord body;
    body.frame = 1;
    body.geometry = 0;
    AtomicRecord muzzle;
    muzzle.frame = 2;
    muzzle.geometry = 1;
    c.atomics = {body, muzzle};
    return c;
}

void AddSampleWeaponToArchive(ArchiveWriter& archive)
{
    archive.Add(std::string(kSampleWeaponModel) + ".dff", ClumpFile({SampleWeaponClump()}));
    ChunkWriter dictionary;
    // A dictionary with a texture count of zero. The first End closes the struct, the second the
    // dictionary, so the extension has to come between them.
    dictionary.Begin(kChunkTexDictionary).Begin(kChunkStruct).U16(0).U16(0).End().EmptyExtension().End();
    archive.Add(std::string(kSampleWeaponModel) + ".txd", dictionary.Take());
    // The gun's animation block, loaded with the model that names it.
    archive.Add(std::string(kSampleGunBlock) + ".ifp", SampleGunAnimationFile());
}

std::vector<std::string> SampleWeaponTextures() { return {kSampleWeaponTexture, kSampleWeaponIconTexture}; }

std::vector<uint8_t> SampleWeaponTexturePixels(const std::string& name, uint32_t size)
{
    // Four bytes per pixel, RGBA. Widening before the multiplication keeps the byte count from
    // wrapping at 32 bits.
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    if (name == kSampleWeaponIconTexture) {
        // The barrel and slide across the upper middle, the grip down from its back end.
        for (uint32_t y = 0; y < size; y++)
            for (uint32_t x = 0; x < size; x++) {
                // Sampled at the pixel's centre, so the shape is the same at any size.
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
                const bool slide = u > 0.1f && u < 0.9f && v > 0.3f && v < 0.48f;
                // The grip starts at the very v where the slide stops, which leaves no empty row
                // between them. At size 64 the slide fills rows 19 to 30 and the grip rows 31 to
                // 51.
                const bool grip = u > 0.14f && u < 0.36f && v >= 0.48f && v < 0.82f;
                uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
                if (slide || grip) {
                    p[0] = 250, p[1] = 196, p[2] = 40, p[3] = 255;
                } else {
                    p[0] = p[1] = p[2] = p[3] = 0;
                }
            }
        return pixels;
    }
    for (uint32_t y = 0; y < size; y++)
        for (uint32_t x = 0; x < size; x++) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // A fine groove every eighth column keeps the steel from looking flat.
            const int groove = x % 8 == 0 ? -12 : 0;
            // The dark steel is the default and remains for v from 0.35 up to 0.65. Any name other
            // than the icon's gets this banded picture.
            uint8_t rgb[3] = {70, 74, 80};
            if (v < 0.35f)
                rgb[0] = 120, rgb[1] = 124, rgb[2] = 132;
            else if (v >= 0.65f)
                rgb[0] = 110, rgb[1] = 70, rgb[2] = 40;
            // The sum is done in int, so a negative groove cannot wrap. These colours give 28 to
            // 132, and the clamp only matters if they are changed.
            for (int k = 0; k < 3; k++)
                p[k] = static_cast<uint8_t>(std::clamp(rgb[k] + groove, 0, 255));
            p[3] = 255;
        }
    return pixels;
}

std::vector<FxSystemDef> SampleWeaponEffects()
{
    // Colours are red, green, blue and alpha in 0..255. Every dying alpha is 0, so particles fade
    // out instead of vanishing at once.
    const float flashBorn[4] = {255, 230, 140, 255}, flashDying[4] = {255, 120, 40, 0};
    const float smokeBorn[4] = {200, 200, 200, 160}, smokeDying[4] = {120, 120, 120, 0};
    const float fireBorn[4] = {255, 190, 60, 230}, fireDying[4] = {180, 30, 10, 0};
    const float blastBorn[4] = {255, 220, 120, 255}, blastDying[4] = {90, 80, 70, 0};
    // The numbers after the play mode are length, rate, life, size and speed. From tiny to large,
    // the explosions grow in all five.
    std::vector<FxSystemDef> systems = {
        OneEmitter("gunflash", 0, 0.1f, 200.0f, 0.06f, 0.25f, 0.5f, flashBorn, flashDying),
        OneEmitter("gunsmoke", 0, 0.3f, 30.0f, 0.8f, 0.2f, 0.4f, smokeBorn, smokeDying),
        OneEmitter("fire_car", 2, 1.0f, 40.0f, 0.8f, 0.9f, 1.5f, fireBorn, fireDying),
        OneEmitter("fire_bike", 2, 1.0f, 25.0f, 0.7f, 0.6f, 1.2f, fireBorn, fireDying),
        OneEmitter("explosion_tiny", 0, 0.4f, 120.0f, 0.5f, 0.6f, 3.0f, blastBorn, blastDying),
        OneEmitter("explosion_small", 0, 0.6f, 200.0f, 0.8f, 1.5f, 6.0f, blastBorn, blastDying),
        OneEmitter("explosion_medium", 0, 0.8f, 300.0f, 1.0f, 2.5f, 8.0f, blastBorn, blastDying),
        OneEmitter("explosion_large", 0, 1.0f, 400.0f, 1.2f, 4.0f, 10.0f, blastBorn, blastDying),
        OneEmitter("explosion_molotov", 0, 0.8f, 150.0f, 1.0f, 1.5f, 3.0f, fireBorn, fireDying),
        OneEmitter("explosion_fuel_car", 0, 0.5f, 80.0f, 0.6f, 0.8f, 2.0f, fireBorn, fireDying),
    };
    return systems;
}

bool WriteSampleWeapon(const std::string& dataFolder)
{
    const std::string body = SampleWeaponDataText();
    // Success is a non-empty result from WriteFile. Only the weapon data is written here, not the
    // textures.
    return !WriteFile(dataFolder + "/data/WEAPON.DAT", body.data(), body.size()).empty();
}

std::vector<std::string> SampleWeaponFiles()
{
    // Paths are relative to the data folder; the first must stay equal to the one
    // WriteSampleWeapon uses.
    std::vector<std::string> files = {"data/WEAPON.DAT"};
    for (const std::string& t : SampleWeaponTextures())
        files.push_back("texdb/vrx3/src/" + t + ".png");
    return files;
}

} // namespace testkit
