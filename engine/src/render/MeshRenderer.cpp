/*
 * Makes a node drawable by pairing a mesh with a material, and registers it with the scene's
 * Renderer while enabled. It also answers what to draw: the colour, the mesh for a given distance
 * and the bounds in world space.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

namespace engine::render {

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
    : mMesh(std::move(mesh)), mMaterial(std::move(material)) {}

// The copy refers to the same mesh and material objects. mRenderer is left out, since a
// registration belongs to one instance.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Copyable<MeshRenderer>(other),
      mMesh(other.mMesh),
      mMaterial(other.mMaterial),
      mColorOverride(other.mColorOverride),
      mFarMesh(other.mFarMesh),
      mFarMeshDistance(other.mFarMeshDistance),
      mCullDistance(other.mCullDistance),
      mCastShadows(other.mCastShadows) {}

MeshRenderer::~MeshRenderer() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

// An override wins over the material, and white stands in when there is neither.
Color MeshRenderer::GetColor() const {
    if (mColorOverride) {
        return *mColorOverride;
    }
    return mMaterial ? mMaterial->color : Color::White();
}

// A null mesh or a distance of zero or less switches the far mesh off.
void MeshRenderer::SetFarMesh(std::shared_ptr<Mesh> mesh, float switchDistance) {
    if (!mesh || switchDistance <= 0.0f) {
        mFarMesh.reset();
        mFarMeshDistance = 0.0f;
        return;
    }
    mFarMesh = std::move(mesh);
    mFarMeshDistance = switchDistance;
}

// Takes the squared distance to avoid a square root: a switch distance of 10 takes effect from
// 100. An empty far mesh is ignored, and the result may be null when no main mesh is set.
const Mesh* MeshRenderer::MeshAt(float squaredDistance) const {
    if (mFarMesh && !mFarMesh->indices.empty() &&
        squaredDistance >= mFarMeshDistance * mFarMeshDistance) {
        return mFarMesh.get();
    }
    return mMesh.get();
}

Bounds MeshRenderer::GetWorldBounds() const {
    if (!mMesh) {
        const Vec3 p = GetNode().GetPosition();
        // Without a mesh, the bounds shrink to a single point at the node's position.
        return Bounds{p, p};
    }
    return mMesh->GetBounds().Transformed(GetNode().GetLocalToWorldMatrix());
}

void MeshRenderer::OnEnable() {
    if (Renderer* renderer = GetScene().GetService<Renderer>()) {
        renderer->Register(*this);
    }
}

void MeshRenderer::OnDisable() {
    if (mRenderer != nullptr) {
        mRenderer->Unregister(*this);
    }
}

}  // namespace engine::render
