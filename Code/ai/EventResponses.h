#pragma once
#include <cstdint>

class CPedEntity;
class CWorldEntity;
class CPedEventResponder;
class CEventAttractiveVehicle;
class CEventAttractor;
class CEventBuildingContact;
class CEventDeadBody;
class CEventHurt;
class CEventKind18;
class CEventKind25;
class CEventKind26;
class CEventKind3;
class CEventKind31;
class CEventKind4;
class CEventKind43;
class CEventKind44;
class CEventKind45;
class CEventKind46;
class CEventKind50;
class CEventKind51;
class CEventKind56;
class CEventKind58;
class CEventKind64;
class CEventKind65;
class CEventKind70;
class CEventKind72;
class CEventKind75;
class CEventObjectContact;
class CEventPedComing;
class CEventPedContact;
class CEventPoliceCarEntered;
class CEventPulledOutOfVehicle;
class CEventScriptOrder;
class CEventShotFired;
class CEventShotLine;
class CEventTalkPartner;
class CEventThrownOffBike;
class CEventVehicleBoarded;
class CEventVehicleBurning;
class CEventVehicleComing;
class CEventVehicleContact;
class CEventVehicleHarmed;
class CEventVehicleWrecked;
class CEventWithEntity;

// The response builders of the event responder, one per event type with a response. Each fills the responder's
// task fields for the event (nothing when the event or the ped's state asks for none); the ped's current primary
// and leaf tasks are looked up where a builder needs them.

void RespondToVehicleContact(CPedEventResponder& responder, const CEventVehicleContact& event);
void RespondToPedContact(CPedEventResponder& responder, const CEventPedContact& event);
void RespondToPlayerContact(CPedEventResponder& responder, const CEventKind3& event);
void RespondToContactAsPlayer(CPedEventResponder& responder, const CEventKind4& event);
void RespondToObjectContact(CPedEventResponder& responder, const CEventObjectContact& event);
void RespondToBuildingContact(CPedEventResponder& responder, const CEventBuildingContact& event);
void RespondToVehicleComing(CPedEventResponder& responder, const CEventVehicleComing& event);
void RespondToPedComing(CPedEventResponder& responder, const CEventPedComing& event);
void RespondToKind44(CPedEventResponder& responder, const CEventKind44& event);
void RespondToKind46(CPedEventResponder& responder, const CEventKind46& event);
void RespondToKind56(CPedEventResponder& responder, const CEventKind56& event);
void RespondToThrownOffBike(CPedEventResponder& responder, const CEventThrownOffBike& event);
void RespondToHurt(CPedEventResponder& responder, const CEventHurt& event);
void RespondToRevival(CPedEventResponder& responder, const CEventKind18& event);
void RespondToVehicleWrecked(CPedEventResponder& responder, const CEventVehicleWrecked& event);
void RespondToKnockBack(CPedEventResponder& responder, const CEventKind64& event);
void RespondToVehicleBurning(CPedEventResponder& responder, const CEventVehicleBurning& event);
void RespondToDeadBody(CPedEventResponder& responder, const CEventDeadBody& event);
void RespondToShotFired(CPedEventResponder& responder, const CEventShotFired& event);
void RespondToKind31(CPedEventResponder& responder, const CEventKind31& event);
void RespondToThreat(CPedEventResponder& responder, const CEventWithEntity& event);
void RespondToRecognition(CPedEventResponder& responder, const CEventWithEntity& event);
void RespondToKind43(CPedEventResponder& responder, const CEventKind43& event);
void RespondToShotLine(CPedEventResponder& responder, const CEventShotLine& event);
void RespondToKind50(CPedEventResponder& responder, const CEventKind50& event);
void RespondToKind51(CPedEventResponder& responder, const CEventKind51& event);
void RespondToKind65(CPedEventResponder& responder, const CEventKind65& event);
void RespondToKind72(CPedEventResponder& responder, const CEventKind72& event);
void RespondToPulledOutOfVehicle(CPedEventResponder& responder, const CEventPulledOutOfVehicle& event);
void RespondToPoliceCarEntered(CPedEventResponder& responder, const CEventPoliceCarEntered& event);
void RespondToVehicleBoarded(CPedEventResponder& responder, const CEventVehicleBoarded& event);
void RespondToVehicleHarmed(CPedEventResponder& responder, const CEventVehicleHarmed& event);
void RespondToKind45(CPedEventResponder& responder, const CEventKind45& event);
void RespondToKind75(CPedEventResponder& responder, const CEventKind75& event);
void RespondToTalkPartner(CPedEventResponder& responder, const CEventTalkPartner& event);
void RespondToAttractiveVehicle(CPedEventResponder& responder, const CEventAttractiveVehicle& event);
void RespondToKind25(CPedEventResponder& responder, const CEventKind25& event);
void RespondToKind26(CPedEventResponder& responder, const CEventKind26& event);
void RespondToAttractor(CPedEventResponder& responder, const CEventAttractor& event);
void RespondToScriptOrder(CPedEventResponder& responder, const CEventScriptOrder& event);
void RespondToKind58(CPedEventResponder& responder, const CEventKind58& event);
void RespondToPartnerTask(CPedEventResponder& responder, const CEventKind70& event);

class CEvent;
// The response toward an attacker ped by the event's chosen response type.
void RespondToAttacker(CPedEventResponder& responder, const CEvent& event, CPedEntity* attacker);

// The kill bookkeeping (victim, killer or null, weapon type, fatal-blow flag): a kill by a player counts on the
// current player's record, in the kill frenzy and for the squads; a kill with the player's vehicle in the statistics;
// any other kill in the kill frenzy.
void RecordPedKill(CPedEntity* victim, CWorldEntity* killer, int32_t weaponType, uint8_t fatalBlow);
