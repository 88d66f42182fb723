// The garage table: placement, reset, the frame, the garage message, script services, queries, door objects and the
// save block.
#include "Code/gameplay/GarageManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// A key shown again while its message is up is dropped for this long after the message started.
// After that it only slides the window, so a caller that repeats a key each frame keeps the
// message alive.
constexpr uint32_t kMessageRepeatMs = 500;

void EmptyStore()
{
    // Only the model is zeroed by Clear, so the other bytes of an old record stay in memory and go
    // into the save as they are. Readers must test IsEmpty first.
    for (auto& table : CGarageManager::ms_storedCars)
        for (CStoredCar& record : table)
            record.Clear();
}

// Writes four bytes in the machine's own byte order and moves the caller's pointer past them. The
// memcpy matters because three single bytes follow the garage count in the save block, which
// leaves the later fields unaligned.
void PutU32(uint8_t*& p, uint32_t v)
{
    std::memcpy(p, &v, 4);
    p += 4;
}
void PutF32(uint8_t*& p, float v)
{
    std::memcpy(p, &v, 4);
    p += 4;
}
// Reads what PutU32 wrote and moves the caller's pointer on. It has no bounds check, so Load must
// prove the size before calling it.
uint32_t GetU32(const uint8_t*& p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}
float GetF32(const uint8_t*& p)
{
    float v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

// The fifteen floats of a garage record in save order.
float* GarageFloat(CGarage& g, int32_t i)
{
    // Save and Load both walk this list, so its order is the save format: moving an entry would
    // put old saved values into the wrong fields. The index must be 0 to 14.
    float* fields[15] = {&g.cornerX, &g.cornerY, &g.bottomZ, &g.axisAX, &g.axisAY, &g.axisBX, &g.axisBY, &g.topZ,
                         &g.lengthA, &g.lengthB, &g.minX,    &g.maxX,    &g.minY,   &g.maxY,   &g.door};
    return fields[i];
}

// The resting state and door of a type after a reset; types 0 and 13 keep their door.
void RestGarage(CGarage& g)
{
    // A type above 45 also matches neither branch and keeps its state and door.
    if (g.type >= 2 && g.type <= 5) {
        g.state = CGarage::STATE_OPEN;
        g.door = 1.0f;
    } else if (g.type == 1 || (g.type >= 6 && g.type <= 12) || (g.type >= 14 && g.type <= 45)) {
        g.state = CGarage::STATE_CLOSED;
        g.door = 0.0f;
    }
}

// Every record back to an unused one: the frame and the storage pass run each record whose type is not 0, used or
// not, so a record left from an earlier game would still act. Its target and door sound are left to the shutdown.
void EmptyTable()
{
    for (CGarage& g : CGarageManager::ms_garages) {
        g.cornerX = g.cornerY = g.bottomZ = 0.0f;
        // The axes go back to unit x and unit y rather than zero, the same values a new CGarage
        // starts with.
        g.axisAX = 1.0f;
        g.axisAY = g.axisBX = 0.0f;
        g.axisBY = 1.0f;
        g.topZ = g.lengthA = g.lengthB = 0.0f;
        g.minX = g.maxX = g.minY = g.maxY = 0.0f;
        g.door = 0.0f;
        g.timer = 0;
        std::memset(g.name, 0, sizeof(g.name));
        g.type = g.state = g.flags = g.placedType = 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

void CGarageManager::Init()
{
    ms_count = 0;
    // All 50 records are emptied, not just the counted ones, because Update walks the full table
    // whatever ms_count says.
    EmptyTable();
    messageStart = messageEnd = 0;
    messageKey[0] = 0;
    for (int32_t& c : counters)
        c = 0;
    freeBombs = 0;
    respraysDisabled = 0;
    lastFullMessageTime = 0;
    resprayIndex = -1;
    EmptyStore();
}

// The first point is the corner both sides start from, the second ends side A and the third ends
// side B. Points (0,0), (10,0) and (0,6) give lengths 10 and 6, axes (1,0) and (0,1), and a fourth
// corner at (10,6). Returns the new index, or -1 when the table is full.
int16_t CGarageManager::AddGarage(int32_t type, const char* name, uint32_t placementFlags, float x1, float y1,
                                  float z1, float x2, float y2, float x3, float y3, float z2)
{
    // The table holds 50 garages; further ones are refused.
    if (ms_count >= static_cast<uint32_t>(kMaxGarages))
        return -1;
    // The record beyond the last used one is filled in place; ms_count grows only at the return.
    CGarage& g = ms_garages[ms_count];
    g.SetTarget(nullptr);
    g.cornerX = x1;
    g.cornerY = y1;
    g.bottomZ = z1;
    g.topZ = z2;
    const float ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1;
    g.lengthA = std::sqrt(ax * ax + ay * ay);
    g.lengthB = std::sqrt(bx * bx + by * by);
    // A side of zero length would divide by zero, so it falls back to the x axis for A and the y
    // axis for B.
    g.axisAX = g.lengthA > 0.0f ? ax / g.lengthA : 1.0f;
    g.axisAY = g.lengthA > 0.0f ? ay / g.lengthA : 0.0f;
    g.axisBX = g.lengthB > 0.0f ? bx / g.lengthB : 0.0f;
    g.axisBY = g.lengthB > 0.0f ? by / g.lengthB : 1.0f;
    // The fourth corner completes the parallelogram. All four are needed for the bounds, since a
    // turned garage may reach its extremes at any of them.
    const float xs[4] = {x1, x2, x3, x2 + x3 - x1};
    const float ys[4] = {y1, y2, y3, y2 + y3 - y1};
    g.minX = *std::min_element(xs, xs + 4);
    g.maxX = *std::max_element(xs, xs + 4);
    g.minY = *std::min_element(ys, ys + 4);
    g.maxY = *std::max_element(ys, ys + 4);
    g.door = 0.0f;
    g.timer = 0;
    // The clear comes first so that copying at most seven characters leaves name[7] as the
    // terminator.
    std::memset(g.name, 0, sizeof(g.name));
    if (name)
        std::strncpy(g.name, name, 7);
    g.type = g.placedType = static_cast<uint8_t>(type);
    g.state = CGarage::STATE_CLOSED;
    // The three placement bits land on the swinging, reversed and not-detected flags: 5 becomes
    // 40, a swinging door that is not detected. FLAG_DOOR_COLLIDES is not set here; ResetGarages
    // adds it.
    g.flags = static_cast<uint8_t>((placementFlags & 7u) << 3);
    g.doorSound.Reset();
    return static_cast<int16_t>(ms_count++);
}

// Returns each placed garage to its resting state without placing it again: geometry and name
// stay, while type changes made by SetType are undone. Stored vehicles are lost, and the target
// vehicle is left as it is.
void CGarageManager::ResetGarages()
{
    for (uint32_t i = 0; i < ms_count; ++i) {
        CGarage& g = ms_garages[i];
        g.type = g.placedType;
        g.state = CGarage::STATE_CLOSED;
        g.timer = 0;
        // Deactivated, serviced and GA_22 bits are dropped, the placement bits and the
        // closed-without-target bit stay, and collision is switched on. Flags 0x2A become 0x68.
        g.flags = static_cast<uint8_t>((g.flags & (CGarage::FLAG_CLOSED_WITHOUT_TARGET | CGarage::FLAG_SWINGING_DOOR |
                                                   CGarage::FLAG_SWING_REVERSED | CGarage::FLAG_NOT_DETECTED)) |
                                       CGarage::FLAG_DOOR_COLLIDES);
        // Must follow the two assignments above: it picks by the restored type, and a type it does
        // not handle keeps the closed state set there.
        RestGarage(g);
        g.doorSound.Reset();
    }
    respraysDisabled = 0;
    EmptyStore();
}

void CGarageManager::Shutdown()
{
    ms_count = 0;
    // Targets and door sounds are released over the whole table, and here rather than in
    // EmptyTable, which leaves both alone.
    for (CGarage& g : ms_garages) {
        g.SetTarget(nullptr);
        g.doorSound.Reset();
    }
    EmptyTable();
}

// Runs one frame of the garages, and does nothing at all in a two-player game. The links and
// playerInGarage are rebuilt from nothing each frame, so they must be cleared before the garages
// run.
void CGarageManager::Update()
{
    if (CTwoPlayerGame::IsActive())
        return;
    playerInGarage = 0;
    // Last frame's link has to be taken before the next line clears it.
    previousGarage = CGameCamera::garageLink[0];
    CGameCamera::garageLink[0] = nullptr;
    CGameCamera::garageLink[1] = nullptr;
    for (int32_t i = 0; i < kMaxGarages; ++i)
        if (ms_garages[i].type != 0)
            ms_garages[i].Update(i);
    // One record is tidied every 16 frames, so a full round of the 50 takes 800 frames.
    if ((CFrameClock::frameCounter & 15u) == 12u) {
        tidyIndex = tidyIndex >= kMaxGarages - 1 ? 0 : tidyIndex + 1;
        CGarage& g = ms_garages[tidyIndex];
        if (g.type != 0) {
            const CVec3& cam = CGameCamera::cameraMatrix.position;
            // Distance is taken per axis from the low corner of the bounds, not from the centre.
            // Derelicts are removed only when the camera is more than 40 units off on x or y;
            // nearer than that only touching wrecks go.
            if (std::fabs(cam.x - g.minX) > 40.0f || std::fabs(cam.y - g.minY) > 40.0f)
                g.RemoveDerelictsInside();
            else
                g.RemoveWrecksTouching();
        }
    }
}

// Sends each door towards the resting side of its type by changing the state alone; the door value
// is not touched. Type 13 counts as an opening garage here although RestGarage skips it. The
// serviced and closed-with-vehicle states are left alone.
void CGarageManager::SettleDoorsOnRespawn()
{
    for (uint32_t i = 0; i < ms_count; ++i) {
        CGarage& g = ms_garages[i];
        const int32_t t = g.type;
        if ((t == 1 || (t >= 6 && t <= 12) || (t >= 14 && t <= 45)) &&
            (g.state == CGarage::STATE_OPEN || g.state == CGarage::STATE_CLOSING || g.state == CGarage::STATE_OPENING))
            g.state = CGarage::STATE_CLOSING;
        else if (((t >= 2 && t <= 5) || t == 13) &&
                 (g.state == CGarage::STATE_CLOSED || g.state == CGarage::STATE_CLOSING ||
                  g.state == CGarage::STATE_OPENING))
            g.state = CGarage::STATE_OPENING;
    }
    // This ends the window but leaves the key, so IsMessagePending stays true until the next
    // DrawMessage empties it.
    messageStart = messageEnd = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The garage message

void CGarageManager::ShowMessage(const char* key, int32_t number1, uint32_t duration, int32_t number2)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // The string calls below need a real pointer, so null is replaced first.
    if (!key)
        key = "";
    // Only seven characters are compared because only seven are kept; a longer key would otherwise
    // look new on each call. A clock outside the window also starts the message afresh.
    if (std::strncmp(key, messageKey, 7) != 0 || now < messageStart || now > messageEnd) {
        std::memset(messageKey, 0, sizeof(messageKey));
        std::strncpy(messageKey, key, 7);
        messageStart = now;
    } else if (now - messageStart <= kMessageRepeatMs) {
        return;
    } else {
        // Start 1000, duration 3000 and a repeat at 2000 move the start to 1500 and the end from
        // 4000 to 4500. The subtraction cannot wrap, since more than 500 ms have passed since the
        // start.
        messageStart = now - kMessageRepeatMs;
    }
    messageEnd = messageStart + duration;
    messageNumber1 = number1;
    messageNumber2 = number2;
}

// Draws the message while its window is open and is also what retires it: the key is emptied on
// the first call outside the window.
void CGarageManager::DrawMessage()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    if (messageKey[0] == 0 || now < messageStart || now >= messageEnd) {
        messageKey[0] = 0;
        return;
    }
    const uint16_t* text = CTextTable::Lookup(messageKey);
    if (!text)
        return;
    // Declared outside the branch because text may point into it until DrawString has run.
    uint16_t filled[CScreenMessages::kBufferChars];
    // The first number decides whether tokens are filled at all; a second number without a first
    // is ignored.
    if (messageNumber1 >= 0) {
        CScreenMessages::FillNumberTokens(text, messageNumber1, messageNumber2 >= 0 ? messageNumber2 : -1, -1, -1, -1,
                                          -1, filled);
        text = filled;
    }
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    // Sizes scale from a screen 448 lines high: at 896 lines the scale is 2.8 and the text sits at
    // y 310. The width limit is 410/640 of the screen.
    CTextRenderer::SetTextScale(h / 448.0f * 1.4f);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetCentreWidth(w * (1.0f - 230.0f / 640.0f));
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetTextColour(CHudColours::GetColour(3));
    CTextRenderer::SetOutlineSize(2);
    CTextRenderer::SetShadowColour(CColourRgba{0, 0, 0, 255});
    CTextRenderer::DrawString(text, w * 0.5f, h / 448.0f * 155.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Script services

int32_t CGarageManager::FindByName(const char* name)
{
    if (!name)
        return -1;
    // Letter case is ignored and the lowest index wins when names repeat. Stored names have at
    // most seven characters, so a longer name finds nothing instead of matching its beginning.
    for (uint32_t i = 0; i < ms_count; ++i) {
        const char* a = ms_garages[i].name;
        int32_t k = 0;
        // The casts are needed because tolower is undefined for negative char values.
        while (k < 8 && a[k] && name[k] &&
               std::tolower(static_cast<unsigned char>(a[k])) == std::tolower(static_cast<unsigned char>(name[k])))
            ++k;
        // The test for 8 comes first, so neither string is read at index 8.
        if (k == 8 || (a[k] == 0 && name[k] == 0))
            return static_cast<int32_t>(i);
    }
    return -1;
}

CGarage* CGarageManager::Get(int32_t index)
{
    // The limit is the table size, not ms_count, so an index beyond the placed garages still gives
    // a record, normally one of type 0.
    return index >= 0 && index < kMaxGarages ? &ms_garages[index] : nullptr;
}

// Changes the type until the next ResetGarages, as placedType is not touched. Types 2 to 5 open at
// once if closed, type 43 keeps its state and door, and other types snap shut with no closing
// motion.
void CGarageManager::SetType(int32_t index, int32_t type)
{
    CGarage* g = Get(index);
    if (!g)
        return;
    g->type = static_cast<uint8_t>(type);
    if (type >= 2 && type <= 5) {
        if (g->state == CGarage::STATE_CLOSED) {
            g->state = CGarage::STATE_OPEN;
            g->door = 1.0f;
        }
    } else if (type != 43) {
        g->state = CGarage::STATE_CLOSED;
        g->door = 0.0f;
    }
}

void CGarageManager::SetTargetCar(int32_t index, CVehicleEntity* vehicle)
{
    CGarage* g = Get(index);
    if (!g)
        return;
    g->SetTarget(vehicle);
    // A garage shut on an earlier vehicle goes back to plain closed when it gets a new target.
    // Clearing the target with null leaves the state alone.
    if (vehicle && g->state == CGarage::STATE_CLOSED_WITH_VEHICLE)
        g->state = CGarage::STATE_CLOSED;
}

void CGarageManager::Deactivate(int32_t index)
{
    if (CGarage* g = Get(index))
        g->flags |= CGarage::FLAG_DEACTIVATED;
}

void CGarageManager::Activate(int32_t index)
{
    CGarage* g = Get(index);
    if (!g)
        return;
    g->flags = static_cast<uint8_t>(g->flags & ~CGarage::FLAG_DEACTIVATED);
    // Type 11 starts to open as soon as it is activated; other types only lose the flag.
    if (g->type == 11 && g->state == CGarage::STATE_CLOSED)
        g->state = CGarage::STATE_OPENING;
}

bool CGarageManager::IsOpen(int32_t index)
{
    const CGarage* g = Get(index);
    // A serviced garage counts as open. A moving door or a bad index gives false here and in
    // IsClosed, so neither is the opposite of the other.
    return g && (g->state == CGarage::STATE_OPEN || g->state == CGarage::STATE_SERVICED);
}

bool CGarageManager::IsClosed(int32_t index)
{
    const CGarage* g = Get(index);
    return g && g->state == CGarage::STATE_CLOSED;
}

void CGarageManager::SetAllResprayStates(int32_t state)
{
    // Only the state byte of type 5 garages is written, without a range check; the door value
    // stays where it was.
    for (uint32_t i = 0; i < ms_count; ++i)
        if (ms_garages[i].type == 5)
            ms_garages[i].state = static_cast<uint8_t>(state);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

bool CGarageManager::IsPointNearAnyGarage(float x, float y, float z)
{
    const CVec3 p(x, y, z);
    for (uint32_t i = 0; i < ms_count; ++i)
        if (ms_garages[i].type != 0 && ms_garages[i].IsPointInside(p, 0.5f))
            return true;
    return false;
}

bool CGarageManager::IsPointInAnyGarage(const CVec3& point)
{
    for (uint32_t i = 0; i < ms_count; ++i)
        if (ms_garages[i].type != 0 && ms_garages[i].IsPointInside(point))
            return true;
    return false;
}

bool CGarageManager::IsPointInStorageGarage(const CVec3& point)
{
    for (uint32_t i = 0; i < ms_count; ++i)
        if (CGarage::IsStorageType(ms_garages[i].type) && ms_garages[i].IsPointInside(point))
            return true;
    return false;
}

bool CGarageManager::IsGarageDoorModel(int32_t model)
{
    if (model < 0)
        return false;
    const CModelDef* def = CModelDefStore::Get(model);
    // Bits 11 to 14 are read as one field that must equal 7: bits 11, 12 and 13 set and bit 14
    // clear. Testing single bits would also accept other values of the field.
    return def && (def->flags & 0x7800u) == 0x3800u;
}

// Picks the garage whose floor centre is nearest among those that contain the door within a margin
// of 7, as neighbouring garages can both qualify. Squared distances are enough for comparing. A
// tie keeps the lower index, and -1 means none qualifies.
int32_t CGarageManager::FindGarageForDoor(const CObjectEntity* object)
{
    const CVec3& p = object->GetPosition();
    int32_t best = -1;
    float bestSq = 0.0f;
    for (uint32_t i = 0; i < ms_count; ++i) {
        const CGarage& g = ms_garages[i];
        if (g.type == 0 || !g.IsPointInside(p, 7.0f))
            continue;
        const CVec3 d = g.FloorCentre() - p;
        const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
        if (best < 0 || sq < bestSq) {
            best = static_cast<int32_t>(i);
            bestSq = sq;
        }
    }
    return best;
}

void CGarageManager::SetDoorAngle(CObjectEntity* object, float door)
{
    // The rotation needs a matrix, so one is made on demand, with the position read before and
    // written back after.
    if (!object->m_matrix) {
        const CVec3 at = object->GetPosition();
        object->EnsureMatrix();
        object->SetPosition(at);
    }
    CPlacementMatrix& m = *object->m_matrix;
    // Door 0 to 1 turns into 0 to minus 90 degrees about the forward axis. With forward (0,1,0),
    // door 0 gives up (0,0,1) and door 1 gives up (1,0,0). Forward must be level and of unit
    // length for the three axes to stay square.
    const float a = -door * 3.14159265f * 0.5f;
    const CVec3 f = m.forward;
    m.up = CVec3(-std::sin(a) * f.y, std::sin(a) * f.x, std::cos(a));
    m.right = CVec3::Cross(f, m.up);
}

void CGarageManager::UpdateDoorObject(CObjectEntity* object)
{
    // The garage is looked up once and its index kept on the object. When none is found the object
    // is left untouched and the search runs again on the next call.
    if (object->garageIndex < 0) {
        const int32_t found = FindGarageForDoor(object);
        if (found < 0)
            return;
        object->garageIndex = static_cast<int8_t>(found);
    }
    CGarage& g = ms_garages[object->garageIndex];
    const CModelDef* def = object->GetModel();
    const CCollisionShape* shape = def ? def->colShape : nullptr;
    // Without a collision shape the height is 0, so doors that move vertically stay at their
    // placed height.
    const float h = shape ? shape->box.max.z - shape->box.min.z - 0.1f : 0.0f;
    // The door moves from where it was placed: the position of the dummy it was made from. A door made from no
    // dummy has no placed position and stays where it is.
    if (const CWorldEntity* dummy = object->sourceDummy) {
        // Each position is worked out from the placed one rather than the current one, so repeated
        // calls do not add up.
        const CVec3 placed = dummy->GetPosition();
        CVec3& pos = object->GetPosition();
        if (g.flags & CGarage::FLAG_SWINGING_DOOR) {
            pos.z = placed.z + h * g.door * 0.48f;
            SetDoorAngle(object, (g.flags & CGarage::FLAG_SWING_REVERSED) ? -g.door : g.door);
        } else if (g.type == 45) {
            const float rx = object->m_matrix ? object->m_matrix->right.x : 1.0f;
            pos.x = placed.x - 14.0f * g.door * rx;
        } else if (g.type == 44) {
            pos.z = placed.z - h * g.door;
        } else {
            // A door with h 2.2 rises by 2.0 when fully open.
            pos.z = placed.z + h * g.door / 1.1f;
        }
    }
    // The collision flag is copied both ways on each call, so a change made directly on the object
    // does not last. The cast widens the mask before inversion, which keeps the upper flag bits.
    if (g.flags & CGarage::FLAG_DOOR_COLLIDES)
        object->m_flags |= ENTITY_FLAG_USES_COLLISION;
    else
        object->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_USES_COLLISION);
    object->SyncRenderFrame();
}

// ---------------------------------------------------------------------------------------------------------------
// The player as the garages see him

CPedEntity* CGarageManager::PlayerPed()
{
    return CPlayerRecord::GetPed(-1);
}

CVehicleEntity* CGarageManager::PlayerVehicle()
{
    CPedEntity* ped = PlayerPed();
    return ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
}

// Prefers the vehicle to the ped. With no ped it gives the origin, which a caller cannot tell from
// a real position.
CVec3 CGarageManager::PlayerPosition()
{
    if (CVehicleEntity* v = PlayerVehicle())
        return v->GetPosition();
    if (CPedEntity* ped = PlayerPed())
        return ped->GetPosition();
    return CVec3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// The save block

int32_t CGarageManager::SaveBlockSize()
{
    // With 50 garages this is 39 + 5120 + 4000 = 9159 bytes. It follows ms_count, so it must be
    // asked again after garages are added.
    return kSaveHeaderSize + kSaveStoreSize + static_cast<int32_t>(ms_count) * kGarageRecordSize;
}

// Writes the header, the store and one record per placed garage. The buffer must hold
// SaveBlockSize() bytes, as nothing here checks it.
int32_t CGarageManager::Save(uint8_t* out)
{
    // Runs before the tables are copied, so that what it stores is in the block.
    StoreAllCarsInStorageGarages();
    uint8_t* p = out;
    PutU32(p, ms_count);
    *p++ = freeBombs;
    *p++ = freeResprays;
    *p++ = respraysDisabled;
    for (int32_t c : counters)
        PutU32(p, static_cast<uint32_t>(c));
    PutU32(p, lastFullMessageTime);
    // Slots are the outer loop, so slot 0 of all tables comes first: slot 1 of table 2 lies 22
    // records, or 1408 bytes, into the store. Load must use the same nesting.
    for (int32_t slot = 0; slot < kStoreSlots; ++slot)
        for (int32_t table = 0; table < kStoreTables; ++table) {
            std::memcpy(p, &ms_storedCars[table][slot], sizeof(CStoredCar));
            p += sizeof(CStoredCar);
        }
    for (uint32_t i = 0; i < ms_count; ++i) {
        CGarage& g = ms_garages[i];
        // Clears the gaps at bytes 3 and 77 to 79, which no field fills.
        std::memset(p, 0, kGarageRecordSize);
        p[0] = g.type;
        p[1] = g.state;
        p[2] = g.flags;
        // Fifteen floats fill bytes 4 to 63 and the timer 64 to 67, which is why the name starts
        // at 68.
        uint8_t* f = p + 4;
        for (int32_t k = 0; k < 15; ++k)
            PutF32(f, *GarageFloat(g, k));
        PutU32(f, g.timer);
        std::memcpy(p + 68, g.name, 8);
        p[76] = g.placedType;
        p += kGarageRecordSize;
    }
    return static_cast<int32_t>(p - out);
}

bool CGarageManager::Load(const uint8_t* data, int32_t size)
{
    // This runs before the size check, so it takes effect even when the block is refused. For an
    // accepted block the tables are overwritten below.
    StoreAllCarsInStorageGarages();
    if (size < kSaveHeaderSize + kSaveStoreSize)
        return false;
    const uint8_t* p = data;
    // A count beyond the table is cut to the table's size.
    uint32_t count = std::min(GetU32(p), static_cast<uint32_t>(kMaxGarages));
    freeBombs = *p++;
    freeResprays = *p++;
    respraysDisabled = *p++;
    for (int32_t& c : counters)
        c = static_cast<int32_t>(GetU32(p));
    lastFullMessageTime = GetU32(p);
    for (int32_t slot = 0; slot < kStoreSlots; ++slot)
        for (int32_t table = 0; table < kStoreTables; ++table) {
            std::memcpy(&ms_storedCars[table][slot], p, sizeof(CStoredCar));
            p += sizeof(CStoredCar);
        }
    // Only whole records count: 5400 bytes leave 241 after the fixed part, so at most 3 garages
    // are read whatever the stored count says.
    const int32_t available = (size - kSaveHeaderSize - kSaveStoreSize) / kGarageRecordSize;
    count = std::min(count, static_cast<uint32_t>(available));
    for (uint32_t i = 0; i < count; ++i) {
        CGarage& g = ms_garages[i];
        g.type = p[0];
        g.state = p[1];
        g.flags = p[2];
        const uint8_t* f = p + 4;
        for (int32_t k = 0; k < 15; ++k)
            *GarageFloat(g, k) = GetF32(f);
        g.timer = GetU32(f);
        std::memcpy(g.name, p + 68, 8);
        // The saved bytes may lack a terminator, so one is forced.
        g.name[7] = 0;
        g.placedType = p[76];
        // Vehicle pointers are not in the block, so a target from before the load must be dropped.
        g.SetTarget(nullptr);
        p += kGarageRecordSize;
    }
    ms_count = count;
    messageStart = messageEnd = 0;
    playerInGarage = 0;
    return true;
}
