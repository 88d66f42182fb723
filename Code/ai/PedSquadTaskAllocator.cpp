#include "Code/ai/PedSquadTaskAllocator.h"

namespace {

class CPedSquadTaskAllocator0 : public CPedSquadTaskAllocator {
public:
    // INTERIM: the kind-0 allocator's templates; it writes none yet.
    void Assign(CPedSquad*, CPedEntity*) const override {}
    int32_t KindId() const override { return 0; }
};

class CPedSquadTaskAllocator1 : public CPedSquadTaskAllocator {
public:
    // INTERIM: the kind-1 allocator's templates; it writes none yet.
    void Assign(CPedSquad*, CPedEntity*) const override {}
    int32_t KindId() const override { return 1; }
};

class CPedSquadTaskAllocator2 : public CPedSquadTaskAllocator {
public:
    // INTERIM: the kind-2 allocator's templates; it writes none yet.
    void Assign(CPedSquad*, CPedEntity*) const override {}
    int32_t KindId() const override { return 2; }
};

class CPedSquadTaskAllocator3 : public CPedSquadTaskAllocator {
public:
    // INTERIM: the kind-3 allocator's templates; it writes none yet.
    void Assign(CPedSquad*, CPedEntity*) const override {}
    int32_t KindId() const override { return 3; }
};

class CPedSquadTaskAllocator4 : public CPedSquadTaskAllocator {
public:
    // INTERIM: the kind-4 allocator's templates; it writes none yet.
    void Assign(CPedSquad*, CPedEntity*) const override {}
    int32_t KindId() const override { return 4; }
};

class CPedSquadTaskAllocator5 : public CPedSquadTaskAllocator {
public:
    // INTERIM: the kind-5 allocator's templates; it writes none yet.
    void Assign(CPedSquad*, CPedEntity*) const override {}
    int32_t KindId() const override { return 5; }
};

const CPedSquadTaskAllocator0 allocator0;
const CPedSquadTaskAllocator1 allocator1;
const CPedSquadTaskAllocator2 allocator2;
const CPedSquadTaskAllocator3 allocator3;
const CPedSquadTaskAllocator4 allocator4;
const CPedSquadTaskAllocator5 allocator5;

} // namespace

const CPedSquadTaskAllocator* const CPedSquadTaskAllocator::defaultAllocators[kKinds] = {
    &allocator0, &allocator1, &allocator2, &allocator3, &allocator4, &allocator5,
};

const CPedSquadTaskAllocator* CPedSquadTaskAllocator::OfKind(int32_t kind)
{
    return kind >= 0 && kind < kKinds ? defaultAllocators[kind] : nullptr;
}
