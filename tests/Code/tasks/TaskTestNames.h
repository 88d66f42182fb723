#pragma once
// Names several task tests share.
#include <cstdint>

#include "Code/tasks/Task.h"
#include "tests/TestConstants.h"

// The gun the tests set up: outside the skill-dependent types, so skill 1 reads record 33.
inline constexpr int32_t kGunType = 33;
// The decision group of gang members.
inline constexpr int32_t kGangsGroup = 52;

// The task's type id, -1 for none.
inline int32_t TypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }
