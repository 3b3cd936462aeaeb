#pragma once

#include "engine/math/Types.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <glm/vec4.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine::ui {

/// A named picture inside the atlas.
struct SpriteInfo {
    std::string name;
    int x = 0;  ///< pixels in the atlas, top-left
    int y = 0;
    int width = 0;
    int height = 0;
    /// Pixels of each edge (left, bottom, right, top) that a sliced sprite keeps unscaled.
    glm::ivec4 border{0};
    Vec2 uvMin{0.0f};
    Vec2 uvMax{0.0f};
};

/// The interface's sprites packed into one texture at start-up: the toolkit's own shapes
/// and icons drawn in code, plus any PNGs from a folder. Names are case-sensitive.
class SpriteAtlas {
public:
    SpriteAtlas();

    /// Adds or replaces a picture; takes effect at the next Build.
    void AddImage(std::string name, render::Image image, const glm::ivec4& border = glm::ivec4(0));
    /// Every PNG in the folder, named by its file name without extension; unreadable files are
    /// logged and skipped. Returns how many were added.
    int AddFolder(const std::filesystem::path& folder);
    /// The built-in set: "White", "Panel", "Button", "Circle", "Ring", "Star", "Arrow",
    /// "ArrowLeft", "ArrowRight", "Gas Station", "Motorbike", "Lock", "Dot".
    void AddDefaultSprites();
    /// Packs everything added into the texture. False (logged) when it does not fit.
    bool Build();

    /// Null for a name that is not in the atlas.
    const SpriteInfo* Find(std::string_view name) const;
    const std::shared_ptr<render::Texture>& GetTexture() const { return mTexture; }
    size_t GetSpriteCount() const { return mSprites.size(); }

private:
    struct Pending {
        render::Image image;
        glm::ivec4 border{0};
    };
    std::map<std::string, Pending, std::less<>> mPending;
    std::map<std::string, SpriteInfo, std::less<>> mSprites;
    std::shared_ptr<render::Texture> mTexture;
};

}  // namespace engine::ui
