#pragma once
#include <cstdint>

// The script's card shoe: up to six decks of 52 cards (values 1..52) in random places, dealt in order.
class CScriptCardShoe {
public:
    static constexpr int32_t kCardsPerDeck = 52;
    static constexpr int32_t kMaxDecks = 6;
    static constexpr int32_t kPlaces = kCardsPerDeck * kMaxDecks;   // 312

    // Empties the shoe and puts every card of the decks (at most six) into a random free place; dealing starts at
    // place 0.
    static void Shuffle(int32_t decks);
    // The card at the read place; an empty place restarts at place 0 and deals that one. The read place then moves
    // on, back to 0 after the last.
    static int32_t Deal();

    inline static uint16_t places[kPlaces] = {};
    inline static int32_t readIndex = 0;
};
