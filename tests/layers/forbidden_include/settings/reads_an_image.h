#pragma once

// A settings header that reaches up into image/: what the include check
// must refuse.
#include "image/hex_image.h"
#include "text/hex_text.h"
