// square_pictures_bench write DIR COUNT: writes COUNT of the simulator's main pictures (JPEG,
// PNG with transparency, two-frame GIF, CMYK JPEG; six sizes from 480 × 320 to 1600 × 1000)
// into DIR.
// square_pictures_bench square DIR SIDE OUT: squares every picture of DIR into OUT, one after
// the other as a package worker does, and prints the time per picture and the peak resident
// memory.

#include "imaging/SquarePicture.h"
#include "simulator/SamplePictures.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Write(const fs::path& folder, int count) {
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

int Square(const fs::path& folder, int side, const fs::path& out) {
    fs::create_directories(out);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    double seconds = 0;
    int squared = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto start = std::chrono::steady_clock::now();
        const imaging::SquaredPicture result = imaging::SquarePicture(bytes, side);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.outcome == imaging::SquareOutcome::Squared) {
            ++squared;
            std::ofstream(out / file.filename().replace_extension(".jpg"), std::ios::binary)
                << result.bytes;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double n = files.empty() ? 1.0 : static_cast<double>(files.size());
    std::printf("pictures: %zu (squared %d)\nms per picture: %.2f wall, %.2f processor\n"
                "peak resident MB: %.1f\n",
                files.size(), squared, 1000 * seconds / n, 1000 * cpu / n,
                usage.ru_maxrss / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return Write(argv[2], std::atoi(argv[3]));
    if (mode == "square" && argc == 5)
        return Square(argv[2], std::atoi(argv[3]), argv[4]);
    std::fputs("usage: square_pictures_bench write DIR COUNT | square DIR SIDE OUT\n", stderr);
    return 2;
}
