// Workers squaring pictures at the same moment: each gets what it would get alone, and none
// waits for ever for its turn.

#include "PictureTestSupport.h"
#include "imaging/ImagingRuntime.h"
#include "imaging/SquarePicture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(SquarePicturesAtOnce, FiveWorkersGetWhatOneGets) {
    // Small pictures (the simulator's other products), quick to square many times.
    const std::vector<std::string> names = {"main-1-0.png", "main-1-3.jpg", "main-1-4.gif",
                                            "main-cmyk-1-2.jpg"};
    std::vector<std::string> pictures;
    std::vector<std::string> alone;
    for (const std::string& name : names) {
        pictures.push_back(imaging_test::Sample(name));
        alone.push_back(imaging::SquarePicture(pictures.back(), 750).bytes);
        ASSERT_FALSE(alone.back().empty()) << name;
    }
    // Pictures that stay as they came return early; they give their turn back too.
    const std::string notAPicture = "<html></html>";
    const std::string tooLarge = imaging_test::ClaimingSize(pictures[1], 20000, 20000);

    constexpr int kWorkers = 5;
    std::vector<std::vector<std::string>> results(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            imaging::SquarePicture(notAPicture, 750);
            imaging::SquarePicture(tooLarge, 750);
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                const std::size_t at = (i + static_cast<std::size_t>(w)) % pictures.size();
                results[static_cast<std::size_t>(w)].push_back(
                    imaging::SquarePicture(pictures[at], 750).bytes);
            }
            imaging::ReleaseImagingThreadState();
        });
    for (std::thread& worker : workers)
        worker.join();

    for (int w = 0; w < kWorkers; ++w) {
        const auto& got = results[static_cast<std::size_t>(w)];
        ASSERT_EQ(got.size(), pictures.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            const std::size_t at = (k + static_cast<std::size_t>(w)) % pictures.size();
            EXPECT_TRUE(got[k] == alone[at]) << "worker " << w << ", " << names[at];
        }
    }
}
