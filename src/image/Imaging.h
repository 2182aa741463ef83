// The picture subsystem's public face, the one image header other folders include: the
// Image (a 16- or 32-bit bitmap with its own DC and the pixel routines, loading GIF and
// JPEG files), the kept scaled picture, the GIF decoder's first-frame and all-frames
// reads, and the message boxes of picture loading with their observer. What is not named
// here (the whole-file read, the JPEG loader, the memory reader) is the image folder's
// own business.
#pragma once

#include "image/Gif.h"
#include "image/Image.h"
#include "image/ImageMessages.h"
#include "image/PictureSetScale.h"
#include "image/ScaledPicture.h"
