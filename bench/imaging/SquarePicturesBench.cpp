// square_pictures_bench square DIR SIDE OUT: squares every picture of DIR into OUT, one after
// the other in this one process as a package worker does, and prints the time per picture and
// the peak resident memory of the whole run.
// square_pictures_bench one FILE SIDE OUT: squares one picture into the folder OUT and prints
// nothing, so that a script can run one process per picture and measure each, as it measures a
// program that handles one picture per process. A picture that stays as it came is no failure.
// square_pictures_bench start: starts the picture library, squares nothing, and prints the
// peak resident memory: what the process costs before any picture.
// It links the picture step alone, so that its memory is the picture step's.

#include "imaging/ImagingRuntime.h"
#include "imaging/SquarePicture.h"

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

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The picture's bytes in memory, as a download hands them to the picture step.
bool SquareFile(const fs::path& file, int side, const fs::path& out) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const imaging::SquaredPicture result = imaging::SquarePicture(bytes, side);
    if (result.outcome != imaging::SquareOutcome::Squared)
        return false;
    std::ofstream(out / fs::path(file.filename()).replace_extension(".jpg"), std::ios::binary)
        << result.bytes;
    return true;
}

int Square(const fs::path& folder, int side, const fs::path& out) {
    fs::create_directories(out);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    double seconds = 0;
    int squared = 0;
    for (const fs::path& file : files) {
        const auto start = std::chrono::steady_clock::now();
        squared += SquareFile(file, side, out) ? 1 : 0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double n = files.empty() ? 1.0 : static_cast<double>(files.size());
    std::printf("pictures: %zu (squared %d)\nms per picture: %.2f wall, %.2f processor\n"
                "peak resident MB: %.1f\n",
                files.size(), squared, 1000 * seconds / n, 1000 * cpu / n, PeakResidentMegabytes());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "square" && argc == 5)
        return Square(argv[2], std::atoi(argv[3]), argv[4]);
    if (mode == "one" && argc == 5) {
        SquareFile(argv[2], std::atoi(argv[3]), argv[4]);
        return 0;
    }
    if (mode == "start" && argc == 2) {
        if (!imaging::StartImaging())
            return 1;
        std::printf("peak resident MB: %.1f\n", PeakResidentMegabytes());
        return 0;
    }
    std::fputs("usage: square_pictures_bench square DIR SIDE OUT | one FILE SIDE OUT | start\n",
               stderr);
    return 2;
}
