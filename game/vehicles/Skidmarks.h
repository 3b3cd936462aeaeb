#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"

namespace engine::render {
class SkidStrip;
}

namespace openmoto {

/// The scene's tyre marks: a ring of at most MaxMarks sections drawn as one dynamic mesh
/// (the renderer's SkidStrip on the same node, added at creation). Keep the node at the
/// origin: marks are in world space.
class Skidmarks : public engine::Copyable<Skidmarks> {
public:
    /// The first one to wake; cleared when it is destroyed.
    static Skidmarks* Instance;

    /// Sections kept before the oldest are overwritten; read at creation.
    int MaxMarks = 1024;

    Skidmarks() = default;
    Skidmarks(const Skidmarks& other);
    ~Skidmarks() override;

    void Awake() override;
    void OnDestroy() override;

    /// Adds a section continuing the strip of `LastIndex` (-1 starts a new strip) and
    /// returns its index. Intensity is capped at 1; a negative one is rejected with -1.
    int AddSkidMark(const engine::Vec3& position, const engine::Vec3& normal, float intensity,
                    int LastIndex, float width = 0.275f);

    engine::render::SkidStrip* GetStrip() const { return mStrip.Get(); }

private:
    engine::Ref<engine::render::SkidStrip> mStrip;
};

}  // namespace openmoto
