/*
 * Draws skid marks as textured ribbons from a fixed ring of sections. AddSkidMark writes a section
 * and links it to the one before; LateUpdate then rebuilds the mesh if anything changed, with one
 * quad per valid link. When the ring is full, new sections replace the oldest, and the serial
 * numbers in mSerials tell a live link from one whose target was overwritten. Awake connects the
 * mesh and material to a MeshRenderer on the same node.
 */
#include "engine/render/SkidStrip.h"

#include "engine/core/Node.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace engine::render {
namespace {

// A continuation further away than this is treated as a new strip: the section it names
// was overwritten long ago, or belongs to a wheel that jumped (a respawn, a map wrap).
constexpr float kMaxJoinDistance = 5.0f;

}  // namespace

// At least one section is kept, even for a zero or negative maxMarks. mSerials takes its size from
// mSections, so mSections has to be declared first in the class.
SkidStrip::SkidStrip(int maxMarks)
    : mSections(static_cast<size_t>(std::max(maxMarks, 1))),
      mSerials(mSections.size(), 0),
      mMesh(std::make_shared<Mesh>()),
      mMaterial(std::make_shared<Material>()) {
    mMaterial->transparent = true;
}

// Copies the settings and the capacity but no marks. The copy gets its own mesh and material, so
// rebuilding one strip does not alter the other.
SkidStrip::SkidStrip(const SkidStrip& other)
    : Copyable<SkidStrip>(other),
      groundOffset(other.groundOffset),
      minDistance(other.minDistance),
      color(other.color),
      mSections(other.mSections.size()),
      mSerials(other.mSections.size(), 0),
      mMesh(std::make_shared<Mesh>()),
      mMaterial(std::make_shared<Material>(*other.mMaterial)) {}

// Pass the returned index back as lastIndex to continue a strip, or -1 to start one. A negative
// intensity adds nothing and returns -1, which breaks the strip; a point nearer than minDistance
// returns lastIndex unchanged.
int SkidStrip::AddSkidMark(const Vec3& position, const Vec3& normal, float intensity, int lastIndex,
                           float width) {
    if (intensity < 0.0f) {
        return -1;
    }
    intensity = std::min(intensity, 1.0f);
    const int max = GetMaxMarks();
    const Section* last = nullptr;
    if (lastIndex >= 0 && lastIndex < max && mSerials[static_cast<size_t>(lastIndex)] != 0) {
        last = &mSections[static_cast<size_t>(lastIndex)];
        const float distance = glm::distance(last->position, position);
        if (distance < minDistance) {
            return lastIndex;
        }
        if (distance > kMaxJoinDistance) {
            last = nullptr;
        }
    }
    // The ring wraps here: with 4 slots and 5 marks already made, the next goes to slot 1.
    const int index = mCount % max;
    Section s;
    const Vec3 n = glm::length(normal) > 0.0f ? glm::normalize(normal) : Vec3(0, 1, 0);
    s.position = position + n * groundOffset;
    s.normal = n;
    s.intensity = intensity;
    s.lastIndex = last != nullptr ? lastIndex : -1;
    Vec3 along = last != nullptr ? s.position - last->position : Vec3(0, 0, 1);
    Vec3 side = glm::cross(along, n);
    // On flat ground, travel along +Z gives a side of -X, so with a width of 0.4 the left edge
    // lies 0.2 towards +X. Movement straight along the normal has no sideways direction, so X is
    // used instead.
    side = glm::length(side) > 1e-6f ? glm::normalize(side) : Vec3(1, 0, 0);
    s.left = s.position - side * (width * 0.5f);
    s.right = s.position + side * (width * 0.5f);
    if (last != nullptr && last->lastIndex < 0) {
        // The strip's first section had no direction yet; give it this one's.
        Section& first = mSections[static_cast<size_t>(lastIndex)];
        first.left = first.position - side * (width * 0.5f);
        first.right = first.position + side * (width * 0.5f);
    }
    mSections[static_cast<size_t>(index)] = s;
    ++mCount;
    // Taken after the increment, so serials start at 1 and 0 can mark an empty slot.
    mSerials[static_cast<size_t>(index)] = static_cast<uint64_t>(mCount);
    mDirty = true;
    return index;
}

void SkidStrip::Clear() {
    // Zero serials are enough to hide the old sections, and they also make indices still held by
    // callers start new strips.
    std::fill(mSerials.begin(), mSerials.end(), 0);
    mCount = 0;
    mDirty = true;
}

void SkidStrip::Awake() {
    mMaterial->color = color;
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    if (renderer == nullptr) {
        renderer = GetNode().AddComponent<MeshRenderer>();
    }
    renderer->SetMesh(mMesh);
    renderer->SetMaterial(mMaterial);
    renderer->SetCastShadows(false);
}

void SkidStrip::LateUpdate() {
    RebuildMesh();
}

void SkidStrip::RebuildMesh() {
    if (!mDirty) {
        return;
    }
    mDirty = false;
    mMaterial->color = color;
    mMesh->vertices.clear();
    mMesh->indices.clear();
    const size_t max = mSections.size();
    for (size_t i = 0; i < max; ++i) {
        const Section& s = mSections[i];
        // A section without a predecessor draws nothing itself; it only serves as the starting
        // edge of the next one.
        if (mSerials[i] == 0 || s.lastIndex < 0) {
            continue;
        }
        const size_t li = static_cast<size_t>(s.lastIndex);
        // The predecessor must be older than this section, else it was overwritten since.
        if (mSerials[li] == 0 || mSerials[li] >= mSerials[i]) {
            continue;
        }
        const Section& l = mSections[li];
        const uint32_t base = static_cast<uint32_t>(mMesh->vertices.size());
        auto add = [&](const Vec3& p, const Vec3& n, float alpha, Vec2 uv) {
            Vertex v;
            v.position = p;
            v.normal = n;
            v.uv = uv;
            v.color = Color(1.0f, 1.0f, 1.0f, alpha);
            mMesh->vertices.push_back(v);
        };
        // Intensity goes into the vertex alpha at both ends, so the mark fades smoothly between
        // two sections.
        add(l.left, l.normal, l.intensity, {0, 0});
        add(l.right, l.normal, l.intensity, {1, 0});
        add(s.left, s.normal, s.intensity, {0, 1});
        add(s.right, s.normal, s.intensity, {1, 1});
        // Seen from above, last-left → this-left → this-right runs clockwise when the strip
        // runs away from the viewer's bottom edge; pick the winding from the normal.
        const Vec3 face = glm::cross(s.left - l.left, s.right - l.left);
        if (glm::dot(face, s.normal) >= 0.0f) {
            mMesh->indices.insert(mMesh->indices.end(),
                                  {base, base + 2, base + 3, base, base + 3, base + 1});
        } else {
            mMesh->indices.insert(mMesh->indices.end(),
                                  {base, base + 3, base + 2, base, base + 1, base + 3});
        }
    }
    mMesh->MarkChanged();
}

}  // namespace engine::render
