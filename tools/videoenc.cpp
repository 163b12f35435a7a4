// vo-videoenc: encodes raw RGBA frames into an Ogg Theora clip, for the
// demo's videos (scripts/make-demo-video).
//   vo-videoenc FRAMES.rgba WIDTH HEIGHT FPS OUT.ogv
// The input holds whole frames of WIDTH x HEIGHT x 4 bytes, one after another.

#include "TheoraWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: vo-videoenc FRAMES.rgba WIDTH HEIGHT FPS OUT.ogv\n");
        return 2;
    }
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]), fps = std::atoi(argv[4]);
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frameBytes = static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4;
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "vo-videoenc: cannot read %s\n", argv[1]);
        return 1;
    }
    if (frameBytes == 0 || fps <= 0 || bytes.size() < frameBytes || bytes.size() % frameBytes != 0) {
        std::fprintf(stderr, "vo-videoenc: %s does not hold whole %dx%d frames\n", argv[1], w, h);
        return 1;
    }
    TheoraWriter writer(w, h, fps, 48);
    if (!writer.ok()) {
        std::fprintf(stderr, "vo-videoenc: the encoder refused %dx%d at %d fps\n", w, h, fps);
        return 1;
    }
    const size_t frames = bytes.size() / frameBytes;
    for (size_t k = 0; k < frames; k++)
        writer.addFrame(reinterpret_cast<const uint8_t*>(bytes.data()) + k * frameBytes, k + 1 == frames);
    std::ofstream out(argv[5], std::ios::binary);
    out.write(writer.bytes.data(), static_cast<std::streamsize>(writer.bytes.size()));
    if (!out) {
        std::fprintf(stderr, "vo-videoenc: cannot write %s\n", argv[5]);
        return 1;
    }
    std::printf("%s: %zu frames, %zu bytes\n", argv[5], frames, writer.bytes.size());
    return 0;
}
