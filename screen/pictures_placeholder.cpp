// Empty pictures until the art pipeline lands.
#include "screen/pictures.h"

const CrunchedImage MainPicture = {nullptr, 0};
const CrunchedImage HelpPicture = {nullptr, 0};
const CrunchedImage AboutPicture = {nullptr, 0};
const CrunchedImage HiddenPicture = {nullptr, 0};
const CrunchedImage ClosingPicture = {nullptr, 0};
const CrunchedImage DistroFormPicture = {nullptr, 0};
const CrunchedImage CourierFormPicture = {nullptr, 0};
const CrunchedImage ArtistFormPicture = {nullptr, 0};
