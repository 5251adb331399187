// Empty pictures until their art sources are drawn.
#include "screen/pictures.h"

const CrunchedImage HelpPicture = {nullptr, 0};
const CrunchedImage AboutPicture = {nullptr, 0};
const CrunchedImage HiddenPicture = {nullptr, 0};
