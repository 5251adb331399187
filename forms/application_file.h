// The application files: "DISTRO.APP", "COURIER.APP" and "ARTIST.APP" in the
// current directory, written from FormAnswers in their fixed layouts.
#pragma once

#include <cstdint>

// Creates the file of form `kind` (1 distribution site, 2 courier, 3 artist),
// or cuts an existing one to zero length, and holds it open in
// ApplicationFile without writing anything.
void CreateApplicationFile(int16_t kind);

// Closes the file if it is open, creates it again, writes the kind's layout
// from FormAnswers line by line and closes it. For the distribution-site and
// artist files an empty detail3 is first set to "NoNE!" in FormAnswers.
void WriteApplicationFile(int16_t kind);
