#pragma once

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/math/Quaternion.h"

namespace openmoto::testing {

/// A plain skeleton with the rider model's bone names and a 1.78 m adult's proportions,
/// standing at `at` facing +Z with its arms hanging; limb bones' +Y runs toward their child.
inline engine::Node* MakeRiderSkeleton(engine::Scene& scene, const engine::Vec3& at,
                                       engine::Node* parent = nullptr) {
    using engine::Node;
    using engine::Quat;
    using engine::Vec3;
    const Quat down = engine::math::AngleAxis(180.0f, Vec3(0, 0, 1));
    const Quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    auto bone = [&](const char* name, Node* to, const Vec3& position, const Quat& rotation) {
        Node* node = scene.CreateNode(name, to);
        node->SetLocalPosition(position);
        node->SetLocalRotation(rotation);
        return node;
    };
    Node* rider = scene.CreateNode("Rider", parent);
    rider->SetPosition(at);
    Node* pelvis = bone("Pelvis", rider, Vec3(0.0f, 1.0f, 0.0f), identity);
    Node* spine = bone("Spine", pelvis, Vec3(0.0f, 0.1f, 0.0f), identity);
    Node* chest = bone("Chest", spine, Vec3(0.0f, 0.18f, 0.0f), identity);
    Node* neck = bone("Neck", chest, Vec3(0.0f, 0.22f, 0.0f), identity);
    bone("Head", neck, Vec3(0.0f, 0.1f, 0.0f), identity);
    // Feet point forward: their +Y turned from down the shin onto +Z.
    const Quat toes = down * engine::math::AngleAxis(90.0f, Vec3(1, 0, 0));
    for (float side : {-1.0f, 1.0f}) {
        const char* s = side < 0.0f ? "L" : "R";
        const std::string sideName(s);
        Node* upperArm =
            bone(("UpperArm" + sideName).c_str(), chest, Vec3(0.18f * side, 0.18f, 0.0f), down);
        Node* lowerArm =
            bone(("LowerArm" + sideName).c_str(), upperArm, Vec3(0.0f, 0.29f, 0.0f), identity);
        bone(("Hand" + sideName).c_str(), lowerArm, Vec3(0.0f, 0.26f, 0.0f), identity);
        Node* upperLeg =
            bone(("UpperLeg" + sideName).c_str(), pelvis, Vec3(0.09f * side, -0.08f, 0.0f), down);
        Node* lowerLeg =
            bone(("LowerLeg" + sideName).c_str(), upperLeg, Vec3(0.0f, 0.44f, 0.0f), identity);
        bone(("Foot" + sideName).c_str(), lowerLeg, Vec3(0.0f, 0.42f, 0.0f),
             glm::inverse(down) * toes);
    }
    return rider;
}

/// Bends a standing skeleton into the crouch of riding: leaning forward, thighs forward,
/// knees bent, arms reaching forward and down with the elbows a little bent.
inline void PoseRiding(engine::Node& rider) {
    using engine::Vec3;
    const auto about = [](float degrees) {
        return engine::math::AngleAxis(degrees, Vec3(1, 0, 0));
    };
    const engine::Quat down = engine::math::AngleAxis(180.0f, Vec3(0, 0, 1));
    const engine::Quat base = rider.GetRotation();
    rider.Find("Pelvis/Spine")->SetRotation(base * about(20.0f));
    for (const char* side : {"L", "R"}) {
        const std::string s(side);
        engine::Node* upperLeg = rider.Find("Pelvis/UpperLeg" + s);
        upperLeg->SetRotation(base * about(-80.0f) * down);
        upperLeg->Find("LowerLeg" + s)->SetRotation(base * about(15.0f) * down);
        engine::Node* upperArm = rider.Find("Pelvis/Spine/Chest/UpperArm" + s);
        upperArm->SetRotation(base * about(-60.0f) * down);
        upperArm->Find("LowerArm" + s)->SetRotation(base * about(-80.0f) * down);
    }
}

}  // namespace openmoto::testing
