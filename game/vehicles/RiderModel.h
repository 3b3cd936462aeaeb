#pragma once

#include "engine/core/Object.h"
#include "engine/render/Color.h"

#include <array>
#include <string_view>

namespace engine {
class Node;
}

namespace openmoto {

/// The paint of a rider: a riding suit in two colours, helmet, visor, gloves and boots.
struct RiderColours {
    engine::Color SuitMain = engine::Color::FromHex(0x1D2433);
    /// Shoulder, elbow and knee armour, the stripes and the back protector.
    engine::Color SuitAccent = engine::Color::FromHex(0xE9EBEE);
    engine::Color Helmet = engine::Color::FromHex(0xE9EBEE);
    /// The helmet's stripe.
    engine::Color HelmetStripe = engine::Color::FromHex(0xC8202A);
    engine::Color Visor = engine::Color::FromHex(0x18202B);
    engine::Color Gloves = engine::Color::FromHex(0x1B1B1E);
    engine::Color Boots = engine::Color::FromHex(0x202023);
};

/// A rider built in code: a skeleton of plain nodes (bones) with a mesh child on each bone,
/// proportioned as a 1.78 m adult.
///
/// The model's root stands on the ground between the feet, facing +Z with +Y up. Bones and
/// their parents:
///
///     Pelvis (child of the root)
///       Spine > Chest > Neck > Head
///       Chest > UpperArmL > LowerArmL > HandL,  Chest > UpperArmR > LowerArmR > HandR
///       UpperLegL > LowerLegL > FootL,          UpperLegR > LowerLegR > FootR
///
/// Bone frames in the bind pose (standing, arms hanging): Pelvis, Spine, Chest, Neck and Head
/// have the root's axes; each bone's origin is its joint with the parent (Pelvis: midway
/// between the hip joints; Spine: the small of the back; Chest: the bottom of the rib cage;
/// Neck: its base; Head: the top of the neck). The limbs point down with +Y along the bone
/// from the parent joint to the child joint, +Z forward and +X toward the rider's left
/// (the root's axes turned half a turn about Z): the upper arm's origin is the shoulder,
/// the lower arm's the elbow, the hand's the wrist (+Y toward the fingertips, the back of
/// the hand on +Z); the upper leg's the hip, the lower leg's the knee, the foot's the ankle
/// (+Y down through the sole, the toes on +Z). So a limb swings forward when turned
/// positively about its X, and a knee or elbow folds with a negative or positive turn.
/// Mirrored poses therefore keep X and negate Y and Z.
///
/// Every handle reads null once the model is destroyed.
struct RiderModel {
    /// Every bone's node name, parents before children.
    static constexpr std::array<std::string_view, 17> kBoneNames = {
        "Pelvis",    "Spine", "Chest",     "Neck",      "Head",  "UpperArmL",
        "LowerArmL", "HandL", "UpperArmR", "LowerArmR", "HandR", "UpperLegL",
        "LowerLegL", "FootL", "UpperLegR", "LowerLegR", "FootR"};

    // Metres, in the bind pose.
    static constexpr float kHeight = 1.78f;
    /// The Pelvis origin above the ground.
    static constexpr float kPelvisHeight = 0.96f;
    /// Hip joints below the Pelvis origin and either side of it.
    static constexpr float kHipDrop = 0.02f;
    static constexpr float kHipHalfWidth = 0.09f;
    static constexpr float kSpineLength = 0.10f;    ///< Pelvis to Spine
    static constexpr float kAbdomenLength = 0.22f;  ///< Spine to Chest
    static constexpr float kChestLength = 0.22f;    ///< Chest to Neck
    static constexpr float kNeckLength = 0.10f;     ///< Neck to Head
    /// Shoulder joints above the Chest origin and either side of it.
    static constexpr float kShoulderRise = 0.17f;
    static constexpr float kShoulderHalfWidth = 0.185f;
    static constexpr float kUpperArmLength = 0.30f;
    static constexpr float kLowerArmLength = 0.26f;
    static constexpr float kHandLength = 0.18f;  ///< wrist to fingertips
    static constexpr float kUpperLegLength = 0.44f;
    static constexpr float kLowerLegLength = 0.43f;
    static constexpr float kAnkleHeight = 0.07f;  ///< ankle above the sole
    static constexpr float kFootLength = 0.26f;

    engine::Ref<engine::Node> Root;
    engine::Ref<engine::Node> Pelvis;
    engine::Ref<engine::Node> Spine;
    engine::Ref<engine::Node> Chest;
    engine::Ref<engine::Node> Neck;
    engine::Ref<engine::Node> Head;
    engine::Ref<engine::Node> UpperArmL;
    engine::Ref<engine::Node> LowerArmL;
    engine::Ref<engine::Node> HandL;
    engine::Ref<engine::Node> UpperArmR;
    engine::Ref<engine::Node> LowerArmR;
    engine::Ref<engine::Node> HandR;
    engine::Ref<engine::Node> UpperLegL;
    engine::Ref<engine::Node> LowerLegL;
    engine::Ref<engine::Node> FootL;
    engine::Ref<engine::Node> UpperLegR;
    engine::Ref<engine::Node> LowerLegR;
    engine::Ref<engine::Node> FootR;
};

/// Builds a rider named "Rider" under `parent` (at its origin, facing its +Z), in the bind
/// pose.
RiderModel BuildRiderModel(engine::Node& parent, const RiderColours& colours = {});

}  // namespace openmoto
