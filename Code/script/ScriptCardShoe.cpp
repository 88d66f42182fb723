/*
 * Fills the shoe with cards in random places and deals them through a wrapping read place. Both
 * methods share places and readIndex, and Deal gives 0 until a Shuffle of at least one deck.
 */
#include "Code/script/ScriptCardShoe.h"

#include <algorithm>

#include "Code/Core/GameRandom.h"

void CScriptCardShoe::Shuffle(int32_t decks)
{
    decks = std::clamp(decks, 0, kMaxDecks);
    int16_t freePlaces[kPlaces];
    for (int32_t i = 0; i < kPlaces; ++i) {
        places[i] = 0;
        freePlaces[i] = static_cast<int16_t>(i);
    }
    // One deck makes left 52, so only places 0..51 are drawn and the 0 at place 52 ends the deal.
    int32_t left = decks * kCardsPerDeck;
    for (int32_t value = 1; value <= kCardsPerDeck; ++value) {
        for (int32_t deck = 0; deck < decks; ++deck) {
            const int32_t k = GameRandomBelow(left);
            places[freePlaces[k]] = static_cast<uint16_t>(value);
            // Closes the gap, so the first left - 1 entries are again exactly the free places.
            std::copy(freePlaces + k + 1, freePlaces + left, freePlaces + k);
            --left;
        }
    }
    readIndex = 0;
}

int32_t CScriptCardShoe::Deal()
{
    if (readIndex < 0 || readIndex >= kPlaces)
        readIndex = 0;
    int32_t card = places[readIndex];
    if (card == 0) {
        card = places[0];
        readIndex = 0;
    }
    readIndex = readIndex + 1 < kPlaces ? readIndex + 1 : 0;
    return card;
}
