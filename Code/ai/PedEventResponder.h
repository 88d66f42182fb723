#pragma once

class CEvent;

// INTERIM: the contact-class test of the event responder: event types 1 to 6, 12, 13, 33, 44, 46, 56, 59, 67, 74
// and 93 (false for no event).
bool IsCollisionClassEvent(const CEvent* event);
