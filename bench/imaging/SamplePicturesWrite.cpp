// sample_pictures_write DIR COUNT: writes COUNT of the simulator's main pictures (JPEG, PNG
// with transparency, two-frame GIF, CMYK JPEG; six sizes from 480 × 320 to 1600 × 1000) into
// DIR, for square_pictures_bench.

#include "simulator/SamplePictures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: sample_pictures_write DIR COUNT\n", stderr);
        return 2;
    }
    const fs::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    fs::create_directories(folder);
    const char* kinds[] = {"jpg", "png", "jpg", "gif", "jpg"};
    for (int i = 0; i < count; ++i) {
        const std::string kind = kinds[i % 5];
        const bool cmyk = i % 10 == 2;
        const std::string name = std::string(cmyk ? "main-cmyk-" : "main-") + "67" +
                                 std::to_string(i) + "-" + std::to_string((i / 5) % 6) + "." + kind;
        const auto picture = simulator::SamplePicture(name);
        if (!picture) {
            std::fprintf(stderr, "no picture for %s\n", name.c_str());
            return 1;
        }
        std::ofstream(folder / name, std::ios::binary) << *picture;
    }
    return 0;
}
