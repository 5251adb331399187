// Empty pictures until their art sources are drawn.
#include "screen/pictures.h"

const CrunchedImage HiddenPicture = {nullptr, 0};
