#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <vector>

namespace engine::render {

class MeshRenderer;

/// Tyre marks on the ground: a ring of mark sections drawn as one dynamic, alpha-blended
/// mesh. Each new section continues the strip of the section it names, so a skidding wheel
/// leaves a continuous band; the oldest sections are overwritten once the ring is full.
/// Positions are world space (keep the node at the origin). Adds a MeshRenderer to its node.
class SkidStrip : public Copyable<SkidStrip> {
public:
    struct Section {
        Vec3 position{0.0f};
        Vec3 normal{0.0f, 1.0f, 0.0f};
        Vec3 left{0.0f};
        Vec3 right{0.0f};
        float intensity = 0.0f;  ///< 0..1, drawn as alpha
        int lastIndex = -1;      ///< section this one continues, -1 for a strip start
    };

    explicit SkidStrip(int maxMarks = 1024);
    /// The copy starts empty with the same capacity and look.
    SkidStrip(const SkidStrip& other);

    /// Adds a section at `position` (ground point) and returns its index, which the caller
    /// passes as `lastIndex` next time to continue the strip (-1 starts a new one).
    /// Intensity above 1 is capped; a negative intensity is rejected with -1. A point closer
    /// than minDistance to its predecessor adds nothing and returns `lastIndex`.
    int AddSkidMark(const Vec3& position, const Vec3& normal, float intensity, int lastIndex,
                    float width = 0.275f);
    void Clear();

    int GetMaxMarks() const { return static_cast<int>(mSections.size()); }
    /// Sections written so far, up to GetMaxMarks.
    int GetMarkCount() const { return mCount < GetMaxMarks() ? mCount : GetMaxMarks(); }
    const Section& GetSection(int index) const { return mSections[static_cast<size_t>(index)]; }
    const std::shared_ptr<Mesh>& GetMesh() const { return mMesh; }
    /// Quads (strip pieces) in the mesh after the last rebuild.
    size_t GetQuadCount() const { return mMesh->indices.size() / 6; }

    /// Metres the marks float above the ground, against z-fighting.
    float groundOffset = 0.02f;
    /// Metres a section must be from its predecessor to be added.
    float minDistance = 0.1f;
    Color color = Color(0.08f, 0.08f, 0.08f, 1.0f);

    void Awake() override;
    void LateUpdate() override;
    /// Rebuilds the mesh now if sections changed (LateUpdate does this once per frame).
    void RebuildMesh();

private:
    std::vector<Section> mSections;
    std::vector<uint64_t> mSerials;  // when each section was written; 0 = never
    std::shared_ptr<Mesh> mMesh;
    std::shared_ptr<Material> mMaterial;
    int mCount = 0;
    bool mDirty = false;
};

}  // namespace engine::render
