#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// A leaf of any type id, for the tests that only ask which tasks a ped runs; it agrees to stop unless told not to.
class TypedLeaf : public CTaskSimple {
public:
    explicit TypedLeaf(int32_t type, bool agrees = true) : type(type), agrees(agrees) {}
    CTask* Duplicate() const override { return new TypedLeaf(type, agrees); }
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return agrees; }
    bool Perform(CPedEntity*) override { return false; }
    int32_t type;
    bool agrees;
};
