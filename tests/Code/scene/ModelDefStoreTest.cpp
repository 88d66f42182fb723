/*
 * Tests the model definition table and the definitions held in it: adding, replacing, searching by
 * name and clearing, then what single definitions do with collision, effects, day and night pairs,
 * upgrade flags, voices and animation files. The store is static, so the tests share one table,
 * and the fixture empties it around each of them. Most tests add a definition, edit the returned
 * element and read it back through Get or a name lookup. Some write ms_models directly, because
 * lookups, the store log and the id end must follow such stores too. Tests with collision shapes
 * create the entity pools first and destroy them after the shapes are released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"

namespace {

class ModelDefStoreTest : public ::testing::Test {
protected:
    void SetUp() override { CModelDefStore::Clear(); }
    void TearDown() override { CModelDefStore::Clear(); }
};

TEST_F(ModelDefStoreTest, AddTakesTheNextElementInitialisesItAndLaterEntriesWin)
{
    CAtomicModelDef* first = CModelDefStore::AddAtomic(10);
    ASSERT_NE(first, nullptr);
    // Bits 6 and 7 are the starting flags; the upgrade part test below relies on them surviving
    // classification.
    EXPECT_EQ(first->flags, 0x00C0);
    EXPECT_EQ(first->refCount, 0);
    EXPECT_EQ(first->texDictSlot, -1);
    EXPECT_EQ(first->firstEffect, -1);
    EXPECT_EQ(first->objectTuning, -1);
    EXPECT_FLOAT_EQ(first->drawDistance, 2000.0f);
    // Adding an id again takes a new element and repoints the table; the first element is neither
    // reused nor refused.
    CTimedModelDef* second = CModelDefStore::AddTimed(10);
    EXPECT_EQ(CModelDefStore::Get(10), second);
    EXPECT_EQ(CModelDefStore::Get(10)->GetModelType(), 3);
    // Ids run from 0 to 19999, so 20000 is the first one past the end. An add out there returns
    // null instead of writing.
    EXPECT_EQ(CModelDefStore::Get(20000), nullptr);
    EXPECT_EQ(CModelDefStore::Get(-1), nullptr);
    EXPECT_EQ(CModelDefStore::AddPed(20000), nullptr);

    // The type number alone can't tell a damageable from a plain atomic, since both report 1; only
    // AsDamageable separates them.
    struct Kind { const char* what; CModelDef* def; int32_t type; bool atomic; bool damageable; };
    const Kind kinds[] = {
        {"atomic", CModelDefStore::AddAtomic(1), 1, true, false},
        {"damageable", CModelDefStore::AddDamageable(2), 1, true, true},
        {"timed", CModelDefStore::AddTimed(3), 3, true, false},
        {"weapon", CModelDefStore::AddWeapon(4), 4, false, false},
        {"clump", CModelDefStore::AddClump(5), 5, false, false},
        {"vehicle", CModelDefStore::AddVehicle(6), 6, false, false},
        {"ped", CModelDefStore::AddPed(7), 7, false, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.def, nullptr);
        EXPECT_EQ(k.def->GetModelType(), k.type);
        EXPECT_EQ(k.def->AsAtomic() != nullptr, k.atomic);
        EXPECT_EQ(k.def->AsDamageable() != nullptr, k.damageable);
        // The scene object kind follows AsAtomic, not the type number: a weapon answers null there
        // and so counts as kind 2, along with clumps, vehicles and peds.
        EXPECT_EQ(k.def->GetSceneObjectKind(), k.atomic ? 1 : 2);
        EXPECT_EQ(k.def->CreateInstance(), nullptr); // nothing loaded
    }
}

TEST_F(ModelDefStoreTest, TheStoreLogGivesEachIdStoredIntoOnceWithWhetherItWasDefinedBefore)
{
    CModelDefStore::AddAtomic(7);
    CModelDefStore::AddAtomic(30);
    // Ids 7 and 30 are stored before the log opens, so they count as defined before; 500 and 2 do
    // not.
    CModelDefStore::BeginStoreLog();
    CModelDefStore::AddAtomic(500);
    CModelDefStore::AddTimed(7);      // defined before, replaced
    CModelDefStore::AddAtomic(500);   // logged once, as it was before the first store
    // Clearing a slot is itself a store and makes the log entry for 30. The entry keeps the state
    // from before that first store, which is why the add on the next line doesn't turn it into
    // false.
    CModelDefStore::ms_models[30] = nullptr;
    CModelDefStore::AddAtomic(30);    // cleared and defined again: still defined before
    CModelDefStore::AddPed(2);
    CModelDefStore::AddPed(20000);    // outside the table: nothing stored
    const std::vector<CModelDefStore::StoredId> log = CModelDefStore::EndStoreLog();
    std::vector<std::pair<int32_t, bool>> got;
    for (const CModelDefStore::StoredId& stored : log)
        got.emplace_back(stored.id, stored.wasDefined);
    // The log comes back in id order, not in the order of the stores, which began with 500.
    const std::vector<std::pair<int32_t, bool>> expected = {{2, false}, {7, true}, {30, true}, {500, false}};
    EXPECT_EQ(got, expected);
    // Closed: later stores are not logged.
    CModelDefStore::AddAtomic(40);
    // A newly opened log starts empty; the store into 40 happened while it was closed and must not
    // leak in.
    CModelDefStore::BeginStoreLog();
    EXPECT_TRUE(CModelDefStore::EndStoreLog().empty());
}

TEST_F(ModelDefStoreTest, EveryDefinitionLetsGoOfItsCollisionThoseReplacedInTheTableToo)
{
    CEntityPools::Create();
    CEntityPool* shapes = CEntityPools::ms_collisionShapePool;
    CAtomicModelDef* replaced = CModelDefStore::AddAtomic(4010);
    // Passing true makes the definition the owner, the one that returns the shape to the pool.
    replaced->SetCollision(new CCollisionShape, true);
    CPedModelDef* ped = CModelDefStore::AddPed(7);
    ped->SetCollision(new CCollisionShape, true);
    CAtomicModelDef* sharing = CModelDefStore::AddAtomic(8);
    // This one borrows the ped's shape. With true here, two owners would return the same shape.
    sharing->SetCollision(ped->colShape, false);
    CModelDefStore::AddAtomic(4010);   // the id's first definition is no longer in the table
    // Three definitions hold two shapes, and replacing id 4010 has not released the first
    // definition's shape.
    EXPECT_EQ(shapes->CountInUse(), 2);
    // The release has to walk the elements themselves: a walk over the ids would miss the replaced
    // definition and leave one shape in use.
    CModelDefStore::ReleaseAllCollision();
    EXPECT_EQ(shapes->CountInUse(), 0);
    EXPECT_EQ(replaced->colShape, nullptr);
    EXPECT_EQ(ped->colShape, nullptr);
    EXPECT_EQ(sharing->colShape, nullptr);
    CEntityPools::Destroy();
}

TEST_F(ModelDefStoreTest, EachKindRefusesDefinitionsBeyondItsCapacity)
{
    for (int32_t i = 0; i < CModelDefStore::kPedCapacity; ++i)
        ASSERT_NE(CModelDefStore::AddPed(1000 + i), nullptr) << i;
    EXPECT_EQ(CModelDefStore::AddPed(5000), nullptr);
    // A refused add leaves the id undefined, so callers must check the returned pointer before
    // using it.
    EXPECT_EQ(CModelDefStore::Get(5000), nullptr);
    for (int32_t i = 0; i < CModelDefStore::kDamageableCapacity; ++i)
        ASSERT_NE(CModelDefStore::AddDamageable(6000 + i), nullptr);
    EXPECT_EQ(CModelDefStore::AddDamageable(7000), nullptr);
    EXPECT_EQ(CModelDefStore::CountOfKind(7), CModelDefStore::kPedCapacity);
    // A full kind leaves the others free.
    EXPECT_NE(CModelDefStore::AddWeapon(7001), nullptr);
}

TEST_F(ModelDefStoreTest, NameSearchStartsFromTheLastHit)
{
    CModelDefStore::AddAtomic(499)->SetName("lamp");
    CModelDefStore::AddAtomic(600)->SetName("Bench");
    CModelDefStore::AddAtomic(3)->SetName("bench"); // same key: which one wins depends on the last hit

    // Nothing from 500 upward is called lamp, so the search turns downward and meets 499. That hit
    // becomes the start of the next search.
    CModelDefStore::SetLastHit(500);
    int32_t id = -7;
    ASSERT_NE(CModelDefStore::FindByName("LAMP", &id), nullptr);
    EXPECT_EQ(id, 499);
    EXPECT_EQ(CModelDefStore::LastHit(), 499);
    EXPECT_EQ(CModelDefStore::FindByName("bench", &id), CModelDefStore::Get(600)); // upward from 499 first
    EXPECT_EQ(id, 600);
    // Upward goes first whatever the distance: from 100 the search reaches 600 and never tries 3,
    // though 3 is nearer.
    CModelDefStore::SetLastHit(100);
    EXPECT_EQ(CModelDefStore::FindByName("bench", &id), CModelDefStore::Get(600));
    CModelDefStore::SetLastHit(0);
    EXPECT_EQ(CModelDefStore::FindByName("bench", &id), CModelDefStore::Get(3));

    // Misses: FindByName leaves the id, FindIdByName writes 0.
    id = 42;
    EXPECT_EQ(CModelDefStore::FindByName("nothing", &id), nullptr);
    EXPECT_EQ(id, 42);
    uint16_t shortId = 99;
    EXPECT_EQ(CModelDefStore::FindIdByName("nothing", &shortId), nullptr);
    EXPECT_EQ(shortId, 0);
    EXPECT_NE(CModelDefStore::FindIdByName("lamp", &shortId), nullptr);
    EXPECT_EQ(shortId, 499);
    EXPECT_EQ(CModelDefStore::FindId("nothing"), -1);

    // A key lookup answers as a scan from id 0, so it finds 3 before 600.
    EXPECT_EQ(CModelDefStore::FindByKey(NameKeyUpperCase("BENCH"), &id), CModelDefStore::Get(3));
    // Both ends of the range count: 4 to 600 finds 600, while 4 to 599 finds nothing. Ends outside
    // the table are clipped, as the -5 to 30000 case shows.
    EXPECT_EQ(CModelDefStore::FindByNameInRange("bench", 4, 600), CModelDefStore::Get(600));
    EXPECT_EQ(CModelDefStore::FindByNameInRange("bench", 4, 599), nullptr);
    EXPECT_EQ(CModelDefStore::FindByNameInRange("lamp", -5, 30000), CModelDefStore::Get(499));
}

// The search the name lookups answer for: ids from the start up to 19999, then from the start down to 0.
int32_t ScanForKey(uint32_t key, int32_t start)
{
    for (int32_t id = start; id < CModelDefStore::kCount; ++id)
        if (CModelDefStore::Get(id) && CModelDefStore::Get(id)->nameKey == key)
            return id;
    // The start id was already ruled out by the upward pass, so testing it again can't change the
    // result.
    for (int32_t id = start; id >= 0; --id)
        if (CModelDefStore::Get(id) && CModelDefStore::Get(id)->nameKey == key)
            return id;
    return -1;
}

// Lookups by name go through an index of the names; the model that wins among several sharing a name, from every
// last hit, is the one the scan finds, also after renames and stores into the id table.
TEST_F(ModelDefStoreTest, SharedNamesResolveAsTheScanFromEveryLastHit)
{
    // The first three names differ only in case and share one key, at ids 40, 7000 and 19999. The
    // name gate_nt has its own key and must not be mistaken for gate.
    const char* names[] = {"door", "DOOR", "Door", "gate", "gate_nt", "lamp"};
    const int32_t ids[] = {40, 7000, 19999, 0, 12345, 7001};
    for (int32_t i = 0; i < 6; ++i)
        CModelDefStore::AddAtomic(ids[i])->SetName(names[i]);
    // This definition lives on the stack and not in the store's elements, so it needs its own Init
    // and must leave the table before the test returns.
    CDamageableModelDef outside;
    outside.Init();
    outside.SetName("gate");

    auto expectAsScan = [](const char* what) {
        SCOPED_TRACE(what);
        for (const char* name : {"door", "gate", "gate_nt", "lamp", "wall"}) {
            const uint32_t key = NameKeyUpperCase(name);
            // The starts are the ends of the table and the ids in use with their neighbours, where
            // an off-by-one in the index would show.
            for (int32_t start : {0, 1, 39, 40, 41, 6999, 7000, 7001, 12345, 19998, 19999}) {
                CModelDefStore::SetLastHit(start);
                const int32_t expected = ScanForKey(key, start);
                // A miss must leave both this value and the last hit alone; a hit must change both
                // to the found id.
                int32_t id = -5;
                CModelDef* found = CModelDefStore::FindByName(name, &id);
                ASSERT_EQ(found, expected < 0 ? nullptr : CModelDefStore::Get(expected)) << name << " from " << start;
                EXPECT_EQ(id, expected < 0 ? -5 : expected);
                EXPECT_EQ(CModelDefStore::LastHit(), expected < 0 ? start : expected);
            }
            EXPECT_EQ(CModelDefStore::FindByKey(key), CModelDefStore::Get(ScanForKey(key, 0)));
            // With the first layout, door resolves to 7000 in 41 to 19998, to nothing in 41 to
            // 6999, and to 40 in -3 to 40.
            for (auto [first, last] : {std::pair{41, 19998}, std::pair{41, 6999}, std::pair{-3, 40}, std::pair{7000, 30000}}) {
                CModelDef* expected = nullptr;
                for (int32_t id = std::max(first, 0); id <= std::min(last, CModelDefStore::kCount - 1) && !expected; ++id)
                    if (CModelDefStore::Get(id) && CModelDefStore::Get(id)->nameKey == key)
                        expected = CModelDefStore::Get(id);
                EXPECT_EQ(CModelDefStore::FindByNameInRange(name, first, last), expected) << first << ".." << last;
            }
        }
    };
    expectAsScan("as added");

    // A rename changes the key without any store into the table, so the index has to notice it
    // separately. Now door is at 40 and 19999, and gate at 0 and 7000.
    CModelDefStore::Get(7000)->SetName("gate"); // renamed in place
    expectAsScan("after a rename");
    // A search for gate from 1 now has to stop at 5, where it went on to 7000 before.
    CModelDefStore::ms_models[5] = &outside; // stored into the table directly
    expectAsScan("after a store into the table");
    // The old door element still exists but has no id, so door must resolve to 19999 alone.
    CModelDefStore::AddTimed(40)->SetName("lamp"); // a later entry replaces the id
    expectAsScan("after a replaced id");
    CModelDefStore::ms_models[5] = nullptr;
    // One definition now sits under two ids. The pointer can't tell them apart, so the id check
    // matters: lamp from 7001 gives 7001, from 12345 gives 19999.
    CModelDefStore::ms_models[19999] = CModelDefStore::ms_models[7001];
    expectAsScan("after a copy between entries");
    CModelDefStore::Clear();
    expectAsScan("after clearing");
}

TEST_F(ModelDefStoreTest, EntriesAnywhereInTheTableAreFoundByNameAndCleared)
{
    CAtomicModelDef lastId;
    lastId.Init();
    lastId.SetName("far_end");
    CModelDefStore::AddAtomic(5)->SetName("near");
    // IdEnd is one past the highest id in use, and 0 for an empty table.
    EXPECT_EQ(CModelDefStore::IdEnd(), 6);
    // A direct store has to raise the end at once; otherwise a search bounded by it would stop at
    // 5 and miss this entry.
    CModelDefStore::ms_models[CModelDefStore::kCount - 1] = &lastId;
    EXPECT_EQ(CModelDefStore::IdEnd(), CModelDefStore::kCount);
    EXPECT_EQ(CModelDefStore::FindId("far_end"), CModelDefStore::kCount - 1);
    EXPECT_EQ(CModelDefStore::FindId("NEAR"), 5);

    CModelDefStore::Clear();
    EXPECT_EQ(CModelDefStore::IdEnd(), 0);
    EXPECT_EQ(CModelDefStore::Get(CModelDefStore::kCount - 1), nullptr);
    EXPECT_EQ(CModelDefStore::FindId("far_end"), -1);
    EXPECT_EQ(CModelDefStore::FindId("near"), -1);
    // A slot outside the table is no id.
    CModelSlot loose;
    // Slots react to assignment, but this one is not part of the table array, so neither the end
    // nor the name index may change.
    loose = &lastId;
    EXPECT_EQ(CModelDefStore::IdEnd(), 0);
    EXPECT_EQ(CModelDefStore::FindId("far_end"), -1);
}

TEST_F(ModelDefStoreTest, NamesAreCutToTwentyOneCharacters)
{
    CAtomicModelDef* def = CModelDefStore::AddAtomic(1);
    def->SetName("abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(def->name, "abcdefghijklmnopqrstu");
    // The key is made from the shortened name, so it matches the text that is stored.
    EXPECT_EQ(def->nameKey, NameKeyUpperCase("abcdefghijklmnopqrstu"));
}

TEST_F(ModelDefStoreTest, TimedModelsPairByDayAndNightNames)
{
    const struct { const char* first; const char* second; } cases[] = {
        {"tower_nt", "tower_dy"},
        {"tower_dy", "tower_nt"},
        {"tower_dy", "tower_nt2"}, // text after the suffix is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CModelDefStore::Clear();
        // The first definition read finds no partner. The second looks up its own name with the
        // suffix swapped and gets the first one's time info.
        CTimedModelDef* a = CModelDefStore::AddTimed(100);
        a->SetName(c.first);
        EXPECT_EQ(CTimedModelDef::FindPairedModel(&a->timeInfo, c.first), nullptr); // partner not read yet
        CTimedModelDef* b = CModelDefStore::AddTimed(200);
        b->SetName(c.second);
        CModelTimeInfo* partner = CTimedModelDef::FindPairedModel(&b->timeInfo, c.second);
        ASSERT_EQ(partner, &a->timeInfo);
        partner->pairedModel = 200; // what the definition reader does with the answer
        // The search itself fills in the caller's side of the pair; the other side is left to
        // whoever receives the partner.
        EXPECT_EQ(b->timeInfo.pairedModel, 100);
        EXPECT_EQ(a->timeInfo.pairedModel, 200);
    }
    // No suffix, or a partner that is not timed: no pair.
    CModelDefStore::Clear();
    // The swapped name does exist here, but an atomic has no time info to pair with.
    CModelDefStore::AddAtomic(5)->SetName("lamp_dy");
    CTimedModelDef* t = CModelDefStore::AddTimed(6);
    EXPECT_EQ(CTimedModelDef::FindPairedModel(&t->timeInfo, "lamp_nt"), nullptr);
    EXPECT_EQ(CTimedModelDef::FindPairedModel(&t->timeInfo, "lamp"), nullptr);
    EXPECT_EQ(t->timeInfo.pairedModel, -1);
}

TEST_F(ModelDefStoreTest, OwnedCollisionIsSharedNotOwnedWithThePairedModel)
{
    CEntityPools::Create();
    CTimedModelDef* night = CModelDefStore::AddTimed(100);
    CTimedModelDef* day = CModelDefStore::AddTimed(101);
    // Only the night model names its partner, and that is enough for its SetCollision to pass the
    // shape on.
    night->timeInfo.pairedModel = 101;
    CCollisionShape* shape = new CCollisionShape;
    ASSERT_NE(shape, nullptr);
    night->SetCollision(shape, true);
    EXPECT_TRUE(night->flags & CModelDef::FLAG_OWNS_COLLISION);
    EXPECT_EQ(day->colShape, shape);
    EXPECT_FALSE(day->flags & CModelDef::FLAG_OWNS_COLLISION);
    day->ReleaseCollision(); // not owned: only forgets it
    EXPECT_EQ(day->colShape, nullptr);
    EXPECT_EQ(night->colShape, shape);
    night->Shutdown(); // owned: returned to the pool
    EXPECT_EQ(night->colShape, nullptr);
    // The owning flag outlives the shape, so the flag alone doesn't prove that a shape is held;
    // check colShape as well.
    EXPECT_TRUE(night->flags & CModelDef::FLAG_OWNS_COLLISION);
    EXPECT_EQ(CEntityPools::ms_collisionShapePool->CountInUse(), 0);
    CEntityPools::Destroy();
}

TEST_F(ModelDefStoreTest, EffectsAreContiguousStoreRecords)
{
    CAtomicModelDef* a = CModelDefStore::AddAtomic(1);
    CAtomicModelDef* b = CModelDefStore::AddAtomic(2);
    // Records are handed out in order, so these three have indices 0, 1 and 2.
    C2dEffect* r0 = CModelDefStore::NewEffect();
    C2dEffect* r1 = CModelDefStore::NewEffect();
    C2dEffect* r2 = CModelDefStore::NewEffect();
    r1->type = 8;
    r1->SetU32(16, 77);
    a->AddEffect(r0);
    b->AddEffect(r1);
    // A model keeps only its first index and a count, so its records must follow one another:
    // first 1 and count 2 cover records 1 and 2.
    b->AddEffect(r2);
    EXPECT_EQ(a->effectCount, 1);
    EXPECT_EQ(b->firstEffect, 1);
    EXPECT_EQ(b->effectCount, 2);
    EXPECT_EQ(b->GetEffect(0), r1);
    EXPECT_EQ(b->GetEffect(0)->GetU32(16), 77u);
    EXPECT_EQ(b->GetEffect(1), r2);
    EXPECT_EQ(b->GetEffect(2), nullptr);
    EXPECT_EQ(b->GetEffect(-1), nullptr);

    // The store holds 100 records; a record from elsewhere is not attached.
    while (CModelDefStore::NewEffect()) {
    }
    EXPECT_EQ(CModelDefStore::EffectCount(), CModelDefStore::kEffectCapacity);
    C2dEffect outside = {};
    // A record outside the store has no index that could be kept, so the count stays at 1.
    a->AddEffect(&outside);
    EXPECT_EQ(a->effectCount, 1);

    // Shutdown drops the model's effects; Clear empties the store.
    b->Shutdown();
    EXPECT_EQ(b->effectCount, 0);
    EXPECT_EQ(b->firstEffect, -1);
    CModelDefStore::Clear();
    EXPECT_EQ(CModelDefStore::EffectCount(), 0);
}

TEST_F(ModelDefStoreTest, UpgradePartsAreClassifiedByPrefixOnce)
{
    // Bit 15 marks a classified part and the prefix number starts at bit 10. For bntl_a_2 that is
    // 0x8000 + 0x0400, or 0x84C0 with the starting flags.
    const struct { const char* name; uint16_t expect; } cases[] = {
        {"bnt_a_2", 0x8000 | 0 << 10},
        {"bntl_a_2", 0x8000 | 1 << 10}, // "bnt_" does not match it
        {"stereo", 0x8000 | 17 << 10},
        {"hydralics", 0x8000 | 16 << 10},
        {"wheel_sr1", 0x8000 | 0x0100 | 2 << 10},
        {"misc_c_lr", 0x8000 | 0x0100 | 22 << 10},
        {"Wheel_sr1", 0},  // case-sensitive
        {"lamp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAtomicModelDef* def = CModelDefStore::AddAtomic(1);
        // Stale bits are planted in 8 to 14, and bit 15 is kept clear because a set bit 15 would
        // stop the classification. Even lamp, which matches no prefix, must lose the stale bits.
        def->flags |= 0x7F00; // bits 8 to 15 are cleared first
        def->flags &= 0x7FFF;
        def->ClassifyUpgradePart(c.name);
        EXPECT_EQ(def->flags, c.expect | 0x00C0);
        const uint16_t once = def->flags;
        def->ClassifyUpgradePart("stereo");
        // Names that matched nothing leave bit 15 clear, so the second call is still free to
        // classify them.
        if (once & 0x8000) {
            EXPECT_EQ(def->flags, once);
        }
        CModelDefStore::Clear();
    }
}

TEST_F(ModelDefStoreTest, PedVoicesCycleWithinTheirRange)
{
    CPedModelDef* ped = CModelDefStore::AddPed(7);
    ped->firstVoice = 4;
    ped->lastVoice = 6;
    ped->nextVoice = 4;
    int16_t seen[4];
    for (int16_t& v : seen) {
        // The voice advances before it is read, so a start of 4 gives 5, 6, then wraps to 4.
        ped->NextVoice();
        v = ped->nextVoice;
    }
    EXPECT_EQ(seen[0], 5);
    EXPECT_EQ(seen[1], 6);
    EXPECT_EQ(seen[2], 4);
    EXPECT_EQ(seen[3], 5);
    // A first voice of -1 means there is no range, and the next voice becomes -1 instead of
    // staying at 5.
    ped->firstVoice = -1;
    ped->NextVoice();
    EXPECT_EQ(ped->nextVoice, -1);
}

TEST_F(ModelDefStoreTest, AnimationFileNamesConvertToBlocks)
{
    CClumpModelDef* def = CModelDefStore::AddClump(5);
    // The text NULL stands for no animation file and is not stored as a name.
    def->SetAnimFile("NULL");
    EXPECT_EQ(def->animFileName, nullptr);
    def->SetAnimFile("door");
    ASSERT_NE(def->animFileName, nullptr);
    EXPECT_STREQ(def->animFileName, "door");
    EXPECT_EQ(def->GetAnimFileIndex(), -1);
    // Conversion drops the name even when no block matches, so a later call has no name left to
    // try.
    def->ConvertAnimFile(); // no such block loaded
    EXPECT_EQ(def->animFileName, nullptr);
    EXPECT_EQ(def->GetAnimFileIndex(), -1);
}

TEST_F(ModelDefStoreTest, ResetSetsUpTheFixedModels)
{
    CModelDefStore::AddPed(7);
    CModelDefStore::Reset();
    EXPECT_EQ(CModelDefStore::Get(7), nullptr);
    for (int32_t id = 374; id <= 381; ++id) {
        CModelDef* def = CModelDefStore::Get(id);
        ASSERT_NE(def, nullptr) << id;
        EXPECT_EQ(def->GetModelType(), 1);
        EXPECT_FLOAT_EQ(def->drawDistance, 80.0f);
        EXPECT_FALSE(def->flags & CModelDef::FLAG_OWNS_COLLISION);
    }
    // Exactly the eight ids from 374 to 381 are defined; the ped added before the reset is gone.
    EXPECT_EQ(CModelDefStore::CountOfKind(1), 8);
    EXPECT_EQ(CModelDefStore::Get(373), nullptr);
    CModelDefStore::ShutdownAll();
    EXPECT_EQ(CModelDefStore::CountOfKind(1), 0);
}

TEST_F(ModelDefStoreTest, VehicleKindQueries)
{
    CModelDefStore::AddVehicle(400)->vehicleType = 0;
    CModelDefStore::AddVehicle(401)->vehicleType = 5;
    CModelDefStore::AddPed(402);
    EXPECT_TRUE(CModelDefStore::IsCarModel(400));
    EXPECT_FALSE(CModelDefStore::IsBoatModel(400));
    EXPECT_TRUE(CModelDefStore::IsBoatModel(401));
    // Both the ped and the undefined id 403 answer false, so the query needs no check by the
    // caller first.
    EXPECT_FALSE(CModelDefStore::IsCarModel(402));
    EXPECT_FALSE(CModelDefStore::IsCarModel(403));
}

} // namespace
