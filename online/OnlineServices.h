#pragma once

// True while the online service is transferring the player's profile statistics.
bool OnlineIsProfileStatsBusy();
