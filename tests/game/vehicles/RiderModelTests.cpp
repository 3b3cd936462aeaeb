/*
 * Builds the rider's node tree under a parent in a real scene and checks it from three sides: the
 * bone hierarchy with its meshes, the proportions and joint axes of the standing pose, and the fit
 * of the riding animation controller read from the content directory. A fixture creates the scene,
 * the parent and the model afresh for each test, so the animator that the last test adds to the
 * root cannot affect the others. The controller test passes only if loading and evaluating leave
 * the log empty.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/RiderModel.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string_view>

namespace openmoto {
namespace {

using engine::Node;
using engine::Vec3;
using engine::anim::AnimatorController;

class RiderModelTest : public testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the scene quits while the
    // clock it points to and the model's references still exist.
    ~RiderModelTest() override { scene.Quit(); }

    engine::ManualClock clock;
    // Declaration order matters here: the scene takes the clock's address, the parent is created
    // by the scene, and the rider is built under the parent.
    engine::Scene scene{&clock};
    Node& parent = *scene.CreateNode("Parent");
    RiderModel rider = BuildRiderModel(parent);
};

/// Depth-first below `node`.
const Node* FindBelow(const Node& node, std::string_view name) {
    // A child is compared before its own subtree is entered, so the first match in that order
    // wins. The starting node itself is not compared.
    for (size_t i = 0; i < node.GetChildCount(); ++i) {
        const Node* child = node.GetChild(i);
        if (child->GetName() == name) {
            return child;
        }
        if (const Node* found = FindBelow(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

TEST_F(RiderModelTest, EveryBoneHasItsNameAndParentAndCarriesAMesh) {
    struct Bone {
        std::string_view name;
        std::string_view parent;
        // Refers to the model's own field instead of copying it, so the table must not outlive the
        // model.
        const engine::Ref<Node>& ref;
    };
    const RiderModel& m = rider;
    const Bone bones[] = {
        {"Pelvis", "Rider", m.Pelvis},
        {"Spine", "Pelvis", m.Spine},
        {"Chest", "Spine", m.Chest},
        {"Neck", "Chest", m.Neck},
        {"Head", "Neck", m.Head},
        {"UpperArmL", "Chest", m.UpperArmL},
        {"LowerArmL", "UpperArmL", m.LowerArmL},
        {"HandL", "LowerArmL", m.HandL},
        {"UpperArmR", "Chest", m.UpperArmR},
        {"LowerArmR", "UpperArmR", m.LowerArmR},
        {"HandR", "LowerArmR", m.HandR},
        {"UpperLegL", "Pelvis", m.UpperLegL},
        {"LowerLegL", "UpperLegL", m.LowerLegL},
        {"FootL", "LowerLegL", m.FootL},
        {"UpperLegR", "Pelvis", m.UpperLegR},
        {"LowerLegR", "UpperLegR", m.LowerLegR},
        {"FootR", "LowerLegR", m.FootR},
    };
    // Rows must stand in the order of kBoneNames, because the loop compares them index by index.
    // The length check stops the test before a longer table could index past the names.
    ASSERT_EQ(std::size(bones), RiderModel::kBoneNames.size());
    ASSERT_TRUE(m.Root);
    EXPECT_EQ(m.Root->GetParent(), &parent);
    for (size_t i = 0; i < std::size(bones); ++i) {
        const Bone& bone = bones[i];
        SCOPED_TRACE(bone.name);
        EXPECT_EQ(RiderModel::kBoneNames[i], bone.name);
        ASSERT_TRUE(bone.ref);
        EXPECT_EQ(FindBelow(*m.Root, bone.name), bone.ref.Get());
        ASSERT_NE(bone.ref->GetParent(), nullptr);
        EXPECT_EQ(bone.ref->GetParent()->GetName(), bone.parent);
        // The mesh is looked for on the bone's direct children; one on the bone node itself would
        // not count.
        bool hasMesh = false;
        for (size_t c = 0; c < bone.ref->GetChildCount(); ++c) {
            hasMesh |=
                bone.ref->GetChild(c)->GetComponent<engine::render::MeshRenderer>() != nullptr;
        }
        EXPECT_TRUE(hasMesh);
    }
}

// Heights are compared as plain positions, which works because the fixture leaves the parent where
// it was created.
TEST_F(RiderModelTest, StandsAsAnAdultWithLimbsAlongTheirY) {
    const RiderModel& m = rider;
    // Ankles, hips, shoulders and the head at an adult's heights.
    EXPECT_NEAR(m.FootL->GetPosition().y, RiderModel::kAnkleHeight, 1e-4f);
    EXPECT_NEAR(m.UpperLegR->GetPosition().y, 0.94f, 0.02f);
    EXPECT_NEAR(m.UpperArmL->GetPosition().y, 1.45f, 0.03f);
    EXPECT_NEAR(m.Head->GetPosition().y + 0.18f, RiderModel::kHeight, 0.02f);
    // Left is -X, facing +Z.
    EXPECT_LT(m.HandL->GetPosition().x, -0.1f);
    EXPECT_GT(m.FootR->GetPosition().x, 0.05f);

    // Each limb bone's +Y runs from its joint to the next, +Z forward.
    const std::pair<const Node*, const Node*> limbs[] = {
        {m.UpperArmL.Get(), m.LowerArmL.Get()}, {m.LowerArmL.Get(), m.HandL.Get()},
        {m.UpperArmR.Get(), m.LowerArmR.Get()}, {m.LowerArmR.Get(), m.HandR.Get()},
        {m.UpperLegL.Get(), m.LowerLegL.Get()}, {m.LowerLegL.Get(), m.FootL.Get()},
        {m.UpperLegR.Get(), m.LowerLegR.Get()}, {m.LowerLegR.Get(), m.FootR.Get()},
        {m.Spine.Get(), m.Chest.Get()},         {m.Neck.Get(), m.Head.Get()},
    };
    for (const auto& [bone, next] : limbs) {
        SCOPED_TRACE(bone->GetName());
        // Both vectors have unit length, so the dot product is the cosine of the angle between
        // them; 0.9999 allows about 0.8 degrees.
        const Vec3 along = glm::normalize(next->GetPosition() - bone->GetPosition());
        EXPECT_GT(glm::dot(bone->GetUp(), along), 0.9999f);
        EXPECT_GT(bone->GetForward().z, 0.9999f);
    }
    // The straight distance from hip to ankle equals the sum of both leg lengths only when the
    // knee is not bent.
    EXPECT_NEAR(glm::length(m.FootL->GetPosition() - m.UpperLegL->GetPosition()),
                RiderModel::kUpperLegLength + RiderModel::kLowerLegLength, 1e-4f);
}

// The riding poses are data; they must name this skeleton's bones and the four parameters
// the rider code sets, or the rider silently stands in its bind pose.
TEST_F(RiderModelTest, TheRidingControllerFitsTheSkeleton) {
    // Starts before the load, so that complaints from reading the file are caught as well as those
    // from evaluating it.
    engine::log::Capture capture;
    auto controller =
        AnimatorController::Load(std::string(OPENMOTO_CONTENT_DIR) + "/riders/rider.json");
    ASSERT_FALSE(controller->IsEmpty());
    using Type = AnimatorController::ParameterType;
    const std::pair<const char*, Type> parameters[] = {{"speed", Type::Float},
                                                       {"right", Type::Float},
                                                       {"grounded", Type::Bool},
                                                       {"wheelie", Type::Float}};
    for (const auto& [name, type] : parameters) {
        const int index = controller->FindParameter(name);
        // Stops the test here, since a negative index would be used as a subscript on the next
        // line.
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(controller->Parameters()[static_cast<size_t>(index)].Type, type) << name;
    }
    for (const auto& chain : controller->IKChains()) {
        EXPECT_TRUE(chain.has_value());
    }
    auto* animator = rider.Root->AddComponent<engine::anim::Animator>(controller);
    // The speeds cover reverse, standstill and very fast; only 150 also clears the grounded flag,
    // so both of its values are evaluated.
    for (float speed : {-10.0f, 0.0f, 20.0f, 60.0f, 150.0f}) {
        animator->SetFloat("speed", speed);
        animator->SetFloat("right", 1.0f);
        animator->SetFloat("wheelie", -1.0f);
        animator->SetBool("grounded", speed < 100.0f);
        animator->Evaluate(0.5f);
    }
    // The message after the check is evaluated only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(capture.Entries().empty()) << capture.Entries().front().message;
}

}  // namespace
}  // namespace openmoto
