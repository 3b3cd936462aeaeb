#pragma once

#include "engine/render/Image.h"

#include <cstdint>
#include <memory>

namespace engine::render {

/// A picture the renderer can sample. The pixels stay in memory (headless runs never upload
/// them); the backend uploads again whenever the version changes. Shared by the materials,
/// sprites and texture widgets that show it.
class Texture {
public:
    enum class Filter : uint8_t { Linear, Nearest };
    enum class Wrap : uint8_t { Clamp, Repeat };

    explicit Texture(Image image, Filter filter = Filter::Linear, Wrap wrap = Wrap::Clamp);
    static std::shared_ptr<Texture> Create(Image image, Filter filter = Filter::Linear,
                                           Wrap wrap = Wrap::Clamp) {
        return std::make_shared<Texture>(std::move(image), filter, wrap);
    }

    const Image& GetImage() const { return mImage; }
    /// Edit the pixels, then call MarkChanged.
    Image& EditImage() { return mImage; }
    void SetImage(Image image);
    void MarkChanged() { ++mVersion; }

    int GetWidth() const { return mImage.width; }
    int GetHeight() const { return mImage.height; }
    Filter GetFilter() const { return mFilter; }
    Wrap GetWrap() const { return mWrap; }
    /// Unique for the life of the process; backends key their uploads by it.
    uint64_t GetId() const { return mId; }
    uint64_t GetVersion() const { return mVersion; }

private:
    Image mImage;
    Filter mFilter;
    Wrap mWrap;
    uint64_t mId;
    uint64_t mVersion = 1;
};

}  // namespace engine::render
