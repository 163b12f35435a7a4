// BMP reading through SDL's own BMP loader (every bit depth and RLE), then
// converted to 32-bit pixels.

#include "KImageCodecs.h"

#include <SDL.h>

#include <cstring>

bool kimage::decodeBmp(const uint8_t* data, size_t size, KImage& out, std::string& error)
{
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
    SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!loaded) {
        error = SDL_GetError();
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        error = SDL_GetError();
        return false;
    }
    bool ok = checkSize(argb->w, argb->h, error) && SDL_LockSurface(argb) == 0;
    if (ok) {
        out.width = argb->w;
        out.height = argb->h;
        out.format = KImage::kArgb32;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; y++)
            std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width],
                        static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                        static_cast<size_t>(out.width) * 4);
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return ok;
}
