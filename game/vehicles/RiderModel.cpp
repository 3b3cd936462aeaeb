/*
 * Builds the rider as a tree of plain bone nodes, then hangs one coloured mesh on each bone.
 * BuildRiderModel creates the bones first and stores them in the returned handles, because
 * BuildTorso, BuildArm and BuildLeg reach their bones through those handles. These three fill one
 * BoneSketch per bone with shapes in that bone's own frame, and AttachTo turns each sketch into a
 * child node with a renderer. Left and right limbs share the same code, told apart by a side of -1
 * or 1.
 */
#include "game/vehicles/RiderModel.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/ModelShapes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace openmoto {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::render::Material;
using engine::render::MeshBuilder;
using engine::render::MeshRenderer;
using shapes::ProfilePoint;
using Model = RiderModel;

/// One ring of a limb: `At` from 0 (the bone's origin) to 1 (its length), its radius.
struct Ring {
    // A fraction of the stretch between `from` and `to` of the Limb call, which need not be the
    // whole bone: in the glove's cuff 0 lies at 0.17 m and 1 at 0.27 m.
    float At;
    // Metres, before `width` and `depth` stretch it. The first and last radius also set how far
    // the round ends stick out.
    float Radius;
};

/// Parts of one bone's mesh, drawn in the bone's own frame.
class BoneSketch {
public:
    /// A smooth round-ended body along the bone's +Y from `from` to `to`, its cross-section
    /// stretched by `width` along X and `depth` along Z.
    void Limb(float from, float to, std::initializer_list<Ring> rings, const Color& color,
              float width = 1.0f, float depth = 1.0f) {
        const std::vector<Ring> r(rings);
        // Fewer than two rings give no length to draw, so nothing is added. The rings must come in
        // rising `At`: the points are joined in the order given and the caps sit on the first and
        // last ring.
        if (r.size() < 2) {
            return;
        }
        std::vector<Vec2> points;  // (along, radius)
        constexpr int kCap = 4;
        const float length = to - from;
        // The near cap is a flattened quarter circle from the tip (phi 90 degrees, radius 0) to
        // just short of the first ring (22.5 degrees, 0.92 of its radius). It reaches 0.6 radii
        // past the ring: an upper arm of radius 0.058 starts about 0.035 m before the shoulder,
        // which keeps the joint covered when the bone turns.
        for (int i = 0; i < kCap; ++i) {
            const float phi = glm::half_pi<float>() * (1.0f - static_cast<float>(i) / kCap);
            points.emplace_back(
                from + r.front().At * length - r.front().Radius * 0.6f * std::sin(phi),
                r.front().Radius * std::cos(phi));
        }
        for (const Ring& ring : r) {
            points.emplace_back(from + ring.At * length, ring.Radius);
        }
        // The far cap runs the angles the other way, from 22.5 to 90 degrees, so that the profile
        // keeps moving along +Y and closes at radius 0.
        for (int i = kCap - 1; i >= 0; --i) {
            const float phi = glm::half_pi<float>() * (1.0f - static_cast<float>(i) / kCap);
            points.emplace_back(
                from + r.back().At * length + r.back().Radius * 0.6f * std::sin(phi),
                r.back().Radius * std::cos(phi));
        }
        std::vector<ProfilePoint> profile;
        for (size_t i = 0; i < points.size(); ++i) {
            // The normal is the tangent between the two neighbouring points turned a quarter turn:
            // a straight wall (1, 0) gives (0, 1), straight outward, and a widening one leans back
            // toward the start. The two tips lack a neighbour on one side, so they point along the
            // axis.
            Vec2 normal;
            if (i == 0) {
                normal = Vec2(-1.0f, 0.0f);
            } else if (i + 1 == points.size()) {
                normal = Vec2(1.0f, 0.0f);
            } else {
                const Vec2 tangent = points[i + 1] - points[i - 1];
                normal = glm::normalize(Vec2(-tangent.y, tangent.x));
            }
            profile.push_back({points[i].x, points[i].y, normal, color});
        }
        // The lathe turns about its X: put that on the bone's Y, its Y on Z and its Z on X.
        Mat4 place(0.0f);
        // The axes are exchanged in a cycle and not mirrored, so the triangles keep their winding
        // for positive `width` and `depth`. A negative stretch would turn the surface inside out.
        place[0] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
        place[1] = glm::vec4(0.0f, 0.0f, depth, 0.0f);
        place[2] = glm::vec4(width, 0.0f, 0.0f, 0.0f);
        place[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        shapes::AddLathe(mBuilder, place, profile, 16);
    }
    void Ellipsoid(const Vec3& centre, const Vec3& radii, const Color& color,
                   const Vec3& eulerDegrees = Vec3(0.0f)) {
        // Read from the right: the unit sphere is stretched to its radii first, then turned, then
        // moved. Stretching after the turn would skew a tilted ellipsoid.
        mBuilder.SetColor(color).SetTransform(Place(centre, eulerDegrees) *
                                              glm::scale(Mat4(1.0f), radii));
        mBuilder.AddSphere(1.0f, 10, 18);
    }
    void Box(const Vec3& centre, const Vec3& size, const Color& color,
             const Vec3& eulerDegrees = Vec3(0.0f)) {
        mBuilder.SetColor(color).SetTransform(Place(centre, eulerDegrees));
        mBuilder.AddBox(size);
    }
    void Tube(const Vec3& a, const Vec3& b, float radius, const Color& color) {
        mBuilder.SetColor(color);
        shapes::AddTube(mBuilder, Mat4(1.0f), a, b, radius, 12);
    }

    /// Hangs the mesh on `bone` as a child named `name`.
    void AttachTo(Node& bone, const char* name, const std::shared_ptr<Material>& material) const {
        // The mesh goes on a child and not on the bone itself. Ragdoll finds the bones by name
        // anywhere under the rider, so the names given here must stay different from those in
        // RiderModel::kBoneNames.
        Node* node = bone.GetScene().CreateNode(name, &bone);
        node->AddComponent<MeshRenderer>(mBuilder.Build(), material);
    }

private:
    static Mat4 Place(const Vec3& centre, const Vec3& eulerDegrees) {
        return glm::translate(Mat4(1.0f), centre) *
               glm::mat4_cast(engine::math::Euler(eulerDegrees));
    }

    // Gathers all parts of one bone into a single mesh. The colour is set anew for each part, so
    // the parts can differ while sharing a material.
    MeshBuilder mBuilder;
};

// Position and turn are relative to the parent. Without a turn the bone keeps its parent's axes,
// which is how a forearm or shin inherits the downward direction of the bone above it.
Node* MakeBone(Node& parent, const char* name, const Vec3& at, const Vec3& eulerDegrees = {}) {
    Node* bone = parent.GetScene().CreateNode(name, &parent);
    bone->SetLocalPosition(at);
    bone->SetLocalEulerAngles(eulerDegrees);
    return bone;
}

/// Limbs hang with +Y down the bone and +Z forward.
const Vec3 kHanging(0.0f, 0.0f, 180.0f);

// Works in the root's axes, which these five bones share: +Y is up, +Z the front and -X the
// rider's left.
void BuildTorso(const Model& m, const RiderColours& c, const std::shared_ptr<Material>& material) {
    BoneSketch hips;
    hips.Ellipsoid(Vec3(0.0f, -0.01f, -0.01f), Vec3(0.175f, 0.115f, 0.125f), c.SuitMain);
    hips.Limb(-0.02f, 0.08f, {{0.0f, 0.16f}, {1.0f, 0.15f}}, c.SuitAccent, 1.0f, 0.76f);
    hips.AttachTo(*m.Pelvis, "Hips", material);

    BoneSketch abdomen;
    // Starts 2 cm below its own joint and ends 3 cm past the next one. The overlap hides the seam
    // when the spine bends; the chest below does the same.
    abdomen.Limb(-0.02f, Model::kAbdomenLength + 0.03f,
                 {{0.0f, 0.152f}, {0.5f, 0.148f}, {1.0f, 0.16f}}, c.SuitMain, 1.0f, 0.76f);
    abdomen.AttachTo(*m.Spine, "Abdomen", material);

    BoneSketch torso;
    torso.Limb(-0.02f, Model::kChestLength + 0.03f,
               {{0.0f, 0.162f}, {0.45f, 0.188f}, {0.72f, 0.192f}, {0.92f, 0.14f}, {1.0f, 0.075f}},
               c.SuitMain, 1.0f, 0.7f);
    // Side stripes and a back protector in the accent colour.
    for (float side : {-1.0f, 1.0f}) {
        // Multiplying by `side` mirrors both the place and the tilt, so the upper ends of both
        // stripes lean in toward the spine.
        torso.Box(Vec3(side * 0.18f, 0.08f, 0.0f), Vec3(0.02f, 0.2f, 0.05f), c.SuitAccent,
                  Vec3(0.0f, 0.0f, side * 6.0f));
        // The shoulder armour sits on the chest at the shoulder joint, so it stays put while the
        // arm swings under it.
        torso.Ellipsoid(Vec3(side * Model::kShoulderHalfWidth, Model::kShoulderRise, 0.0f),
                        Vec3(0.072f, 0.066f, 0.07f), c.SuitAccent);
    }
    // At this height the chest is about 0.13 m deep from its axis. This pad reaches 0.155 m to the
    // back and the next one 0.135 m to the front, so both show above the suit.
    torso.Ellipsoid(Vec3(0.0f, 0.11f, -0.105f), Vec3(0.12f, 0.14f, 0.05f), c.SuitAccent);
    torso.Ellipsoid(Vec3(0.0f, 0.12f, 0.105f), Vec3(0.07f, 0.06f, 0.03f), c.SuitAccent);
    torso.AttachTo(*m.Chest, "Torso", material);

    BoneSketch collar;
    collar.Tube(Vec3(0.0f, -0.03f, 0.0f), Vec3(0.0f, Model::kNeckLength + 0.01f, 0.0f), 0.055f,
                c.SuitMain);
    collar.AttachTo(*m.Neck, "Collar", material);

    // A full-face helmet: shell, chin bar, a smoked visor across the eyes, a stripe over the
    // crown and a small spoiler.
    BoneSketch helmet;
    helmet.Ellipsoid(Vec3(0.0f, 0.11f, 0.0f), Vec3(0.145f, 0.155f, 0.168f), c.Helmet);
    // Shares the shell's centre but is 3 mm larger in height and depth, so only a narrow band near
    // the middle comes out of the shell.
    helmet.Ellipsoid(Vec3(0.0f, 0.11f, 0.0f), Vec3(0.035f, 0.158f, 0.171f), c.HelmetStripe);
    helmet.Ellipsoid(Vec3(0.0f, 0.025f, 0.065f), Vec3(0.118f, 0.065f, 0.11f), c.Helmet);
    // Its front reaches z = 0.182, past the shell's 0.168 and the stripe's 0.171, so the visor
    // covers both there.
    helmet.Ellipsoid(Vec3(0.0f, 0.09f, 0.04f), Vec3(0.128f, 0.052f, 0.142f), c.Visor);
    helmet.Box(Vec3(0.0f, 0.2f, -0.15f), Vec3(0.12f, 0.025f, 0.06f), c.HelmetStripe,
               Vec3(-20.0f, 0.0f, 0.0f));
    helmet.Ellipsoid(Vec3(0.0f, -0.02f, 0.0f), Vec3(0.11f, 0.03f, 0.12f), c.SuitMain);
    helmet.AttachTo(*m.Head, "Helmet", material);
}

// The upper arm, forearm and hand are each drawn from their own joint at y = 0 down to the next.
// Only `out` differs between the sides.
void BuildArm(Node& upper, Node& lower, Node& hand, float side, const RiderColours& c,
              const std::shared_ptr<Material>& material) {
    // Bone X points to the rider's left: the outside of the left arm is +X, of the right -X.
    const float out = side < 0.0f ? 1.0f : -1.0f;
    BoneSketch sleeve;
    sleeve.Limb(0.0f, Model::kUpperArmLength, {{0.0f, 0.058f}, {0.5f, 0.052f}, {1.0f, 0.045f}},
                c.SuitMain);
    sleeve.Box(Vec3(out * 0.046f, 0.14f, 0.0f), Vec3(0.014f, 0.22f, 0.03f), c.SuitAccent);
    sleeve.AttachTo(upper, "Sleeve", material);

    BoneSketch forearm;
    forearm.Limb(0.0f, Model::kLowerArmLength, {{0.0f, 0.047f}, {0.4f, 0.044f}, {1.0f, 0.034f}},
                 c.SuitMain);
    forearm.Ellipsoid(Vec3(0.0f, 0.01f, -0.03f), Vec3(0.045f, 0.05f, 0.032f), c.SuitAccent);
    // The glove's cuff is wider than the sleeve, which has narrowed to about 0.040 m here, so it
    // wraps round the outside.
    forearm.Limb(0.17f, Model::kLowerArmLength + 0.01f, {{0.0f, 0.043f}, {1.0f, 0.046f}}, c.Gloves);
    forearm.AttachTo(lower, "Forearm", material);

    // A gloved fist: palm and fingers round the grip, the thumb inside, knuckle armour on the
    // back of the hand.
    BoneSketch glove;
    glove.Ellipsoid(Vec3(0.0f, 0.06f, 0.0f), Vec3(0.046f, 0.075f, 0.032f), c.Gloves);
    glove.Ellipsoid(Vec3(0.0f, 0.12f, -0.012f), Vec3(0.044f, 0.03f, 0.03f), c.Gloves);
    // `-out` puts the thumb on the body's side of the hand, and the turn leans its tip further
    // inward on either hand.
    glove.Ellipsoid(Vec3(-out * 0.04f, 0.07f, -0.012f), Vec3(0.016f, 0.04f, 0.018f), c.Gloves,
                    Vec3(0.0f, 0.0f, out * 25.0f));
    glove.Box(Vec3(0.0f, 0.095f, 0.03f), Vec3(0.07f, 0.03f, 0.012f), c.SuitAccent);
    glove.AttachTo(hand, "Glove", material);
}

void BuildLeg(Node& upper, Node& lower, Node& foot, float side, const RiderColours& c,
              const std::shared_ptr<Material>& material) {
    const float out = side < 0.0f ? 1.0f : -1.0f;
    BoneSketch thigh;
    thigh.Limb(-0.02f, Model::kUpperLegLength, {{0.0f, 0.088f}, {0.35f, 0.08f}, {1.0f, 0.058f}},
               c.SuitMain);
    // The 4 degree turn follows the thigh's taper: the stripe's centre line runs from 0.086 m out
    // at y = 0.05 to 0.065 m at y = 0.35, matching the thigh's radius at both ends.
    thigh.Box(Vec3(out * 0.075f, 0.2f, 0.0f), Vec3(0.014f, 0.3f, 0.035f), c.SuitAccent,
              Vec3(0.0f, 0.0f, out * 4.0f));
    thigh.Ellipsoid(Vec3(0.0f, Model::kUpperLegLength - 0.01f, 0.045f), Vec3(0.052f, 0.065f, 0.03f),
                    c.SuitAccent);
    thigh.AttachTo(upper, "Thigh", material);

    BoneSketch shin;
    shin.Limb(0.0f, 0.24f, {{0.0f, 0.056f}, {0.5f, 0.061f}, {1.0f, 0.05f}}, c.SuitMain);
    // The boot shaft starts 4 cm above the end of the suit leg and is wider than it there, so the
    // leg disappears into the boot.
    shin.Limb(0.2f, Model::kLowerLegLength + 0.01f, {{0.0f, 0.058f}, {0.6f, 0.053f}, {1.0f, 0.05f}},
              c.Boots);
    shin.Box(Vec3(0.0f, 0.3f, 0.05f), Vec3(0.05f, 0.12f, 0.02f), c.SuitAccent);
    shin.AttachTo(lower, "Shin", material);

    // A riding boot: +Y down to the sole, toes on +Z.
    BoneSketch boot;
    const float sole = Model::kAnkleHeight;
    boot.Ellipsoid(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.052f, 0.06f, 0.06f), c.Boots);
    boot.Box(Vec3(0.0f, sole * 0.5f, 0.03f), Vec3(0.094f, sole, 0.17f), c.Boots);
    boot.Ellipsoid(Vec3(0.0f, sole * 0.55f, 0.12f), Vec3(0.048f, sole * 0.5f, 0.085f), c.Boots);
    // Spans y = 0.057 to 0.071, ending 1 mm below the ankle height, and z = -0.07 to 0.19, so the
    // foot reaches further forward than back.
    boot.Box(Vec3(0.0f, sole - 0.006f, 0.06f), Vec3(0.1f, 0.014f, Model::kFootLength),
             Color::FromHex(0x0E0E10));
    boot.Box(Vec3(out * 0.048f, sole * 0.6f, 0.14f), Vec3(0.008f, 0.03f, 0.05f), c.SuitAccent);
    boot.AttachTo(foot, "Boot", material);
}

}  // namespace

RiderModel BuildRiderModel(Node& parent, const RiderColours& colours) {
    engine::Scene& scene = parent.GetScene();
    Model m;
    Node* root = scene.CreateNode("Rider", &parent);
    m.Root = root;

    // The joint heights add up to a rider standing on the ground: 0.96 less the hip drop of 0.02,
    // the thigh of 0.44 and the shin of 0.43 leaves 0.07, exactly kAnkleHeight. Changing one of
    // these lengths means changing another.
    Node* pelvis = MakeBone(*root, "Pelvis", Vec3(0.0f, Model::kPelvisHeight, 0.0f));
    Node* spine = MakeBone(*pelvis, "Spine", Vec3(0.0f, Model::kSpineLength, 0.0f));
    Node* chest = MakeBone(*spine, "Chest", Vec3(0.0f, Model::kAbdomenLength, 0.0f));
    Node* neck = MakeBone(*chest, "Neck", Vec3(0.0f, Model::kChestLength, 0.0f));
    Node* head = MakeBone(*neck, "Head", Vec3(0.0f, Model::kNeckLength, 0.0f));
    m.Pelvis = pelvis;
    m.Spine = spine;
    m.Chest = chest;
    m.Neck = neck;
    m.Head = head;

    auto arm = [&](float side, const char* upperName, const char* lowerName, const char* handName,
                   engine::Ref<Node>& upperRef, engine::Ref<Node>& lowerRef,
                   engine::Ref<Node>& handRef) {
        // Only the top bone of a limb is given the half turn about Z. The elbow and wrist are then
        // placed at positive Y in the turned frame, which is downward: from a shoulder at 1.45 m
        // the wrist hangs at 0.89 m.
        Node* upper = MakeBone(*chest, upperName,
                               Vec3(side * Model::kShoulderHalfWidth, Model::kShoulderRise, -0.01f),
                               kHanging);
        Node* lower = MakeBone(*upper, lowerName, Vec3(0.0f, Model::kUpperArmLength, 0.0f));
        Node* hand = MakeBone(*lower, handName, Vec3(0.0f, Model::kLowerArmLength, 0.0f));
        upperRef = upper;
        lowerRef = lower;
        handRef = hand;
    };
    arm(-1.0f, "UpperArmL", "LowerArmL", "HandL", m.UpperArmL, m.LowerArmL, m.HandL);
    arm(1.0f, "UpperArmR", "LowerArmR", "HandR", m.UpperArmR, m.LowerArmR, m.HandR);

    auto leg = [&](float side, const char* upperName, const char* lowerName, const char* footName,
                   engine::Ref<Node>& upperRef, engine::Ref<Node>& lowerRef,
                   engine::Ref<Node>& footRef) {
        Node* upper = MakeBone(*pelvis, upperName,
                               Vec3(side * Model::kHipHalfWidth, -Model::kHipDrop, 0.0f), kHanging);
        Node* lower = MakeBone(*upper, lowerName, Vec3(0.0f, Model::kUpperLegLength, 0.0f));
        Node* foot = MakeBone(*lower, footName, Vec3(0.0f, Model::kLowerLegLength, 0.0f));
        upperRef = upper;
        lowerRef = lower;
        footRef = foot;
    };
    leg(-1.0f, "UpperLegL", "LowerLegL", "FootL", m.UpperLegL, m.LowerLegL, m.FootL);
    leg(1.0f, "UpperLegR", "LowerLegR", "FootR", m.UpperLegR, m.LowerLegR, m.FootR);

    // One material for the whole rider: the colours are in the meshes.
    const auto material = Material::Create();
    // Needs all handles set, since the bones are dereferenced without a check.
    BuildTorso(m, colours, material);
    BuildArm(*m.UpperArmL, *m.LowerArmL, *m.HandL, -1.0f, colours, material);
    BuildArm(*m.UpperArmR, *m.LowerArmR, *m.HandR, 1.0f, colours, material);
    BuildLeg(*m.UpperLegL, *m.LowerLegL, *m.FootL, -1.0f, colours, material);
    BuildLeg(*m.UpperLegR, *m.LowerLegR, *m.FootR, 1.0f, colours, material);
    return m;
}

}  // namespace openmoto
