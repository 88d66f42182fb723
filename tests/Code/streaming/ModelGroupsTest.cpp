/*
 * Exercises the choice of police, ped, gang and traffic models on a small made-up world. A test
 * first calls World, which defines the models, adds their archive and initialises the streamer and
 * the model groups; it then fills group tables and zone shares directly and asks CResourceStreamer
 * to choose, request, load or evict. Results are read from the resource records, the ped slots and
 * the car lists. The tables, shares and cheat flags are static, so the fixture clears them before
 * and after each test.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/streaming/StreamerState.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"

namespace {

class ModelGroupsTest : public WorldStreamerFixture {
protected:
    void SetUp() override
    {
        WorldStreamerFixture::SetUp();
        CPedModelGroups::Clear();
        CCarModelGroups::Clear();
        std::memset(CPopulationCycle::shares, 0, sizeof(CPopulationCycle::shares));
        std::memset(CCheatCodes::flags, 0, sizeof(CCheatCodes::flags));
        // A fixed seed makes the random picks repeat from run to run.
        GameRandomSeed(1);
    }
    void TearDown() override
    {
        CModelGroups::Init();
        CPedModelGroups::Clear();
        CCarModelGroups::Clear();
        std::memset(CPopulationCycle::shares, 0, sizeof(CPopulationCycle::shares));
        std::memset(CCheatCodes::flags, 0, sizeof(CCheatCodes::flags));
        WorldStreamerFixture::TearDown();
    }

    // Every id becomes a model of one sector; cars are vehicle models.
    void World(std::initializer_list<int32_t> peds, std::initializer_list<int32_t> cars)
    {
        testkit::ArchiveWriter w;
        for (int32_t id : peds)
            Define(w, ("ped" + std::to_string(id)).c_str(), id, 1, kModelTypePed);
        for (int32_t id : cars)
            Define(w, ("car" + std::to_string(id)).c_str(), id, 1, kModelTypeVehicle);
        AddArchive("TEXDB\\W.IMG", w);
        CResourceStreamer::Init();
        CModelGroups::Init();
    }

    // Replaces the group: ids are written from index 0 and the count ends the list, so a later
    // call with fewer ids hides the old tail. Nothing is requested or reclassified by this alone.
    static void CarGroup(int32_t group, std::initializer_list<int16_t> ids)
    {
        int32_t n = 0;
        for (int16_t id : ids)
            CCarModelGroups::groups[group].ids[n++] = id;
        CCarModelGroups::counts[group] = n;
    }
    static void PedGroup(int32_t group, std::initializer_list<int16_t> ids)
    {
        int32_t n = 0;
        for (int16_t id : ids)
            CPedModelGroups::models[group][n++] = id;
        CPedModelGroups::counts[group] = n;
    }
    // The population zone: time slot 0, day kind 0, zone type 0, with the shares of car groups 0-17.
    void Zone(int32_t group, uint8_t share)
    {
        m_world.view.popZoneType = 0;
        m_world.view.populationZoneKnown = true;
        CPopulationCycle::shares[0][0][0][group] = share;
    }
    static bool Requested(int32_t id) { return CResourceStreamer::GetRecord(id).state == RESSTATE_REQUESTED; }
};

TEST_F(ModelGroupsTest, CopCarsComeFromTheTownWithItsPairLoadedElseAnotherOrNone)
{
    World({280, 281, 284}, {596, 597, 523});
    m_world.view.town = 2;
    Load({281});
    // A cop without a matching car is not enough for a car choice, though the ped choice already
    // answers with him.
    EXPECT_EQ(CResourceStreamer::ChooseCopCarModel(false), -1);
    EXPECT_EQ(CResourceStreamer::ChooseCopPedModel(), 281);
    // Another pair is now complete and is used as a fallback. As soon as 597 joins the loaded 281,
    // town 2 has its own pair and that one wins.
    Load({280, 596});
    EXPECT_EQ(CResourceStreamer::ChooseCopCarModel(false), 596);
    Load({597});
    EXPECT_EQ(CResourceStreamer::ChooseCopCarModel(false), 597);

    Load({284, 523});
    Streamer().policeAlternate = true;
    // With the alternate switch on and 284 and 523 loaded, the argument decides: false gives 523,
    // true goes back to the town's 597.
    EXPECT_EQ(CResourceStreamer::ChooseCopCarModel(false), 523);
    EXPECT_EQ(CResourceStreamer::ChooseCopCarModel(true), 597);
    Streamer().policeAlternate = false;

    // Neither 276 nor 407 was defined in this world, so these getters answer by town without
    // needing the model loaded.
    EXPECT_EQ(CResourceStreamer::GetMedicModel(), 276);
    EXPECT_EQ(CResourceStreamer::GetFireTruckModel(), 407);
    m_world.view.town = 0;
    EXPECT_EQ(CResourceStreamer::GetAmbulanceModel(), -1);
}

TEST_F(ModelGroupsTest, StreamedPedSlotsSetKeepAndAnswerTheFirstLoaded)
{
    World({300, 301, 302, 303}, {});
    Load({300, 301});
    CResourceStreamer::SetStreamedPedModels({-1, -1, -1, 300, -1, -1, 301, -1});
    // The search starts at the given slot and wraps. From 4 it passes two empty slots and finds
    // 301 in slot 6; from 7 it wraps past slots 0 to 2 and finds 300 in slot 3.
    EXPECT_EQ(CResourceStreamer::GetStreamedPedModel(4), 301);
    EXPECT_EQ(CResourceStreamer::GetStreamedPedModel(7), 300);
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 2);

    // In the argument -1 keeps a slot and -2 empties it. Slots 3 to 7 are emptied here, which
    // drops 300 and 301; the next call keeps 302 in slot 0, empties slot 1 and puts 300 into slot
    // 2.
    CResourceStreamer::SetStreamedPedModels({302, 303, -1, -2, -2, -2, -2, -2});
    EXPECT_EQ(CResourceStreamer::GetStreamedPedModel(4), 7);   // none loaded
    CResourceStreamer::SetStreamedPedModels({-1, -2, 300, -1, -1, -1, -1, -1});
    EXPECT_EQ(CResourceStreamer::StreamedPedModel(0), 302);
    EXPECT_EQ(CResourceStreamer::StreamedPedModel(1), -1);
    EXPECT_EQ(CResourceStreamer::StreamedPedModel(2), 300);
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 2);
    EXPECT_TRUE(CResourceStreamer::GetRecord(302).flags & RESFLAG_KEEP);

    CResourceStreamer::ReleasePedModelsForCutscene();
    for (int32_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(CResourceStreamer::StreamedPedModel(slot), -1);
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 0);
}

TEST_F(ModelGroupsTest, AGangNoLongerWantedLosesItsPedsButItsCarStaysRequested)
{
    World({310, 311, 312}, {410});
    PedGroup(CModelGroups::kFirstGangPedGroup + 1, {310, 311, 312});
    CarGroup(CModelGroups::kFirstGangCarGroup + 1, {410});
    Streamer().gangIndex = 0;
    // Bit n of the mask stands for gang n, so 0x2 selects gang 1, whose groups sit one past the
    // first gang group.
    m_world.view.gangDensityMask = 0x2;
    CResourceStreamer::UpdateGangModels();
    EXPECT_EQ(CModelGroups::gangMask, 0x2);
    EXPECT_EQ(CModelGroups::gangCarMask, 0x2);
    EXPECT_TRUE(Requested(310));
    EXPECT_TRUE(Requested(311));
    // Only the first two of the group's three peds are requested at this point.
    EXPECT_FALSE(Requested(312));
    EXPECT_TRUE(Requested(410));

    m_world.view.gangDensityMask = 0;
    CResourceStreamer::UpdateGangModels();
    EXPECT_EQ(CModelGroups::gangMask, 0);
    EXPECT_EQ(CModelGroups::gangCarMask, 0);
    EXPECT_TRUE(Requested(410));

    // Mode flag 51 wants gangs 0-7.
    CCheatCodes::flags[51] = 1;
    CResourceStreamer::UpdateGangModels();
    EXPECT_EQ(CModelGroups::gangMask, 0xFF);
}

TEST_F(ModelGroupsTest, SpecialModesAndTheCycleSharesDecideTheCurrentCarGroups)
{
    World({}, {420, 421, 422});
    CarGroup(3, {420});
    CarGroup(0, {421});
    CarGroup(CModelGroups::kFirstGangCarGroup + 2, {422});
    // Of the three groups only group 0 has a share, so only its car counts as current. The gang
    // car follows bit 2 of the density mask instead of a share.
    Zone(0, 100);
    EXPECT_FALSE(CResourceStreamer::IsCarInCurrentGroups(420));
    EXPECT_TRUE(CResourceStreamer::IsCarInCurrentGroups(421));
    EXPECT_FALSE(CResourceStreamer::IsCarInCurrentGroups(422));
    m_world.view.gangDensityMask = 0x4;
    EXPECT_TRUE(CResourceStreamer::IsCarInCurrentGroups(422));

    // This flag overrides both sources: group 3 counts without a share, while the share of group 0
    // and the gang bit, still set, no longer do.
    CCheatCodes::flags[83] = 1;
    EXPECT_TRUE(CResourceStreamer::IsCarInCurrentGroups(420));
    EXPECT_FALSE(CResourceStreamer::IsCarInCurrentGroups(421));
    EXPECT_FALSE(CResourceStreamer::IsCarInCurrentGroups(422));
}

TEST_F(ModelGroupsTest, LoadedCarsAreListedAndTheOtherListIsEvictedFirst)
{
    World({}, {430, 431, 432});
    CarGroup(0, {430});
    CarGroup(CModelGroups::kSpecialCarGroup, {432});
    Zone(0, 100);
    Load({430, 431, 432});
    // Sorted because the order in which the models finish loading is not what is being checked.
    std::vector<int32_t> resets = m_world.vehicleUseResets;
    std::sort(resets.begin(), resets.end());
    EXPECT_EQ(resets, (std::vector<int32_t>{430, 431, 432})) << "each car model starts unused";
    EXPECT_TRUE(CModelGroups::ListHas(CModelGroups::classifiedCars, 430));
    EXPECT_TRUE(CModelGroups::ListHas(CModelGroups::otherCars, 431));
    EXPECT_TRUE(CModelGroups::ListHas(CModelGroups::specialCars, 432));

    // Each call evicts one model: first 431 from the other list, then 432 from the special list.
    // The classified 430 outlasts both.
    EXPECT_EQ(CResourceStreamer::RemoveLoadedVehicleModel(), 1);
    EXPECT_FALSE(IsLoaded(431));
    EXPECT_FALSE(CModelGroups::ListHas(CModelGroups::otherCars, 431));
    EXPECT_EQ(CResourceStreamer::RemoveLoadedVehicleModel(), 1);
    EXPECT_FALSE(IsLoaded(432));   // the special list gives one up outside the special-car switch
    EXPECT_TRUE(IsLoaded(430));

    // A zone change moves the classified car to the other list.
    CPopulationCycle::shares[0][0][0][0] = 0;
    // The share was written straight into the table, so the lists only follow once they are
    // reclassified.
    CResourceStreamer::ReclassifyCarLists();
    EXPECT_TRUE(CModelGroups::ListHas(CModelGroups::otherCars, 430));
    EXPECT_EQ(CModelGroups::classifiedCars.Count(), 0);
}

TEST_F(ModelGroupsTest, TrafficTopUpTakesThePairCarWithItsDriverElseAGroupByShares)
{
    World({261, 262}, {420, 438, 440});
    m_world.view.town = 1;
    CarGroup(0, {440});
    Zone(0, 100);
    // Town 1 is already set, but no group contains 420 or 438 yet, so the pair is passed over and
    // the shares lead to group 0.
    EXPECT_EQ(CResourceStreamer::RequestTrafficCarModel(), 440);
    EXPECT_TRUE(Requested(440));

    CarGroup(1, {420, 438});
    Zone(1, 1);
    // Group 1 has a share of 1 against 100, yet its car is taken: the pair is tried before the
    // shares are weighed.
    EXPECT_EQ(CResourceStreamer::RequestTrafficCarModel(), 420);
    EXPECT_TRUE(Requested(262) || Requested(261));
    EXPECT_EQ(CResourceStreamer::RequestTrafficCarModel(), 438);   // the one not taken last time
}

TEST_F(ModelGroupsTest, ATrafficCarHoldsItsFixedDriversUntilTheCarModelGoes)
{
    World({255, 247, 248}, {409, 463, 440});
    CarGroup(0, {409});
    Zone(0, 100);
    EXPECT_EQ(CResourceStreamer::RequestTrafficCarModel(), 409);
    EXPECT_TRUE(Requested(255));
    // An exact match: the driver carries the game hold as well as the keep flag and nothing else.
    EXPECT_EQ(CResourceStreamer::GetRecord(255).flags, RESFLAG_GAME_HOLD | RESFLAG_KEEP);
    CarGroup(0, {463});
    EXPECT_EQ(CResourceStreamer::RequestTrafficCarModel(), 463);
    EXPECT_TRUE(Requested(247) && Requested(248));   // either may drive it
    CarGroup(0, {440});
    EXPECT_EQ(CResourceStreamer::RequestTrafficCarModel(), 440);
    // Three cars and three drivers: 409 with 255, 463 with 247 and 248, and 440 alone.
    EXPECT_EQ(CResourceStreamer::PendingCount(), 6);  // no driver of its own

    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_TRUE(IsLoaded(409) && IsLoaded(255));
    EXPECT_FALSE(CResourceStreamer::IsLoadedAndListed(255));   // held
    CResourceStreamer::RemoveResource(409);
    EXPECT_TRUE(CResourceStreamer::IsLoadedAndListed(255));    // its hold released: purgeable again
    EXPECT_FALSE(CResourceStreamer::GetRecord(255).flags & RESFLAG_GAME_HOLD);
    // Its car 463 was not removed, so this driver stays held; the release covers only the drivers
    // of the car that went.
    EXPECT_TRUE(CResourceStreamer::GetRecord(247).flags & RESFLAG_GAME_HOLD);
}

TEST_F(ModelGroupsTest, InteriorPedsFillTheirSlotsAndPairsClampToTheSecondGroup)
{
    World({}, {});
    PedGroup(55, {500, 501, 502, 503, 504, 505, 506, 507, 508, 509});
    PedGroup(56, {600, 601, 602});
    // Many seeds, because one draw might never reach the clamp at the end of the second group.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        GameRandomSeed(seed);
        CResourceStreamer::StreamInteriorPeds(0);
        const int32_t first = CResourceStreamer::StreamedPedModel(0);
        const int32_t second = CResourceStreamer::StreamedPedModel(1);
        ASSERT_GE(first, 500);
        ASSERT_LE(first, 509);
        ASSERT_GE(second, 600);
        ASSERT_LE(second, 602);
        // a + 3 - (0..5) is at least a - 2: from index 5 on it clamps to the last of group 56.
        if (first - 500 >= 5) {
            EXPECT_EQ(second, 602) << seed;
        }
    }
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 2);

    // Three peds for eight slots, so the ids repeat in group order from some starting point, for
    // example 701, 702, 700, 701. The formula below turns 702 into 700.
    PedGroup(54, {700, 701, 702});
    CResourceStreamer::StreamInteriorPeds(2);
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 8);
    for (int32_t slot = 0; slot < 7; ++slot) {
        const int32_t next = CResourceStreamer::StreamedPedModel(slot + 1);
        EXPECT_EQ(next, 700 + (CResourceStreamer::StreamedPedModel(slot) - 700 + 1) % 3);
    }
    CResourceStreamer::ReleaseStreamedPedSlots(8);
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 0);
}

TEST_F(ModelGroupsTest, FlaggedCarModelsLoseTheirGameHoldOnSomeCallsOthersNever)
{
    World({310}, {410, 411});
    // Car and ped get the same flag bit, so the ped shows that the flag alone does not lead to a
    // release.
    CModelDefStore::Get(410)->flags |= 0x0001;
    CModelDefStore::Get(310)->flags |= 0x0001;
    for (int32_t id : {310, 410, 411})
        CResourceStreamer::RequestResource(id, RESFLAG_GAME_HOLD);
    auto held = [](int32_t id) { return (CResourceStreamer::GetRecord(id).flags & RESFLAG_GAME_HOLD) != 0; };

    int32_t callsUntilReleased = 0;
    // The release is random, so the call is repeated; the cap ends the loop if it never comes. At
    // even odds, 64 failures in a row have a chance of 2 to the power of -64.
    while (held(410) && callsUntilReleased < 64) {
        CResourceStreamer::MaybeReleaseCarModel(410);
        ++callsUntilReleased;
    }
    EXPECT_FALSE(held(410));
    for (int32_t i = 0; i < 64; ++i) {
        CResourceStreamer::MaybeReleaseCarModel(411); // vehicle without the flag
        CResourceStreamer::MaybeReleaseCarModel(310); // flagged, but a ped model
        CResourceStreamer::MaybeReleaseCarModel(-1);
    }
    EXPECT_TRUE(held(411));
    EXPECT_TRUE(held(310));

    // Over many calls the release comes on about half of them.
    int32_t released = 0;
    for (int32_t i = 0; i < 400; ++i) {
        // Requesting again puts the hold back, so each round is a fresh draw.
        CResourceStreamer::RequestResource(410, RESFLAG_GAME_HOLD);
        CResourceStreamer::MaybeReleaseCarModel(410);
        released += held(410) ? 0 : 1;
    }
    // At even odds 400 draws average 200 with a standard deviation of 10, so these bounds lie six
    // deviations out on either side.
    EXPECT_GT(released, 140);
    EXPECT_LT(released, 260);
}

} // namespace
