#pragma once
#include <cstdint>

// The player's voice mood 0..9: the column pair of the player's voice lines.
int32_t GetPlayerMood();
// The mood whose column is tried when a mood's column has no lines (5 has no fallback).
int32_t PlayerMoodFallback(int32_t mood);
// Player 0 stands in city area 1 wearing a gang outfit piece.
bool IsPlayerInGangClothes();
