#include "engine/render/Renderer.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <cmath>

namespace engine::render {
namespace {

class NullBackend final : public RenderBackend {};

bool InMask(int32_t mask, int layer) {
    return (static_cast<uint32_t>(mask) & (1u << static_cast<uint32_t>(layer))) != 0;
}

template <class T>
void AddUnique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

struct BatchKey {
    uint64_t mesh;
    uint64_t texture;
    bool unlit;
    bool operator<(const BatchKey& o) const {
        return std::tie(mesh, texture, unlit) < std::tie(o.mesh, o.texture, o.unlit);
    }
    bool operator==(const BatchKey& o) const = default;
};

struct Candidate {
    BatchKey key;
    const MeshRenderer* renderer;
};

// Sorts candidates by batch key and writes them out as instanced batches.
void EmitBatches(std::vector<Candidate>& candidates, std::vector<InstanceData>& instances,
                 std::vector<DrawBatch>& out) {
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    for (size_t i = 0; i < candidates.size();) {
        const MeshRenderer& first = *candidates[i].renderer;
        DrawBatch batch;
        batch.mesh = first.GetMesh().get();
        const Material* material = first.GetMaterial().get();
        batch.texture = material != nullptr ? material->texture.get() : nullptr;
        batch.unlit = material != nullptr && material->unlit;
        batch.firstInstance = static_cast<uint32_t>(instances.size());
        size_t j = i;
        for (; j < candidates.size() && candidates[j].key == candidates[i].key; ++j) {
            const MeshRenderer& r = *candidates[j].renderer;
            instances.push_back({r.GetNode().GetLocalToWorldMatrix(), r.GetColor()});
        }
        batch.instanceCount = static_cast<uint32_t>(j - i);
        out.push_back(batch);
        i = j;
    }
}

BatchKey KeyOf(const MeshRenderer& r) {
    const Material* material = r.GetMaterial().get();
    return BatchKey{r.GetMesh()->GetId(),
                    material != nullptr && material->texture ? material->texture->GetId() : 0,
                    material != nullptr && material->unlit};
}

}  // namespace

std::unique_ptr<RenderBackend> MakeNullBackend() {
    return std::make_unique<NullBackend>();
}

Renderer::Renderer(Scene& scene, std::unique_ptr<RenderBackend> backend)
    : mScene(scene), mBackend(backend ? std::move(backend) : MakeNullBackend()) {
    mScene.SetService<Renderer>(this);
    mScene.AddSystem(*this);
}

Renderer::~Renderer() {
    for (Camera* c : mCameras) {
        c->mRenderer = nullptr;
    }
    for (Light* l : mLights) {
        l->mRenderer = nullptr;
    }
    for (MeshRenderer* r : mRenderers) {
        r->mRenderer = nullptr;
    }
    for (ParticleEmitter* e : mEmitters) {
        e->mRenderer = nullptr;
    }
    mScene.RemoveSystem(*this);
    if (mScene.GetService<Renderer>() == this) {
        mScene.SetService<Renderer>(nullptr);
    }
}

void Renderer::SetScreenSize(int width, int height) {
    mScreenWidth = std::max(width, 1);
    mScreenHeight = std::max(height, 1);
}

Camera* Renderer::GetMainCamera() const {
    for (Camera* c : mCameras) {
        if (c->GetNode().CompareTag("MainCamera")) {
            return c;
        }
    }
    return mCameras.empty() ? nullptr : mCameras.front();
}

void Renderer::AddOverlay(OverlayPass& overlay) {
    AddUnique(mOverlays, &overlay);
}

void Renderer::RemoveOverlay(OverlayPass& overlay) {
    std::erase(mOverlays, &overlay);
}

void Renderer::RequestScreenshot(std::filesystem::path path) {
    mScreenshotPath = std::move(path);
}

void Renderer::Register(Camera& camera) {
    camera.mRenderer = this;
    AddUnique(mCameras, &camera);
}

void Renderer::Unregister(Camera& camera) {
    camera.mRenderer = nullptr;
    std::erase(mCameras, &camera);
}

void Renderer::Register(Light& light) {
    light.mRenderer = this;
    AddUnique(mLights, &light);
}

void Renderer::Unregister(Light& light) {
    light.mRenderer = nullptr;
    std::erase(mLights, &light);
}

void Renderer::Register(MeshRenderer& renderer) {
    if (renderer.mRenderer == this) {
        return;
    }
    renderer.mRenderer = this;
    renderer.mIndex = mRenderers.size();
    mRenderers.push_back(&renderer);
}

void Renderer::Unregister(MeshRenderer& renderer) {
    if (renderer.mRenderer != this) {
        return;
    }
    // Swap with the last so that removal stays cheap for cities of thousands of objects.
    const size_t index = renderer.mIndex;
    mRenderers[index] = mRenderers.back();
    mRenderers[index]->mIndex = index;
    mRenderers.pop_back();
    renderer.mRenderer = nullptr;
    renderer.mVisible = false;
    renderer.mSeenThisFrame = false;
}

void Renderer::Register(ParticleEmitter& emitter) {
    emitter.mRenderer = this;
    AddUnique(mEmitters, &emitter);
}

void Renderer::Unregister(ParticleEmitter& emitter) {
    emitter.mRenderer = nullptr;
    std::erase(mEmitters, &emitter);
}

Light* Renderer::GetSun() const {
    return mLights.empty() ? nullptr : mLights.front();
}

CameraView Renderer::BuildView(const Camera& camera) {
    CameraView view;
    const glm::vec4 rect = camera.GetViewportRect();
    view.viewport = glm::ivec4(
        static_cast<int>(std::lround(rect.x * static_cast<float>(mScreenWidth))),
        static_cast<int>(std::lround(rect.y * static_cast<float>(mScreenHeight))),
        std::max(1, static_cast<int>(std::lround(rect.z * static_cast<float>(mScreenWidth)))),
        std::max(1, static_cast<int>(std::lround(rect.w * static_cast<float>(mScreenHeight)))));
    const float aspect = static_cast<float>(view.viewport.z) / static_cast<float>(view.viewport.w);
    view.view = camera.GetViewMatrix();
    view.projection = camera.GetProjectionMatrix(aspect);
    view.viewProjection = view.projection * view.view;
    view.position = camera.GetNode().GetPosition();
    view.farClip = camera.GetFarClipPlane();
    view.clearMode = camera.GetClearMode();
    view.background = camera.GetBackgroundColor();

    const Frustum frustum = Frustum::FromMatrix(view.viewProjection);
    const int32_t mask = camera.GetCullingMask();
    std::vector<Candidate> opaque;
    std::vector<std::pair<float, const MeshRenderer*>> transparent;
    opaque.reserve(mRenderers.size());
    for (MeshRenderer* r : mRenderers) {
        if (!r->GetMesh() || r->GetMesh()->indices.empty() ||
            !InMask(mask, r->GetNode().GetLayer())) {
            continue;
        }
        const Bounds bounds = r->GetWorldBounds();
        if (!frustum.Intersects(bounds)) {
            continue;
        }
        r->mSeenThisFrame = true;
        ++mStats.visibleRenderers;
        const Material* material = r->GetMaterial().get();
        if (material != nullptr && material->transparent) {
            transparent.emplace_back(glm::distance(bounds.GetCenter(), view.position), r);
        } else {
            opaque.push_back({KeyOf(*r), r});
        }
    }
    EmitBatches(opaque, view.instances, view.opaque);
    std::sort(transparent.begin(), transparent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, r] : transparent) {
        DrawBatch batch;
        batch.mesh = r->GetMesh().get();
        batch.texture = r->GetMaterial()->texture.get();
        batch.unlit = r->GetMaterial()->unlit;
        batch.transparent = true;
        batch.firstInstance = static_cast<uint32_t>(view.instances.size());
        batch.instanceCount = 1;
        view.instances.push_back({r->GetNode().GetLocalToWorldMatrix(), r->GetColor()});
        view.transparent.push_back(batch);
    }

    if (const Light* sun = GetSun()) {
        view.hasSun = true;
        view.sunDirection = sun->GetNode().GetForward();
        view.sunColor = sun->GetColor() * sun->GetIntensity();
        view.shadowStrength = sun->GetShadowStrength();
        if (sun->GetShadows() && mSettings.shadowDistance > 0.0f) {
            CollectShadowCasters(view, *sun, camera);
        }
    }

    for (const ParticleEmitter* emitter : mEmitters) {
        if (!InMask(mask, emitter->GetNode().GetLayer())) {
            continue;
        }
        for (const ParticleEmitter::Particle& p : emitter->GetParticles()) {
            const float t = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
            const float size = emitter->SizeAt(t);
            if (!frustum.Intersects(Bounds{p.position - Vec3(size), p.position + Vec3(size)})) {
                continue;
            }
            // Fade in quickly and out slowly so that puffs neither pop nor vanish.
            const float fade = std::min(1.0f, t * 8.0f) * (1.0f - t);
            Color c = p.color;
            c.a *= fade;
            view.billboards.push_back({p.position, size, c});
        }
    }
    std::sort(view.billboards.begin(), view.billboards.end(),
              [&](const Billboard& a, const Billboard& b) {
                  return glm::distance(a.position, view.position) >
                         glm::distance(b.position, view.position);
              });
    mStats.particles += static_cast<int>(view.billboards.size());
    mStats.batches += static_cast<int>(view.opaque.size() + view.transparent.size());
    return view;
}

void Renderer::CollectShadowCasters(CameraView& view, const Light& sun, const Camera& camera) {
    const Vec3 dir = glm::normalize(sun.GetNode().GetForward());
    const float radius = mSettings.shadowDistance * 0.5f;
    const Vec3 centre =
        camera.GetNode().GetPosition() + camera.GetNode().GetForward() * (radius * 0.9f);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 lightView = glm::lookAtLH(Vec3(0.0f), dir, up);
    Vec3 c = Vec3(lightView * glm::vec4(centre, 1.0f));
    // Snap the box to whole shadow-map texels so that shadow edges do not crawl as the
    // camera moves.
    const float texel = 2.0f * radius / static_cast<float>(std::max(mSettings.shadowMapSize, 1));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float depth = 400.0f;
    const Mat4 lightProjection = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius,
                                                 c.y + radius, c.z - depth, c.z + depth);
    view.lightViewProjection = lightProjection * lightView;
    view.shadows = true;

    const Frustum frustum = Frustum::FromMatrix(view.lightViewProjection);
    const int32_t mask = camera.GetCullingMask();
    std::vector<Candidate> casters;
    for (MeshRenderer* r : mRenderers) {
        if (!r->GetCastShadows() || !r->GetMesh() || r->GetMesh()->indices.empty() ||
            !InMask(mask, r->GetNode().GetLayer())) {
            continue;
        }
        const Material* material = r->GetMaterial().get();
        if (material != nullptr && (material->transparent || material->unlit)) {
            continue;
        }
        if (frustum.Intersects(r->GetWorldBounds())) {
            casters.push_back({BatchKey{r->GetMesh()->GetId(), 0, false}, r});
        }
    }
    mStats.shadowCasters += static_cast<int>(casters.size());
    EmitBatches(casters, view.instances, view.shadowCasters);
}

void Renderer::NotifyVisibility() {
    std::vector<Ref<MeshRenderer>> changed;
    for (MeshRenderer* r : mRenderers) {
        if (r->mSeenThisFrame != r->mVisible) {
            r->mVisible = r->mSeenThisFrame;
            changed.emplace_back(r);
        }
        r->mSeenThisFrame = false;
    }
    // Listeners may switch renderers on or off, so they run after the walk.
    for (const Ref<MeshRenderer>& ref : changed) {
        MeshRenderer* r = ref.Get();
        if (r == nullptr) {
            continue;
        }
        const bool visible = r->mVisible;
        Node& node = r->GetNode();
        for (size_t i = 0; i < node.GetComponentCount(); ++i) {
            if (auto* listener = dynamic_cast<VisibilityListener*>(node.GetComponentAt(i))) {
                if (visible) {
                    listener->OnBecameVisible();
                } else {
                    listener->OnBecameInvisible();
                }
            }
        }
    }
}

void Renderer::OnRender() {
    mStats = RenderStats{};
    mBackend->BeginFrame(mScreenWidth, mScreenHeight);
    std::vector<Camera*> cameras = mCameras;
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        return a->GetDepth() < b->GetDepth();
    });
    for (Camera* camera : cameras) {
        CameraView view = BuildView(*camera);
        ++mStats.cameras;
        mBackend->DrawView(view, mSettings);
    }
    NotifyVisibility();

    mOverlayList.Clear();
    for (OverlayPass* overlay : std::vector<OverlayPass*>(mOverlays)) {
        overlay->BuildOverlay(mOverlayList, mScreenWidth, mScreenHeight);
    }
    mBackend->DrawOverlay(mOverlayList);

    if (mScreenshotPath) {
        std::optional<Image> frame = mBackend->ReadFrame();
        if (!frame) {
            log::Warning("No screenshot: nothing is drawn in a headless run");
        } else {
            if (WritePng(*mScreenshotPath, *frame)) {
                log::Info("Screenshot written to {}", mScreenshotPath->string());
            }
            mLastCapture = std::move(frame);
        }
        mScreenshotPath.reset();
    }
    mBackend->EndFrame();
    mStats.drawCalls = mBackend->GetDrawCallCount();
}

}  // namespace engine::render
