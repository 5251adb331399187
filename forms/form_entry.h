// The three application forms.
#pragma once

#include <cstdint>

// Runs form `kind` (1 distribution site, 2 courier, 3 artist) from its
// picture to its key prompt; returns with the cursor hidden.
void RunForm(int16_t kind);
