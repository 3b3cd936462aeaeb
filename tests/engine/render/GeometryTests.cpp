/*
 * Checks generated geometry and the components that build it while running: mesh builder shapes,
 * bounds, skid strips and particle emitters. One parameterised test runs each shape through the
 * same winding and normal checks, with a function per shape that says which way is outward. The
 * skid strip tests add marks by chaining the returned index into the next call, then rebuild the
 * mesh before counting its pieces. The particle tests advance a manual clock in steps of a tenth
 * of a second, so emission and ageing are repeatable.
 */
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SkidStrip.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::render {
namespace {

/// Every triangle must face away from the shape's centre (closed shapes) or along `up`.
void ExpectOutwardWinding(const Mesh& mesh, const std::function<Vec3(const Vec3&)>& outward) {
    // The loop reads three indices at a time, so a count that is not a multiple of three would run
    // past the end. The assertion leaves this helper before that can happen.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vec3 a = mesh.vertices[mesh.indices[i]].position;
        const Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
        const Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
        // The corner order sets the sign of the normal: a = (0,0,0), b = (0,0,1), c = (1,0,0)
        // gives (0,1,0), which faces up, and swapping b and c turns it down. The comparison is
        // strict, so a triangle without area, whose normal is zero, fails too.
        const Vec3 n = glm::cross(b - a, c - a);
        ASSERT_GT(glm::dot(n, outward((a + b + c) / 3.0f)), 0.0f) << "triangle " << i / 3;
    }
}

struct ShapeCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> build;
    // Receives the middle point of a triangle and returns a direction that its front must face.
    // Only the sign of the dot product is used, so the length does not matter.
    std::function<Vec3(const Vec3&)> outward;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, FrontFacesLookOutward) {
    const std::shared_ptr<Mesh> mesh = GetParam().build();
    ASSERT_FALSE(mesh->indices.empty());
    ExpectOutwardWinding(*mesh, GetParam().outward);
    for (const Vertex& v : mesh->vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
}

// The closed shapes are built around the origin, so a point on the surface is itself the direction
// away from the centre.
Vec3 FromCentre(const Vec3& p) {
    return p;
}
Vec3 Up(const Vec3&) {
    return Vec3(0.0f, 1.0f, 0.0f);
}

// The line runs straight and then bends towards +x with pieces of unequal length, so the winding
// is checked in the curve as well as on the straight.
const Vec3 kStripLine[] = {{0, 0, 0}, {0, 0, 5}, {3, 0, 9}, {8, 0, 10}};

INSTANTIATE_TEST_SUITE_P(
    Builders, Shapes,
    ::testing::Values(
        ShapeCase{"Box", [] { return MeshBuilder::Box(Vec3(2.0f, 1.0f, 3.0f)); }, FromCentre},
        ShapeCase{"Cylinder", [] { return MeshBuilder::Cylinder(0.5f, 2.0f, 12); }, FromCentre},
        ShapeCase{"Sphere", [] { return MeshBuilder::Sphere(1.0f); }, FromCentre},
        ShapeCase{"Wheel", [] { return MeshBuilder().AddWheel(0.3f, 0.2f, 16).Build(); },
                  [](const Vec3& p) { return p; }},
        ShapeCase{"Plane", [] { return MeshBuilder::Plane(4.0f, 2.0f); }, Up},
        ShapeCase{"Strip", [] { return MeshBuilder().AddStrip(kStripLine, 2.0f).Build(); }, Up},
        ShapeCase{"Terrain",
                  [] {
                      // The ground slopes evenly in x and curves in z. However steep a height
                      // field gets, its upper side keeps a positive y in its normal, so comparing
                      // with straight up still works.
                      return MeshBuilder()
                          .AddTerrainGrid(20.0f, 20.0f, 8, 8,
                                          [](float x, float z) { return 0.1f * x + 0.05f * z * z; })
                          .Build();
                  },
                  Up}),
    [](const ::testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

TEST(MeshBuilder, PartsAreTransformedAndTintedAndBoundsFollow) {
    const std::shared_ptr<Mesh> mesh = MeshBuilder()
                                           .SetColor(Color(1, 0, 0))
                                           .AddBox(Vec3(1.0f))
                                           .SetTransform(glm::translate(Mat4(1.0f), Vec3(10, 0, 0)))
                                           .SetColor(Color(0, 0, 1))
                                           .AddBox(Vec3(2.0f))
                                           .Build();
    // Two boxes of 24 vertices each, four for each of six faces, since corners are not shared
    // between faces with different normals.
    EXPECT_EQ(mesh->vertices.size(), 48u);
    EXPECT_EQ(mesh->vertices.front().color, Color(1, 0, 0));
    EXPECT_EQ(mesh->vertices.back().color, Color(0, 0, 1));
    // The first box was added before the transform was set, so it stays at the origin and reaches
    // from -0.5 to 0.5. The second, 2 units wide around x = 10, ends at 11 and is 1 unit high
    // above the centre.
    EXPECT_FLOAT_EQ(mesh->GetBounds().min.x, -0.5f);
    EXPECT_FLOAT_EQ(mesh->GetBounds().max.x, 11.0f);
    EXPECT_FLOAT_EQ(mesh->GetBounds().max.y, 1.0f);
}

TEST(Bounds, ARotatedBoxStaysInsideItsTransformedBounds) {
    const Bounds b{Vec3(-1.0f, -2.0f, -3.0f), Vec3(1.0f, 2.0f, 3.0f)};
    const Mat4 m =
        glm::rotate(glm::translate(Mat4(1.0f), Vec3(5, 0, 0)), 0.7f, Vec3(0.3f, 1.0f, 0.2f));
    const Bounds t = b.Transformed(m);
    // The three low bits of i choose the maximum or minimum on x, y and z, so 0 to 7 visits all
    // eight corners. For example, 5 takes the maximum of x and z and the minimum of y.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                          (i & 4) ? b.max.z : b.min.z);
        const Vec3 p = Vec3(m * glm::vec4(corner, 1.0f));
        // The small allowance absorbs rounding, because corners that define the transformed bounds
        // lie exactly on their limits.
        EXPECT_TRUE(glm::all(glm::lessThanEqual(t.min, p + 1e-4f)) &&
                    glm::all(glm::lessThanEqual(p, t.max + 1e-4f)));
    }
}

class SkidStripTest : public ::testing::Test {
protected:
    SkidStrip* Make(int max) {
        Node* node = scene.CreateNode("Skidmarks");
        return node->AddComponent<SkidStrip>(max);
    }
    ManualClock clock;
    Scene scene{&clock};
};

TEST_F(SkidStripTest, MarksChainIntoStripsAndTheRingOverwritesTheOldest) {
    SkidStrip* strip = Make(4);
    EXPECT_NE(strip->GetComponent<MeshRenderer>(), nullptr);
    int last = -1;
    std::vector<int> indices;
    // Six marks go into a ring of four. The fifth and sixth reuse slots 0 and 1, which is why the
    // returned indices start again from 0 while the mark count stays at four.
    for (int i = 0; i < 6; ++i) {
        last =
            strip->AddSkidMark(Vec3(0.0f, 0.0f, static_cast<float>(i)), Vec3(0, 1, 0), 0.5f, last);
        indices.push_back(last);
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(strip->GetMarkCount(), 4);
    strip->RebuildMesh();
    // Sections 2..5 remain; the oldest of them lost its predecessor, so 3 pieces are drawn.
    EXPECT_EQ(strip->GetQuadCount(), 3u);
}

TEST_F(SkidStripTest, IntensityIsCappedNegativeIsRejectedAndCloseMarksAreSkipped) {
    SkidStrip* strip = Make(16);
    // A negative intensity stores nothing and returns -1, the same value that starts a new strip
    // when passed as the last index.
    EXPECT_EQ(strip->AddSkidMark(Vec3(0.0f), Vec3(0, 1, 0), -0.1f, -1), -1);
    const int first = strip->AddSkidMark(Vec3(0.0f), Vec3(0, 1, 0), 3.0f, -1);
    EXPECT_FLOAT_EQ(strip->GetSection(first).intensity, 1.0f);
    // This mark lies 0.05 units from the previous one, too close for a new section. The previous
    // index comes back, so a caller that chains indices simply carries on from it.
    EXPECT_EQ(strip->AddSkidMark(Vec3(0.0f, 0.0f, 0.05f), Vec3(0, 1, 0), 0.5f, first), first);
    const int second = strip->AddSkidMark(Vec3(0.0f, 0.0f, 1.0f), Vec3(0, 1, 0), 0.5f, first);
    EXPECT_EQ(strip->GetSection(second).lastIndex, first);
    // A new strip (last index -1) is not joined to anything.
    const int alone = strip->AddSkidMark(Vec3(5.0f, 0.0f, 0.0f), Vec3(0, 1, 0), 0.5f, -1);
    EXPECT_EQ(strip->GetSection(alone).lastIndex, -1);
    strip->RebuildMesh();
    // Three sections exist, but only the second has a predecessor, so a single piece joins the
    // first two.
    EXPECT_EQ(strip->GetQuadCount(), 1u);
    // The strip is as wide as asked and floats a little above the ground.
    const SkidStrip::Section& s = strip->GetSection(second);
    EXPECT_NEAR(glm::distance(s.left, s.right), 0.275f, 1e-4f);
    EXPECT_NEAR(s.position.y, strip->groundOffset, 1e-6f);
    // Its vertices carry the intensity as alpha.
    EXPECT_FLOAT_EQ(strip->GetMesh()->vertices[2].color.a, 0.5f);
}

class ParticleTest : public ::testing::Test {
protected:
    ParticleEmitter* Make(Node* parent = nullptr) {
        Node* node = scene.CreateNode("Emitter", parent);
        auto* e = node->AddComponent<ParticleEmitter>();
        // Ten particles a second with steps of 0.1 seconds means about one per step. The long
        // lifetime keeps them from dying, so tests can count what was emitted unless they shorten
        // it.
        e->SetRate(10.0f);
        e->lifetime = 100.0f;
        return e;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so that the frame sees a step of 0.1 seconds.
            clock.Advance(0.1);
            scene.RunFrame();
        }
    }
    ManualClock clock;
    Scene scene{&clock};
};

TEST_F(ParticleTest, RateEmissionSwitchAndStartColour) {
    ParticleEmitter* e = Make();
    e->SetStartColor(Color(1.0f, 0.5f, 0.0f, 0.25f));
    Steps(10);  // one second
    // The tolerance of one particle covers rounding at the step boundaries.
    EXPECT_NEAR(static_cast<float>(e->GetParticles().size()), 10.0f, 1.0f);
    EXPECT_EQ(e->GetParticles().front().color, Color(1.0f, 0.5f, 0.0f, 0.25f));
    e->SetEmitting(false);
    const size_t before = e->GetParticles().size();
    Steps(10);
    EXPECT_EQ(e->GetParticles().size(), before);
}

TEST_F(ParticleTest, StopAndPlayReachTheChildren) {
    ParticleEmitter* parent = Make();
    ParticleEmitter* child = Make(&parent->GetNode());
    // The first argument carries the call to the children; the last part of the test passes false
    // and the child goes on playing.
    parent->Stop(true, true);
    EXPECT_FALSE(child->IsPlaying());
    Steps(5);
    EXPECT_TRUE(child->GetParticles().empty());
    parent->Play(true);
    Steps(5);
    EXPECT_FALSE(child->GetParticles().empty());
    parent->Stop(false);
    EXPECT_TRUE(child->IsPlaying());
}

TEST_F(ParticleTest, ParticlesDieAndThePausedGameFreezesThem) {
    ParticleEmitter* e = Make();
    e->lifetime = 0.5f;
    Steps(10);
    // Ten particles are emitted in all, but with a life of half a second at ten per second only
    // about five are alive at once. The limit of eight leaves slack and still proves that some
    // have died.
    EXPECT_LE(e->GetParticles().size(), 8u);  // the oldest have gone
    const Vec3 p = e->GetParticles().back().position;
    // The clock still advances in the steps below; it is the scaled game time that stands still,
    // and the particles must follow that.
    scene.GetTime().SetTimeScale(0.0f);
    Steps(5);
    EXPECT_EQ(e->GetParticles().back().position, p);
}

}  // namespace
}  // namespace engine::render
