/*
 * Decides which peds react to noises and gunfire, and supplies the step by which decibel levels
 * are summed. The ConcernsPed tests turn unsuitable peds away early and leave costly work such as
 * the line trace for last. A noise is weighed against the one the ped is already answering, while
 * shots go by distance, squad and line of fire.
 */
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kHeardThreshold = 30.0f;
constexpr float kShotHearingRange = 45.0f;

bool LivingNonPlayer(const CPedEntity* ped) { return ped && !ped->IsPlayerType() && ped->IsLiving(); }

CVec3 ForwardOf(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    // Without a matrix the heading gives the direction: 0 faces along +y, a quarter turn along -x.
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

bool IsPlayerPed(const CWorldEntity* e)
{
    const CPedEntity* ped = AsPed(e);
    return ped && ped->IsPlayerType();
}

} // namespace

// Returns how much the total rises, not the new total, so the caller adds the result to its own
// sum. Both levels are turned into power first: 60 and 60 give 10 * log10(2), about 3. A total of
// zero means nothing was counted yet, so the whole level is the rise.
float AddDecibels(float total, float level)
{
    if (level == 0.0f)
        return 0.0f;
    if (total == 0.0f)
        return level;
    const double t = std::pow(10.0, total / 10.0);
    const double a = std::pow(10.0, level / 10.0);
    return static_cast<float>(10.0 * std::log10((t + a) / t));
}

CEventNoise::CEventNoise(CWorldEntity* source, float level)
    : source(source), level(level), time(static_cast<int32_t>(CFrameClock::gameTimeMs)),
      position(source ? source->GetPosition() : CVec3(0.0f, 0.0f, 0.0f))
{
}

bool CEventNoise::ConcernsPed(CPedEntity* ped) const
{
    if (!LivingNonPlayer(ped) || !source)
        return false;
    const float heard = HeardLevelAt(*this, nullptr, ped->GetPosition());
    if (heard < kHeardThreshold)
        return false;
    const CEvent* current = ped->mind ? ped->mind->responder.CurrentEvent() : nullptr;
    if (!current || current->TypeId() != 62)
        return true;
    const auto& answered = static_cast<const CEventNoise&>(*current);
    if (answered.SourceEntity() != SourceEntity())
        return true;
    // A noise from the source already being answered counts again only if it is at least 2000 ms
    // newer and has moved 1.0 or more, or if it is at least 3 dB louder where the ped now stands.
    // Otherwise a steady noise would keep restarting the response.
    if (time - answered.time > 1999 && (position - answered.position).Length() >= 1.0f)
        return true;
    return heard - HeardLevelAt(answered, nullptr, ped->GetPosition()) >= 3.0f;
}

bool CEventShotFired::ConcernsPed(CPedEntity* ped) const
{
    if (!source || !ped)
        return false;
    const CPedEntity* shooter = AsPed(source);
    if (shooter && ArePedsInSameSquad(shooter, ped))
        return false;
    // A passenger ignores shots while the vehicle has a driver; with that seat empty the tests
    // below decide.
    if (ped->IsInVehicle() && ped->vehicle && ped->vehicle->CarriesPassenger(ped) && ped->vehicle->driver)
        return false;
    // A ped of type 6 that is, or can be made, a pursuer of the wanted player ignores shots fired
    // by anyone else.
    if (ped->pedType == 6) {
        const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
        if (wanted && wanted->level > 0 && (wanted->IsPursuer(ped) || wanted->MakeRoomForPursuer(ped)) &&
            source.Get() != CPlayerRecord::GetPed(-1))
            return false;
    }
    if (!ped->IsLiving() || source.Get() == ped || ped->IsPlayerType())
        return false;
    float range = kShotHearingRange;
    // Mission peds use the script's range when it is above zero, else the larger of their mind's
    // two ranges; without a mind the default stays.
    if (ped->creatorKind == PED_CREATOR_MISSION) {
        if (CScriptEngine::shotHearingRange > 0.0f)
            range = CScriptEngine::shotHearingRange;
        else if (ped->mind)
            range = std::max(ped->mind->perceptionRange, ped->mind->sightRange);
    }
    const CVec3 offset = ped->GetPosition() - source->GetPosition();
    if (CVec3::Dot(offset, offset) > range * range)
        return false;
    // A silenced shot must start in front of the ped, and a start exactly beside it already fails.
    // Anything other than the ped itself on the line then hides the shot.
    if (silenced) {
        if (CVec3::Dot(shotStart - ped->GetPosition(), ForwardOf(ped)) <= 0.0f)
            return false;
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        // The line ends inside the hearer: its own body is not in the way.
        if (CWorldGrid::TraceLine(shotStart, ped->GetPosition(), contact, hit, true, true, true, true, true, false,
                                  false) &&
            hit != ped)
            return false;
    }
    return true;
}

bool CEventShotFired::IsPlayerCrime() const { return IsPlayerPed(source); }

bool CEventShotFired::Outranks(const CEvent& other) const
{
    if (other.TypeId() != TypeId())
        return CEventEditableResponse::Outranks(other);
    const auto& shot = static_cast<const CEventShotFired&>(other);
    return IsPlayerPed(source) && !IsPlayerPed(shot.source);
}

bool CEventShotLine::ConcernsPed(CPedEntity* ped) const
{
    if (!LivingNonPlayer(ped))
        return false;
    CVec3 direction = shotEnd - shotStart;
    direction.MakeUnit();
    const CVec3 p = ped->GetPosition();
    // The direction has unit length, so t is the distance along the line to the point level with
    // the ped. A shot from the origin along x and a ped at (10, 1.5, 0) give t = 10 and a gap of
    // 1.5, which is under 2.0. Height is left out of the gap.
    const float t = CVec3::Dot(p - shotStart, direction);
    if (t <= 0.0f)
        return false;
    const CVec3 at = shotStart + direction * t;
    const float dx = p.x - at.x, dy = p.y - at.y;
    return std::sqrt(dx * dx + dy * dy) < 2.0f;
}
