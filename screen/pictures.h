// The eight built-in pictures. Each is made at build time from its source
// under art/ (see "Pictures" in README.md) and drawn with UncrunchImage.
#pragma once

#include "screen/crunch.h"

extern const CrunchedImage MainPicture;
extern const CrunchedImage HelpPicture;
extern const CrunchedImage AboutPicture;
extern const CrunchedImage HiddenPicture;
extern const CrunchedImage ClosingPicture;
extern const CrunchedImage DistroFormPicture;
extern const CrunchedImage CourierFormPicture;
extern const CrunchedImage ArtistFormPicture;
