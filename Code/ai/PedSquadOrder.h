#pragma once
#include <cstdint>

class CPedSquadOrders;

// INTERIM: a squad order that the response to a squad event returns (fights against a ped, a gang or a squad); its
// pool and its kinds come with the squad responses, so no order is made yet.
class CPedSquadOrder {
public:
    virtual ~CPedSquadOrder() = default;
    // Plans the squad's response templates.
    virtual void Assign(CPedSquadOrders* orders) = 0;
    // The per-frame step: the order itself, or null once it has finished.
    virtual CPedSquadOrder* Update(CPedSquadOrders* orders) = 0;
    virtual int32_t KindId() const = 0;
};
