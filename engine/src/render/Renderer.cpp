/*
 * Builds each frame as plain data and hands it to a backend to draw. OnRender turns every
 * registered camera, lowest depth first, into a view of culled and batched instances, shadow
 * casters and billboards, then reports visibility changes and collects the overlays. A hash over
 * that data is compared with the one from the last drawn frame, and an equal frame is skipped
 * unless a redraw or a screenshot is wanted. Registered components point back at the renderer, and
 * its destructor clears those pointers.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>

namespace engine::render {
namespace {

class NullBackend final : public RenderBackend {};

bool InMask(int32_t mask, int layer) {
    // Unsigned on both sides so that layer 31 is an ordinary bit; the layer must lie in 0 to 31.
    return (static_cast<uint32_t>(mask) & (1u << static_cast<uint32_t>(layer))) != 0;
}

template <class T>
void AddUnique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

// Fog hides everything past its end completely (the shaders end it at the far plane at the
// latest), so what lies wholly beyond is left out: squared metres, infinite without fog.
float FogHiddenBeyond2(const RenderSettings& settings, float farClip) {
    if (!settings.fog || settings.fogEnd <= 0.0f) {
        return std::numeric_limits<float>::infinity();
    }
    const float end = std::min(settings.fogEnd, farClip);
    // Squared to compare directly with SquaredDistanceTo: a fog end of 300 with a far plane at 200
    // gives 40000.
    return end * end;
}

// Renderers with equal keys can share one instanced draw. Resource ids start at 1, so texture 0
// means untextured and sorts first.
struct BatchKey {
    uint64_t mesh;
    uint64_t texture;
    bool unlit;
    bool operator<(const BatchKey& o) const {
        // Texture first: the backend switches shader variants between untextured and
        // textured surfaces, so each kind comes in one run.
        return std::tie(texture, mesh, unlit) < std::tie(o.texture, o.mesh, o.unlit);
    }
    bool operator==(const BatchKey& o) const = default;
};

// A renderer that passed culling and waits to be batched. The pointers are borrowed and serve only
// while the view is being built; extent is filled in for opaque candidates alone.
struct Candidate {
    BatchKey key;
    const MeshRenderer* renderer;
    const Mesh* mesh;     // the near or the far one
    float extent = 0.0f;  // squared diagonal of the world box, m²
};

// Word-at-a-time mixing: fast enough to fingerprint every instance of a city each frame.
class Hasher {
public:
    void Add(const void* data, size_t bytes) {
        if (bytes == 0) {
            Mix(0);  // empty lists still mark their place
            return;
        }
        const auto* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t word = 0;
            // Copied rather than cast, because the data need not be aligned for a 64-bit read.
            std::memcpy(&word, p + i, 8);
            Mix(word);
        }
        uint64_t tail = 0;
        if (i < bytes) {
            std::memcpy(&tail, p + i, bytes - i);
        }
        // The low byte of the length goes into the top of the last word, so three zero bytes and
        // five zero bytes hash differently. The tail holds at most 7 bytes, which on a
        // little-endian machine leaves that top byte free.
        Mix(tail ^ (static_cast<uint64_t>(bytes) << 56));
    }
    template <class T>
    void AddValue(const T& value) {
        // The raw bytes of the value are hashed, so a type with pointers inside would be hashed by
        // address and not by content.
        static_assert(std::is_trivially_copyable_v<T>);
        Add(&value, sizeof(T));
    }
    void AddColor(const Color& c) { Add(&c, sizeof(Color)); }
    uint64_t Get() const { return mHash; }

private:
    void Mix(uint64_t word) {
        // A multiplication carries changes only towards the higher bits, so the shift below folds
        // the high half back down. The multiplier is odd, which keeps the step reversible and
        // loses no information.
        mHash = (mHash ^ word) * 0x9E3779B97F4A7C15ull;
        mHash ^= mHash >> 31;
    }
    uint64_t mHash = 0xCBF29CE484222325ull;
};

// Hashes ids and versions instead of addresses: an edit in place raises the version, and a new
// object at a reused address has a new id.
void AddBatches(Hasher& h, const std::vector<DrawBatch>& batches) {
    for (const DrawBatch& b : batches) {
        h.AddValue(b.mesh != nullptr ? b.mesh->GetId() : 0);
        h.AddValue(b.mesh != nullptr ? b.mesh->GetVersion() : 0);
        h.AddValue(b.texture != nullptr ? b.texture->GetId() : 0);
        h.AddValue(b.texture != nullptr ? b.texture->GetVersion() : 0);
        h.AddValue(static_cast<uint32_t>(b.unlit) | (static_cast<uint32_t>(b.transparent) << 1));
        h.AddValue(b.firstInstance);
        h.AddValue(b.instanceCount);
    }
}

// Sorts candidates by batch key and writes them out as instanced batches.
void EmitBatches(std::vector<Candidate>& candidates, std::vector<InstanceData>& instances,
                 std::vector<DrawBatch>& out) {
    // Reorders the caller's list in place and appends instances in that same order. BuildView
    // relies on this when it walks its candidates and the finished batches side by side.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    for (size_t i = 0; i < candidates.size();) {
        const MeshRenderer& first = *candidates[i].renderer;
        DrawBatch batch;
        batch.mesh = candidates[i].mesh;
        const Material* material = first.GetMaterial().get();
        batch.texture = material != nullptr ? material->texture.get() : nullptr;
        batch.unlit = material != nullptr && material->unlit;
        // The instance list may already hold entries, as when shadow casters follow the camera's
        // own instances, so the batch starts at the current end and not at zero.
        batch.firstInstance = static_cast<uint32_t>(instances.size());
        size_t j = i;
        // Takes in the whole run of equal keys: keys A, A, B give a batch of two and then a batch
        // of one.
        for (; j < candidates.size() && candidates[j].key == candidates[i].key; ++j) {
            const MeshRenderer& r = *candidates[j].renderer;
            instances.push_back({r.GetNode().GetLocalToWorldMatrix(), r.GetColor()});
        }
        batch.instanceCount = static_cast<uint32_t>(j - i);
        out.push_back(batch);
        i = j;
    }
}

// The mesh comes in separately because a renderer may be showing its far mesh, and only instances
// of the same mesh can share a draw.
BatchKey KeyOf(const MeshRenderer& r, const Mesh& mesh) {
    const Material* material = r.GetMaterial().get();
    return BatchKey{mesh.GetId(),
                    material != nullptr && material->texture ? material->texture->GetId() : 0,
                    material != nullptr && material->unlit};
}

}  // namespace

std::unique_ptr<RenderBackend> MakeNullBackend() {
    return std::make_unique<NullBackend>();
}

Renderer::Renderer(Scene& scene, std::unique_ptr<RenderBackend> backend)
    : mScene(scene), mBackend(backend ? std::move(backend) : MakeNullBackend()) {
    // The renderer is reachable through the scene from here on, which is how emitters find it in
    // OnEnable.
    mScene.SetService<Renderer>(this);
    mScene.AddSystem(*this);
    // A headless backend has no device to judge, so the tier keeps its initial value.
    if (!mBackend->IsHeadless()) {
        mDefaultTier = DefaultTierForDevice(mBackend->GetDeviceName());
        log::Info("Graphics tier {} by default on {}", TierName(mDefaultTier),
                  mBackend->GetDeviceName());
    }
    mQuality = RenderQuality::ForTier(mDefaultTier);
}

void Renderer::SetQuality(const RenderQuality& quality) {
    mQuality = quality;
    mQuality.renderScale = std::clamp(quality.renderScale, 0.5f, 1.0f);
    // Any count below 4 becomes 1 and any higher one becomes 4, so 2 gives 1 and 9 gives 4.
    mQuality.shadowSamples = quality.shadowSamples >= 4 ? 4 : 1;
    // CollectShadowCasters clamps the map size between 256 and this value, and std::clamp needs
    // the upper bound to be no smaller than the lower.
    mQuality.maxShadowMapSize = std::max(quality.maxShadowMapSize, 256);
    // The quality is not part of the frame signature, so without this a still picture would keep
    // its old look.
    mForceDraw = true;
}

// Components may outlive the renderer. With their pointers cleared they do not call Unregister on
// a destroyed object later.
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
    // Another renderer may have taken the service slot in the meantime, and its entry must stay.
    if (mScene.GetService<Renderer>() == this) {
        mScene.SetService<Renderer>(nullptr);
    }
}

void Renderer::SetScreenSize(int width, int height) {
    mScreenWidth = std::max(width, 1);
    mScreenHeight = std::max(height, 1);
}

// The first registered camera with the tag wins, then the first registered camera of any tag; null
// when there is none.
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

// Kept until the next OnRender, which then draws even an unchanged frame. A second request before
// that replaces the first.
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
    // The back pointer doubles as the membership test, which spares the linear search that
    // AddUnique does for the shorter lists.
    if (renderer.mRenderer == this) {
        return;
    }
    renderer.mRenderer = this;
    // Must equal the renderer's position in mRenderers at all times, since Unregister uses it
    // without searching.
    renderer.mIndex = mRenderers.size();
    mRenderers.push_back(&renderer);
}

void Renderer::Unregister(MeshRenderer& renderer) {
    if (renderer.mRenderer != this) {
        return;
    }
    // Swap with the last so that removal stays cheap for cities of thousands of objects.
    const size_t index = renderer.mIndex;
    // Removing B from A, B, C leaves A, C, with C now at index 1. When the renderer is itself the
    // last, it is assigned to itself and popped, which is still right.
    mRenderers[index] = mRenderers.back();
    mRenderers[index]->mIndex = index;
    mRenderers.pop_back();
    renderer.mRenderer = nullptr;
    // Cleared so that a renderer registered again counts as newly visible once a camera sees it.
    // Listeners are not called from here.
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

// The light registered first acts as the sun; when it unregisters, the next one takes over.
Light* Renderer::GetSun() const {
    return mLights.empty() ? nullptr : mLights.front();
}

// Gathers all that one camera draws. A single instance array serves the whole view: opaque batches
// first, then transparent ones, then shadow casters, each batch holding its offset. Batches carry
// raw mesh and texture pointers, so those resources must live until the frame is drawn.
CameraView Renderer::BuildView(const Camera& camera) {
    CameraView view;
    // The rectangle is in fractions of the screen: a width of 0.5 on 1280 pixels gives 640. The
    // minimum of one pixel keeps the aspect ratio free of a division by zero.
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
    const float fogHidden2 = FogHiddenBeyond2(mSettings, view.farClip);
    std::vector<Candidate> opaque;
    std::vector<std::pair<float, Candidate>> transparent;
    opaque.reserve(mRenderers.size());
    for (MeshRenderer* r : mRenderers) {
        const int layer = r->GetNode().GetLayer();
        // The null test has to come before the index test, and both come before the bounds, which
        // need a mesh.
        if (!r->GetMesh() || r->GetMesh()->indices.empty() || !InMask(mask, layer)) {
            continue;
        }
        const Bounds bounds = r->GetWorldBounds();
        if (!frustum.Intersects(bounds)) {
            continue;
        }
        // Measured to the nearest point of the box, so a huge ground mesh around the camera has
        // distance 0 and stays, however far away its centre is.
        const float distance2 = bounds.SquaredDistanceTo(view.position);
        if (distance2 > fogHidden2 || !WithinCullDistance(distance2, r->GetCullDistance(),
                                                          camera.GetLayerCullDistance(layer))) {
            ++mStats.distanceCulled;
            continue;
        }
        const Mesh* mesh = r->MeshAt(distance2);
        if (mesh != r->GetMesh().get()) {
            ++mStats.farMeshes;
        }
        // One camera is enough to set this; NotifyVisibility reads it after all cameras are done.
        // The count below is per camera, so a renderer seen by two cameras adds two.
        r->mSeenThisFrame = true;
        ++mStats.visibleRenderers;
        const Material* material = r->GetMaterial().get();
        if (material != nullptr && material->transparent) {
            // Transparent surfaces are kept with their distance and drawn one by one, because
            // blending depends on the order and batching by key would break it.
            transparent.emplace_back(glm::distance(bounds.GetCenter(), view.position),
                                     Candidate{KeyOf(*r, *mesh), r, mesh});
        } else {
            const Vec3 size = bounds.GetSize();
            // The squared diagonal is enough for ordering by size: a box of 3 by 4 by 0 gives 25.
            opaque.push_back({KeyOf(*r, *mesh), r, mesh, glm::dot(size, size)});
        }
    }
    EmitBatches(opaque, view.instances, view.opaque);
    // Small things first: they mostly stand in front of big ones (props before buildings,
    // buildings before the ground), so the depth test spares shading what they hide.
    std::vector<float> batchExtent(view.opaque.size(), 0.0f);
    {
        // Runs over the candidates in step with the batches, which works because EmitBatches left
        // them in instance order. The largest member counts: extents 4 and 100 make the batch 100.
        size_t c = 0;
        for (size_t b = 0; b < view.opaque.size(); ++b) {
            for (uint32_t k = 0; k < view.opaque[b].instanceCount; ++k, ++c) {
                batchExtent[b] = std::max(batchExtent[b], opaque[c].extent);
            }
        }
    }
    std::vector<size_t> order(view.opaque.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stable, so batches of equal extent keep their texture-first order. Indices are sorted and
    // the batches copied afterwards; the instances stay put because each batch carries its own
    // offset.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return batchExtent[a] < batchExtent[b]; });
    std::vector<DrawBatch> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) {
        sorted.push_back(view.opaque[i]);
    }
    view.opaque = std::move(sorted);
    // Farthest first, so that nearer surfaces blend over those behind them.
    std::sort(transparent.begin(), transparent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, c] : transparent) {
        const MeshRenderer* r = c.renderer;
        DrawBatch batch;
        batch.mesh = c.mesh;
        // The material cannot be null here, since only renderers with a transparent material enter
        // this list.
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
        // A zero shadow distance would give a box without width, and the texel snapping would then
        // divide by zero.
        if (sun->GetShadows() && mQuality.shadows &&
            mSettings.shadowDistance * mQuality.shadowDistanceScale > 0.0f) {
            CollectShadowCasters(view, *sun, camera);
        }
    }

    for (const ParticleEmitter* emitter : mEmitters) {
        if (!InMask(mask, emitter->GetNode().GetLayer())) {
            continue;
        }
        for (const ParticleEmitter::Particle& p : emitter->GetParticles()) {
            // The fraction of life used up, 0 at birth and 1 at the end; it drives both size and
            // fade.
            const float t = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
            const float size = emitter->SizeAt(t);
            if (!frustum.Intersects(Bounds{p.position - Vec3(size), p.position + Vec3(size)})) {
                continue;
            }
            // Fade in quickly and out slowly so that puffs neither pop nor vanish.
            const float fade = std::min(1.0f, t * 8.0f) * (1.0f - t);
            // The fade peaks at 0.875 when t is 1/8 and then falls in a straight line: 0.5 at half
            // the lifetime, 0 at its end.
            Color c = p.color;
            c.a *= fade;
            view.billboards.push_back({p.position, size, c});
        }
    }
    // Billboards of all emitters are sorted together, farthest first, so that overlapping clouds
    // from different emitters blend in the right order.
    std::sort(view.billboards.begin(), view.billboards.end(),
              [&](const Billboard& a, const Billboard& b) {
                  return glm::distance(a.position, view.position) >
                         glm::distance(b.position, view.position);
              });
    mStats.particles += static_cast<int>(view.billboards.size());
    mStats.batches += static_cast<int>(view.opaque.size() + view.transparent.size());
    return view;
}

// Fits an orthographic box to the area ahead of the camera as seen from the sun, and batches what
// may cast a shadow into it. The casters' instances go to the end of the view's list, so this must
// run after the camera's own batches are written.
void Renderer::CollectShadowCasters(CameraView& view, const Light& sun, const Camera& camera) {
    const Vec3 dir = glm::normalize(sun.GetNode().GetForward());
    // Half the width of the box: a distance of 100 at scale 0.8 gives a radius of 40. The centre
    // then lies 36 ahead of the camera, which leaves a margin of 4 behind it along the view
    // direction.
    const float radius = mSettings.shadowDistance * mQuality.shadowDistanceScale * 0.5f;
    const int mapSize = std::clamp(mSettings.shadowMapSize, 256, mQuality.maxShadowMapSize);
    const Vec3 centre =
        camera.GetNode().GetPosition() + camera.GetNode().GetForward() * (radius * 0.9f);
    // A sun shining almost straight down is parallel to the Y axis, and a look-at matrix cannot be
    // built from parallel vectors, so Z takes over as up.
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The eye sits at the origin and not at the box centre. The light's axes then depend on the
    // sun's direction alone, which gives the snapping below a grid that stays put while the camera
    // moves.
    const Mat4 lightView = glm::lookAtLH(Vec3(0.0f), dir, up);
    Vec3 c = Vec3(lightView * glm::vec4(centre, 1.0f));
    // Snap the box to whole shadow-map texels so that shadow edges do not crawl as the
    // camera moves.
    const float texel = 2.0f * radius / static_cast<float>(mapSize);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Reaches this far both towards the sun and away from it, so that tall objects between the sun
    // and the box still cast into it.
    const float depth = 400.0f;
    const Mat4 lightProjection = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius,
                                                 c.y + radius, c.z - depth, c.z + depth);
    view.lightViewProjection = lightProjection * lightView;
    view.shadowMapSize = mapSize;

    // Tested against the light's box instead of the camera's frustum, because an object outside
    // the picture can throw a shadow into it.
    const Frustum frustum = Frustum::FromMatrix(view.lightViewProjection);
    const int32_t mask = camera.GetCullingMask();
    const float fogHidden2 = FogHiddenBeyond2(mSettings, view.farClip);
    std::vector<Candidate> casters;
    for (MeshRenderer* r : mRenderers) {
        const int layer = r->GetNode().GetLayer();
        if (!r->GetCastShadows() || !r->GetMesh() || r->GetMesh()->indices.empty() ||
            !InMask(mask, layer)) {
            continue;
        }
        const Material* material = r->GetMaterial().get();
        // Transparent and unlit surfaces cast no shadow, whatever the renderer's own switch says.
        if (material != nullptr && (material->transparent || material->unlit)) {
            continue;
        }
        const Bounds bounds = r->GetWorldBounds();
        if (!frustum.Intersects(bounds)) {
            continue;
        }
        // What the camera does not draw casts no shadow either, so nothing is seen to
        // darken the ground under an object that is not there.
        const float distance2 = bounds.SquaredDistanceTo(view.position);
        if (distance2 > fogHidden2 || !WithinCullDistance(distance2, r->GetCullDistance(),
                                                          camera.GetLayerCullDistance(layer))) {
            continue;
        }
        // The distance is taken from the camera and not from the light, so the shadow comes from
        // the same near or far mesh that the camera shows.
        const Mesh* mesh = r->MeshAt(distance2);
        // Texture and unlit flag are left out of the key, so all casters with the same mesh fall
        // into one batch whatever their paint.
        casters.push_back({BatchKey{mesh->GetId(), 0, false}, r, mesh});
    }
    // Nothing casts: no shadow pass, and no shadow lookups while shading.
    if (casters.empty()) {
        return;
    }
    view.shadows = true;
    mStats.shadowCasters += static_cast<int>(casters.size());
    const size_t first = view.instances.size();
    EmitBatches(casters, view.instances, view.shadowCasters);

    // Fingerprints what goes into the depth map: the light matrix, the map size, the batches and
    // the casters' transforms. FrameSignature takes this key in as well.
    Hasher h;
    h.AddValue(view.lightViewProjection);
    h.AddValue(mapSize);
    AddBatches(h, view.shadowCasters);
    // Only where the casters are: their paint does not show in a depth map.
    for (size_t i = first; i < view.instances.size(); ++i) {
        h.AddValue(view.instances[i].model);
    }
    view.shadowKey = h.Get();
}

// Compares what the cameras saw in this frame with the state last reported, so listeners hear
// about changes only. It has to follow the last BuildView, or a renderer seen just by a later
// camera would count as hidden.
void Renderer::NotifyVisibility() {
    std::vector<Ref<MeshRenderer>> changed;
    for (MeshRenderer* r : mRenderers) {
        if (r->mSeenThisFrame != r->mVisible) {
            r->mVisible = r->mSeenThisFrame;
            // Held by Ref instead of a raw pointer, because an earlier listener may destroy a
            // renderer further down the list; the null test below skips such entries.
            changed.emplace_back(r);
        }
        // Cleared for every renderer, changed or not, so that the next frame starts from unseen.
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
        // The count is read again on each pass, since a listener may add or remove components of
        // the node.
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

// Condenses all that shapes the picture into one number. Any new input to drawing must be added
// here or must set mForceDraw, as SetQuality does; otherwise the window goes on showing the old
// picture.
uint64_t Renderer::FrameSignature(const std::vector<CameraView>& views) const {
    Hasher h;
    h.AddValue(mScreenWidth);
    h.AddValue(mScreenHeight);
    for (const CameraView& v : views) {
        h.AddValue(v.viewProjection);
        h.AddValue(v.position);
        h.AddValue(v.viewport);
        h.AddValue(v.farClip);
        h.AddValue(v.clearMode);
        h.AddColor(v.background);
        // Covers the shadow casters' transforms and colours too, because they sit at the end of
        // the same list.
        h.Add(v.instances.data(), v.instances.size() * sizeof(InstanceData));
        AddBatches(h, v.opaque);
        AddBatches(h, v.transparent);
        h.Add(v.billboards.data(), v.billboards.size() * sizeof(Billboard));
        h.AddValue(v.hasSun);
        h.AddValue(v.sunDirection);
        h.AddColor(v.sunColor);
        h.AddValue(v.shadowStrength);
        // The key has meaning only when shadows are on, so a fixed 0 stands in otherwise.
        h.AddValue(v.shadows ? v.shadowKey : 0);
    }
    const RenderSettings& s = mSettings;
    for (const Color& c : {s.ambient, s.fogColor, s.skyTop, s.skyHorizon, s.skyGround}) {
        h.AddColor(c);
    }
    h.AddValue(s.fog);
    h.AddValue(s.fogStart);
    h.AddValue(s.fogEnd);
    const DrawList2D& list = mOverlayList;
    // Vertices are hashed by content, so overlays may rebuild their lists each frame and an
    // unchanged menu still gives the same signature.
    h.Add(list.vertices.data(), list.vertices.size() * sizeof(DrawList2D::Vertex));
    h.Add(list.indices.data(), list.indices.size() * sizeof(uint32_t));
    for (const DrawList2D::Command& cmd : list.commands) {
        h.AddValue(cmd.texture != nullptr ? cmd.texture->GetId() : 0);
        h.AddValue(cmd.texture != nullptr ? cmd.texture->GetVersion() : 0);
        h.AddValue(cmd.firstIndex);
        h.AddValue(cmd.indexCount);
        h.AddValue(cmd.clip);
        h.AddValue(cmd.clipRect);
    }
    return h.Get();
}

void Renderer::OnRender() {
    mStats = RenderStats{};
    // Sorts a copy, because GetMainCamera and its fallback depend on the registration order. The
    // sort is stable, so cameras of equal depth draw in that order.
    std::vector<Camera*> cameras = mCameras;
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        return a->GetDepth() < b->GetDepth();
    });
    std::vector<CameraView> views;
    views.reserve(cameras.size());
    for (Camera* camera : cameras) {
        views.push_back(BuildView(*camera));
        ++mStats.cameras;
    }
    NotifyVisibility();

    mOverlayList.Clear();
    // Walks a copy of the list, so an overlay may add or remove passes while it is being built.
    for (OverlayPass* overlay : std::vector<OverlayPass*>(mOverlays)) {
        overlay->BuildOverlay(mOverlayList, mScreenWidth, mScreenHeight);
    }

    // A menu or a paused game looks the same frame after frame: the window keeps showing
    // the last picture, and neither the GPU nor a software rasteriser touches a pixel.
    Window* window = mScene.GetService<Window>();
    if (window != nullptr && window->TakeRedrawRequest()) {
        // Stays set until a frame is really drawn.
        mForceDraw = true;
    }
    const uint64_t signature = FrameSignature(views);
    // Reached after the views and overlays are built: a skipped frame saves the drawing, not the
    // culling. The path check keeps a pending screenshot from being passed over.
    if (mSkipUnchanged && !mForceDraw && !mScreenshotPath && signature == mLastSignature) {
        if (window != nullptr) {
            window->SkipNextPresent();
        }
        return;
    }
    mForceDraw = false;
    mLastSignature = signature;
    mStats.drawn = true;

    FrameSetup setup;
    setup.width = mScreenWidth;
    setup.height = mScreenHeight;
    setup.quality = mQuality;
    // Only the first view matters, as later ones draw on top. It must clear colour and span the
    // full screen; with no camera at all this is false.
    setup.viewsCoverFrame = !views.empty() &&
                            views.front().clearMode != Camera::ClearMode::DepthOnly &&
                            views.front().viewport == glm::ivec4(0, 0, mScreenWidth, mScreenHeight);
    mBackend->BeginFrame(setup);
    for (const CameraView& view : views) {
        mBackend->DrawView(view, mSettings);
    }
    mBackend->DrawOverlay(mOverlayList);

    if (mScreenshotPath) {
        // Read after the overlay, so the picture includes it, and before the frame is ended.
        std::optional<Image> frame = mBackend->ReadFrame();
        if (!frame) {
            log::Warning("No screenshot: nothing is drawn in a headless run");
        } else {
            if (WritePng(*mScreenshotPath, *frame)) {
                log::Info("Screenshot written to {}", mScreenshotPath->string());
            }
            // Kept even when the file could not be written.
            mLastCapture = std::move(frame);
        }
        // One request gives one attempt, so a failed read is not repeated on each frame.
        mScreenshotPath.reset();
    }
    mBackend->EndFrame();
    mStats.drawCalls = mBackend->GetDrawCallCount();
    mStats.triangles = mBackend->GetTriangleCount();
}

}  // namespace engine::render
