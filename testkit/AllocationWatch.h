#pragma once
#include <cstddef>

namespace testkit {

// Records the largest single heap allocation that any thread makes while the watch lives. It rides on the
// sanitizer allocator's hooks: in a build without them Available() is false and Largest() stays 0.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool Available();
    size_t Largest() const;
};

} // namespace testkit
