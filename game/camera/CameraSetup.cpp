#include "game/camera/CameraSetup.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Sprite.h"
#include "game/camera/CameraManager.h"
#include "game/camera/WaterDetectionHandler.h"
#include "game/core/GameLayers.h"

namespace openmoto {
namespace {

using Side = engine::ui::Widget::Side;

/// Murky blue-green, light enough that the rider still sees where the shore is.
constexpr engine::Color kUnderwaterTint(0.04f, 0.22f, 0.3f, 0.55f);
/// Below the screens' own widgets: the tint covers the world, never the buttons.
constexpr int kUnderwaterDepth = -20;
/// Metres: the water probe around the lens, small enough that the view dips under the
/// surface as the probe does.
constexpr float kProbeRadius = 0.05f;

engine::Node* BuildUnderwaterOverlay(engine::Node& uiRoot) {
    engine::Node* overlay = uiRoot.GetScene().CreateNode("UnderwaterOverlay", &uiRoot);
    overlay->AddComponent<engine::ui::Panel>()->SetDepth(kUnderwaterDepth);
    auto* tint =
        overlay->AddComponent<engine::ui::Sprite>("White", engine::ui::Sprite::Type::Sliced);
    tint->SetColor(kUnderwaterTint);
    tint->SetAnchor(Side::Left, &uiRoot, 0.0f, 0.0f);
    tint->SetAnchor(Side::Right, &uiRoot, 1.0f, 0.0f);
    tint->SetAnchor(Side::Bottom, &uiRoot, 0.0f, 0.0f);
    tint->SetAnchor(Side::Top, &uiRoot, 1.0f, 0.0f);
    overlay->SetActive(false);
    return overlay;
}

/// The water detector: a kinematic body on the camera carrying one small trigger on the
/// water probe layer, which only the water meets.
void AddWaterProbe(engine::Node& camera) {
    engine::Scene& scene = camera.GetScene();
    if (auto* physics = scene.GetService<engine::physics::PhysicsWorld>()) {
        GameLayers::SetUpWaterCollisions(*physics);
    }
    engine::physics::RigidbodySettings body;
    body.isKinematic = true;
    body.useGravity = false;
    camera.AddComponent<engine::physics::Rigidbody>(body);
    engine::Node* probe = scene.CreateNode("WaterProbe", &camera);
    probe->SetLayer(GameLayers::kWaterProbe);
    probe->AddComponent<engine::physics::SphereCollider>(kProbeRadius)->SetTrigger(true);
    camera.AddComponent<WaterDetectionHandler>();
}

}  // namespace

CameraManager* BuildMainCamera(engine::Node& root, engine::Node* uiRoot) {
    engine::Scene& scene = root.GetScene();
    engine::Node* node = scene.CreateNode("Main Camera", &root);
    node->SetTag("MainCamera");
    // Where the menus first look from; the menu drift carries it on from here.
    node->SetLocalPosition(engine::Vec3(0.0f, 1.6f, 0.0f));
    node->SetLocalEulerAngles(engine::Vec3(-8.0f, 0.0f, 0.0f));
    auto* camera = node->AddComponent<engine::render::Camera>();
    AddWaterProbe(*node);

    auto* manager = node->AddComponent<CameraManager>();
    manager->MainCamera = camera;
    manager->SkyboxTransform = scene.CreateNode("Skybox", &root);
    if (uiRoot != nullptr) {
        manager->UnderwaterUIOverlay = BuildUnderwaterOverlay(*uiRoot);
    }
    // In first person the camera sits inside the rider's head.
    manager->FirstPersonLayerMask = engine::Layers::kAllLayers & ~(1 << GameLayers::kPlayer);
    manager->ThirdPersonLayerMask = engine::Layers::kAllLayers;
    return manager;
}

}  // namespace openmoto
