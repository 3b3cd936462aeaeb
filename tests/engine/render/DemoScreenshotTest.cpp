// Starts the demo under a virtual X server with the software renderer and checks parts of its
// screenshot, so that a black or empty frame is caught. The checks are loose on purpose:
// drivers differ in the last bits of a colour.

#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace engine::render {
namespace {

struct Region {
    int x0, y0, x1, y1;
};

Color Mean(const Image& image, const Region& r) {
    Color sum(0, 0, 0, 0);
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            const Color c = image.GetPixel(x, y);
            sum = Color(sum.r + c.r, sum.g + c.g, sum.b + c.b, 0);
            ++n;
        }
    }
    return Color(sum.r / static_cast<float>(n), sum.g / static_cast<float>(n),
                 sum.b / static_cast<float>(n));
}

template <class Pred>
int Count(const Image& image, const Region& r, Pred pred) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            n += pred(image.GetPixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DemoScreenshot, TheDemoDrawsSkySceneAndInterfaceUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (tools/setup-deps.sh installs the xvfb package)";
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("openmoto-demo-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path png = dir / "frame.png";
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 timeout 90 xvfb-run -a -s '-screen 0 1280x720x24' '" +
        std::string(OPENMOTO_BINARY) + "' --demo --frames 20 --dt 0.0333 --data-dir '" +
        dir.string() + "' --screenshot '" + png.string() + "' > '" + (dir / "run.txt").string() +
        "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << ReadAll(dir / "run.txt");
    const std::optional<Image> image = LoadImageFile(png);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 1280);
    ASSERT_EQ(image->height, 720);

    // The start button (orange, bottom right) and the fuel bar (green, top right).
    const Color button = Mean(*image, {1060, 612, 1200, 626});
    EXPECT_GT(button.r, 0.8f);
    EXPECT_NEAR(button.g, 0.69f, 0.15f);
    EXPECT_LT(button.b, 0.3f);
    const Color fuel = Mean(*image, {950, 40, 990, 52});
    EXPECT_GT(fuel.g, fuel.r + 0.25f);
    // Yellow colour spans in the Chinese message.
    EXPECT_GT(Count(*image, {30, 30, 580, 190},
                    [](const Color& c) { return c.r > 0.8f && c.g > 0.8f && c.b < 0.4f; }),
              100);
    // Sky at the top of the frame and a lit, varied street scene below it.
    EXPECT_GT(Count(*image, {0, 0, 1280, 200},
                    [](const Color& c) { return c.b > c.r + 0.1f && c.b > 0.55f; }),
              800);
    const Color street = Mean(*image, {640, 220, 1000, 440});
    EXPECT_GT(street.r + street.g + street.b, 0.45f);
    EXPECT_GT(Count(*image, {640, 220, 1000, 440},
                    [&](const Color& c) { return std::abs(c.g - street.g) > 0.08f; }),
              2000);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine::render
