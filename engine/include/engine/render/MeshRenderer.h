#pragma once

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <optional>

namespace engine::render {

class Renderer;

/// Implemented by components that want to know when a renderer on their node starts or
/// stops being seen by a camera (checked once per rendered frame, headless runs included).
class VisibilityListener {
public:
    virtual ~VisibilityListener() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

/// Draws a mesh with a material at its node. Drawn while enabled and active; culled by the
/// camera's frustum, culling mask (the node's layer) and cull distances, measured from the
/// camera to the nearest point of the renderer's world box.
class MeshRenderer : public Copyable<MeshRenderer> {
public:
    explicit MeshRenderer(std::shared_ptr<Mesh> mesh = nullptr,
                          std::shared_ptr<Material> material = nullptr);
    /// The copy shares the mesh and material, keeps the colour override, and is not visible yet.
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    const std::shared_ptr<Mesh>& GetMesh() const { return mMesh; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mMesh = std::move(mesh); }
    /// Null draws with a default white material.
    const std::shared_ptr<Material>& GetMaterial() const { return mMaterial; }
    void SetMaterial(std::shared_ptr<Material> material) { mMaterial = std::move(material); }

    /// This renderer's colour in place of the material's (a vehicle's paint).
    void SetColor(const Color& color) { mColorOverride = color; }
    void ClearColorOverride() { mColorOverride.reset(); }
    Color GetColor() const;

    bool GetCastShadows() const { return mCastShadows; }
    void SetCastShadows(bool cast) { mCastShadows = cast; }

    /// Metres beyond which this renderer is not drawn (0: no limit of its own; the camera's
    /// cull distance of the node's layer still applies). Small props set a few tens of metres.
    float GetCullDistance() const { return mCullDistance; }
    void SetCullDistance(float metres) { mCullDistance = metres; }

    /// A simpler mesh drawn (and casting shadows) from `switchDistance` metres on; null or
    /// a distance of 0 or less removes it. It should fit inside the near mesh's box, which
    /// culling keeps using.
    void SetFarMesh(std::shared_ptr<Mesh> mesh, float switchDistance);
    const std::shared_ptr<Mesh>& GetFarMesh() const { return mFarMesh; }
    float GetFarMeshDistance() const { return mFarMeshDistance; }
    /// The mesh drawn at that squared distance (m²) from the camera.
    const Mesh* MeshAt(float squaredDistance) const;

    /// Seen by at least one camera in the last rendered frame.
    bool IsVisible() const { return mVisible; }
    /// The mesh's box moved to the node's place; empty at the node without a mesh.
    Bounds GetWorldBounds() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;

    std::shared_ptr<Mesh> mMesh;
    std::shared_ptr<Material> mMaterial;
    std::optional<Color> mColorOverride;
    std::shared_ptr<Mesh> mFarMesh;
    float mFarMeshDistance = 0.0f;
    float mCullDistance = 0.0f;
    bool mCastShadows = true;
    bool mVisible = false;
    bool mSeenThisFrame = false;
    Renderer* mRenderer = nullptr;
    size_t mIndex = 0;  // position in the renderer's list
};

}  // namespace engine::render
