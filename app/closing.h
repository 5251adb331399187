// The closing sequence that plays after the main menu ends.
#pragma once

#include <cstdint>

void ClosingSequence();
void ShowSloganAndVersion();

// The slogan's random value, 0-4, from a generator seeded with `seed` (the
// time of day in hundredths of a second). Every value is equally likely.
int SloganValue(uint32_t seed);
