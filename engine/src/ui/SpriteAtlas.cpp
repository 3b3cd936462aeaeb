/*
 * Collects named images, drawn from formulas or loaded from PNG files, and packs them into one
 * square texture. Adding an image only places it in mPending; Build then packs the set, fills
 * mSprites with pixel and texture coordinates and uploads the result. Find reads mSprites, so an
 * image added after a Build stays unknown until the next one. The pending images are kept, which
 * lets a later Build pack old and new together. The built-in shapes combine signed distances: the
 * minimum joins two shapes, the maximum intersects them, and negation turns a shape inside out.
 */
#include "engine/ui/SpriteAtlas.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <stb_rect_pack.h>

#include <cmath>
#include <functional>
#include <vector>

namespace engine::ui {
namespace {

using render::Image;

/// Draws a shape given as a signed distance (negative inside, in pixels) with a soft edge.
Image Shape(int w, int h, const std::function<float(float x, float y)>& distance,
            Color color = Color::White()) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Half a pixel is added to sample at the pixel's centre.
            const float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Spreads the edge over one pixel: distance -0.5 is fully covered, 0 is half covered
            // and 0.5 is empty.
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage > 0.0f) {
                image.SetPixel(x, y, color.WithAlpha(color.a * coverage));
            }
        }
    }
    return image;
}

// Measures the distance to a box shrunk by r, then subtracts r, which rounds the corners. With
// centre 32, half size 31 and r 16, the point (32, 1) has qy = 31 - 15 = 16, and 16 - 16 = 0 puts
// it on the edge. The radius must not exceed either half size.
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::abs(x - cx) - (hw - r);
    const float qy = std::abs(y - cy) - (hh - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// Signed distance to a simple polygon (any winding): the nearest edge, negative inside.
float Polygon(float x, float y, const std::vector<Vec2>& points) {
    const Vec2 p(x, y);
    float nearest = 1e9f;
    bool inside = false;
    // Starting j at the last point includes the edge that closes the outline. Neighbouring points
    // must differ, or the projection divides zero by zero.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Vec2 a = points[j];
        const Vec2 b = points[i];
        const Vec2 e = b - a;
        const float t = std::clamp(glm::dot(p - a, e) / glm::dot(e, e), 0.0f, 1.0f);
        nearest = std::min(nearest, glm::length(p - (a + e * t)));
        // Counts the edges crossed by a ray to the right; an odd count means inside. Comparing
        // both ends with the same strict test counts a shared corner once and skips horizontal
        // edges, which would divide by zero.
        if ((b.y > y) != (a.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x) {
            inside = !inside;
        }
    }
    return inside ? -nearest : nearest;
}

Image Union(const std::vector<Image>& layers) {
    // The first layer sets the size, so the list must not be empty and the layers should match in
    // size. Later layers are blended in list order.
    Image out = layers.front();
    for (size_t i = 1; i < layers.size(); ++i) {
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                out.BlendPixel(x, y, layers[i].GetPixel(x, y));
            }
        }
    }
    return out;
}

std::vector<Vec2> Star(float cx, float cy, float outer, float inner) {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        // Ten points in steps of 36 degrees alternate between the outer and inner radius. The
        // first lies at cy - outer, which is the top because y runs down the image.
        const float angle = glm::pi<float>() * static_cast<float>(i) / 5.0f;
        const float r = (i % 2 == 0) ? outer : inner;
        points.emplace_back(cx + std::sin(angle) * r, cy - std::cos(angle) * r);
    }
    return points;
}

}  // namespace

// A one-pixel white texture exists from the start, so Build can replace its contents without a
// null check.
SpriteAtlas::SpriteAtlas() : mTexture(render::Texture::Create(Image(1, 1, Color::White()))) {}

void SpriteAtlas::AddImage(std::string name, Image image, const glm::ivec4& border) {
    // A repeated name replaces the earlier image, so the order of the adding calls decides which
    // one is packed.
    mPending[std::move(name)] = Pending{std::move(image), border};
}

// Takes the PNG files directly in the folder and names each sprite by its file stem: "coin.png"
// becomes "coin". Files that fail to load are left out of the returned count.
int SpriteAtlas::AddFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        log::Warning("Sprite folder {} does not exist", folder.string());
        return 0;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes the loading order repeatable.
    std::sort(files.begin(), files.end());
    int added = 0;
    for (const auto& file : files) {
        if (std::optional<Image> image = render::LoadImageFile(file)) {
            AddImage(file.stem().string(), std::move(*image));
            ++added;
        }
    }
    return added;
}

void SpriteAtlas::AddDefaultSprites() {
    AddImage("White", Image(4, 4, Color::White()), glm::ivec4(1));
    // The box runs from 1 to 63 and its corners curve for 16 pixels, up to 17. The border of 20
    // keeps the curves out of the stretched middle.
    AddImage("Panel",
             Shape(64, 64, [](float x, float y) { return RoundedBox(x, y, 32, 32, 31, 31, 16); }),
             glm::ivec4(20));
    AddImage(
        "Button",
        Union(
            {Shape(
                 64, 64, [](float x, float y) { return RoundedBox(x, y, 32, 32, 31, 31, 14); },
                 Color(0.78f, 0.78f, 0.8f)),
             Shape(64, 64, [](float x, float y) { return RoundedBox(x, y, 32, 30, 29, 27, 12); })}),
        glm::ivec4(18));
    AddImage("Circle", Shape(64, 64, [](float x, float y) { return Circle(x, y, 32, 32, 31); }));
    AddImage("Dot", Shape(16, 16, [](float x, float y) { return Circle(x, y, 8, 8, 7); }));
    AddImage("Ring", Shape(64, 64, [](float x, float y) {
                 // The absolute value turns the disc into its outline; subtracting 3 gives a band
                 // from radius 25 to 31.
                 return std::abs(Circle(x, y, 32, 32, 28)) - 3.0f;
             }));
    AddImage("Star",
             Shape(64, 64, [](float x, float y) { return Polygon(x, y, Star(32, 34, 31, 13)); }));
    const std::vector<Vec2> up = {{32, 4},  {60, 40}, {42, 40}, {42, 60},
                                  {22, 60}, {22, 40}, {4, 40}};
    AddImage("Arrow", Shape(64, 64, [&](float x, float y) { return Polygon(x, y, up); }));
    AddImage("ArrowLeft", Shape(64, 64, [](float x, float y) {
                 return Polygon(x, y, {{44, 6}, {50, 12}, {30, 32}, {50, 52}, {44, 58}, {18, 32}});
             }));
    AddImage("ArrowRight", Shape(64, 64, [](float x, float y) {
                 return Polygon(x, y, {{20, 6}, {46, 32}, {20, 58}, {14, 52}, {34, 32}, {14, 12}});
             }));
    AddImage("Gas Station", Shape(64, 64, [](float x, float y) {
                 const float body = RoundedBox(x, y, 26, 36, 14, 22, 3);
                 const float window = RoundedBox(x, y, 26, 24, 8, 6, 1);
                 const float hose = std::abs(RoundedBox(x, y, 46, 34, 6, 16, 5)) - 2.0f;
                 // The second term is negative to the right of x = 40, so the maximum keeps only
                 // that part of the outline.
                 const float cut = std::max(hose, -(x - 40.0f));
                 // The maximum with the negated window cuts a hole in the body, and the minimum
                 // adds the hose.
                 return std::min(std::max(body, -window), cut);
             }));
    AddImage("Motorbike", Shape(64, 64, [](float x, float y) {
                 const float rear = std::abs(Circle(x, y, 14, 44, 10)) - 2.5f;
                 const float front = std::abs(Circle(x, y, 50, 44, 10)) - 2.5f;
                 const float body = Polygon(
                     x, y, {{16, 30}, {34, 26}, {44, 22}, {50, 42}, {44, 42}, {36, 36}, {20, 40}});
                 const float bar = RoundedBox(x, y, 44, 18, 6, 2, 1);
                 return std::min({rear, front, body, bar});
             }));
    AddImage("Lock", Shape(64, 64, [](float x, float y) {
                 const float body = RoundedBox(x, y, 32, 42, 20, 16, 4);
                 // A ring 7 pixels thick, cut off below y = 30. The body starts at y = 26, so the
                 // two overlap and leave no gap.
                 const float shackle =
                     std::max(std::abs(Circle(x, y, 32, 24, 12)) - 3.5f, y - 30.0f);
                 return std::min(body, shackle);
             }));
}

bool SpriteAtlas::Build() {
    std::vector<std::string> names;
    std::vector<stbrp_rect> rects;
    for (const auto& [name, pending] : mPending) {
        stbrp_rect r{};
        // The id leads from a packed rectangle back to its name.
        r.id = static_cast<int>(names.size());
        r.w = pending.image.width + 2;  // a pixel of padding against bleeding
        r.h = pending.image.height + 2;
        rects.push_back(r);
        names.push_back(name);
    }
    int size = 256;
    for (; size <= 4096; size *= 2) {
        // One node per pixel of width lets the packer work without rounding widths up. Each
        // attempt starts with a fresh context, and the size doubles from 256 until the set fits.
        std::vector<stbrp_node> nodes(static_cast<size_t>(size));
        stbrp_context context;
        stbrp_init_target(&context, size, size, nodes.data(), static_cast<int>(nodes.size()));
        for (stbrp_rect& r : rects) {
            r.was_packed = 0;
        }
        if (rects.empty() ||
            stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) == 1) {
            break;
        }
    }
    if (size > 4096) {
        log::Error("The interface sprites do not fit into one 4096-pixel atlas");
        // Leaves before anything is replaced, so the previous sprites and texture stay in use
        // after a failure.
        return false;
    }
    Image atlas(size, size);
    // Pointers handed out earlier by Find become invalid here.
    mSprites.clear();
    for (const stbrp_rect& r : rects) {
        const std::string& name = names[static_cast<size_t>(r.id)];
        const Pending& p = mPending[name];
        // The offset of 1 places the image inside its padding, which the coordinates below leave
        // out.
        atlas.Blit(p.image, r.x + 1, r.y + 1);
        SpriteInfo info;
        info.name = name;
        info.x = r.x + 1;
        info.y = r.y + 1;
        info.width = p.image.width;
        info.height = p.image.height;
        info.border = p.border;
        const float inv = 1.0f / static_cast<float>(size);
        // At x = 1 and width 64 in a 256-pixel atlas, u runs from 1/256 to 65/256.
        info.uvMin = Vec2(static_cast<float>(info.x) * inv, static_cast<float>(info.y) * inv);
        info.uvMax = Vec2(static_cast<float>(info.x + info.width) * inv,
                          static_cast<float>(info.y + info.height) * inv);
        mSprites[name] = info;
    }
    // Changes the existing texture object instead of creating a new one, so pointers to it held by
    // quads remain valid.
    mTexture->SetImage(std::move(atlas));
    return true;
}

// Returns null for an unknown name. The pointer refers into mSprites, so fetch it again after a
// Build.
const SpriteInfo* SpriteAtlas::Find(std::string_view name) const {
    auto it = mSprites.find(name);
    return it == mSprites.end() ? nullptr : &it->second;
}

}  // namespace engine::ui
