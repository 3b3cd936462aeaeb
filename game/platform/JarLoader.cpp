#include "game/platform/JarLoader.h"

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Window.h"
#include "game/platform/PlatformBridge.h"
#include "game/platform/SystemToast.h"

namespace openmoto {

bool JarLoader::ScriptReady = false;
bool JarLoader::LoggingEnabled = false;
std::function<void(int type)> JarLoader::HapticsHook;
int JarLoader::HapticRequestCount = 0;

namespace {

engine::Scene* gScene = nullptr;
JarLoader::BridgeFactory gFactory;
std::unique_ptr<PlatformBridge> gBridge;
engine::Ref<JarLoader> gObject;
engine::Ref<SystemToast> gToast;
bool gWarnedNoScene = false;

void Trace(std::string_view call) {
    if (JarLoader::LoggingEnabled) {
        engine::log::Info("JarLoader: {} ({})", call, JarLoader::IsBound() ? "bound" : "desktop");
    }
}

/// The dots per inch of the display the game shows on; 96 without a window.
float ScreenDpi() {
    if (gScene != nullptr) {
        if (const auto* window = gScene->GetService<engine::render::Window>()) {
            return window->GetDpi();
        }
    }
    return 96.0f;
}

SystemToast* ToastOverlay() {
    if (!gToast && gObject) {
        engine::Node& owner = gObject->GetNode();
        engine::Node* node = owner.GetScene().CreateNode("SystemToast", &owner);
        gToast = node->AddComponent<SystemToast>();
    }
    return gToast.Get();
}

}  // namespace

void JarLoader::SetBridgeScene(engine::Scene* scene) {
    gScene = scene;
    gWarnedNoScene = false;
}

engine::Scene* JarLoader::GetBridgeScene() {
    return gScene;
}

void JarLoader::SetBridgeFactory(BridgeFactory factory) {
    gFactory = std::move(factory);
}

bool JarLoader::IsBound() {
    return gBridge != nullptr && gBridge->HasActivityContext();
}

bool JarLoader::HasJavaClass() {
    return gBridge != nullptr;
}

void JarLoader::GetInstance() {
    if (ScriptReady) {
        return;
    }
    if (gScene != nullptr) {
        gScene->CreateNode("JarLoaderObj")->AddComponent<JarLoader>();
    } else if (!gWarnedNoScene) {
        gWarnedNoScene = true;
        engine::log::Warning("JarLoader has no scene to live in; platform calls answer without it");
    }
    if (IsBound()) {
        return;
    }
    // Binding is tried whenever a bridge object is made; on the desktop there is nothing to
    // bind, and every call takes its desktop answer.
    if (gBridge == nullptr && gFactory) {
        gBridge = gFactory();
    }
}

void JarLoader::DoHapticFeedback(int Type) {
    GetInstance();
    Trace("DoHapticFeedback");
    ++HapticRequestCount;
    if (IsBound()) {
        gBridge->HapticFeedback(Type);
    } else if (HapticsHook) {
        HapticsHook(Type);
    }
}

void JarLoader::DisplayToastMessage(std::string_view inString) {
    GetInstance();
    Trace("DisplayToastMessage");
    // Toasts need only the class, not the activity.
    if (HasJavaClass()) {
        gBridge->DisplayToast(inString, kToastDuration);
    } else if (SystemToast* toast = ToastOverlay()) {
        toast->Show(inString, kToastDuration);
    } else {
        engine::log::Info("Toast: {}", inString);
    }
}

void JarLoader::CancelToastMessage() {
    GetInstance();
    Trace("CancelToastMessage");
    if (HasJavaClass()) {
        gBridge->ForceEndToast();
    }
}

std::string JarLoader::GetPackageList(std::string_view searchString) {
    GetInstance();
    Trace("GetPackageList");
    return IsBound() ? gBridge->GetPackageList(searchString) : std::string();
}

int64_t JarLoader::GetAppInstallTimestamp() {
    GetInstance();
    Trace("GetAppInstallTimestamp");
    return IsBound() ? gBridge->GetInstallTimestamp() : -1;
}

int JarLoader::GetDensity() {
    GetInstance();
    Trace("GetDensity");
    return IsBound() ? gBridge->GetDensity() : engine::math::RoundToInt(ScreenDpi());
}

float JarLoader::GetXDPI() {
    GetInstance();
    Trace("GetXDPI");
    return IsBound() ? gBridge->GetXDPI()
                     : static_cast<float>(engine::math::RoundToInt(ScreenDpi()));
}

float JarLoader::GetYDPI() {
    GetInstance();
    Trace("GetYDPI");
    return IsBound() ? gBridge->GetYDPI()
                     : static_cast<float>(engine::math::RoundToInt(ScreenDpi()));
}

std::string JarLoader::GetSelfPackageName() {
    GetInstance();
    Trace("GetSelfPackageName");
    return IsBound() ? gBridge->GetSelfPackageName() : std::string("Unknown");
}

SystemToast* JarLoader::GetToastOverlay() {
    return gToast.Get();
}

void JarLoader::ResetForTests() {
    gScene = nullptr;
    gFactory = nullptr;
    gBridge.reset();
    gObject = nullptr;
    gToast = nullptr;
    gWarnedNoScene = false;
    ScriptReady = false;
    HapticsHook = nullptr;
    HapticRequestCount = 0;
}

JarLoader::~JarLoader() = default;

void JarLoader::Awake() {
    if (ScriptReady) {
        // There is one bridge object; a second one removes itself.
        GetScene().Destroy(&GetNode());
        return;
    }
    ScriptReady = true;
    gObject = this;
}

void JarLoader::OnDestroy() {
    if (gObject == this) {
        gObject = nullptr;
        gToast = nullptr;
        ScriptReady = false;
    }
}

void JarLoaderSceneLink::Awake() {
    if (JarLoader::GetBridgeScene() == nullptr) {
        JarLoader::SetBridgeScene(&GetScene());
    }
}

void JarLoaderSceneLink::OnDestroy() {
    if (JarLoader::GetBridgeScene() == &GetScene()) {
        JarLoader::SetBridgeScene(nullptr);
    }
}

}  // namespace openmoto
