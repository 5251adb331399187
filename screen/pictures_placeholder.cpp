// Empty pictures until their art sources are drawn.
#include "screen/pictures.h"

const CrunchedImage AboutPicture = {nullptr, 0};
const CrunchedImage HiddenPicture = {nullptr, 0};
