#include "game/platform/JarLoader.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Window.h"
#include "game/platform/PlatformBridge.h"
#include "game/platform/SystemToast.h"

#include <vector>

namespace openmoto {

bool JarLoader::ScriptReady = false;
bool JarLoader::LoggingEnabled = false;

namespace {

// The links of every world in the order they woke; the calls go to the first. Each link
// removes itself when it goes, so nothing outlives its world here.
std::vector<JarLoaderSceneLink*> gLinks;
// The one bridge object, wherever it lives.
engine::Ref<JarLoader> gObject;
bool gWarnedNoScene = false;

JarLoaderSceneLink* ActiveLink() {
    return gLinks.empty() ? nullptr : gLinks.front();
}

PlatformBridge* Bridge() {
    JarLoaderSceneLink* link = ActiveLink();
    return link != nullptr ? link->GetBridge() : nullptr;
}

/// The companion code when it is bound to an activity, else null (the desktop answers).
PlatformBridge* BoundBridge() {
    PlatformBridge* bridge = Bridge();
    return bridge != nullptr && bridge->HasActivityContext() ? bridge : nullptr;
}

void Trace(std::string_view call) {
    if (JarLoader::LoggingEnabled) {
        engine::log::Info("JarLoader: {} ({})", call, JarLoader::IsBound() ? "bound" : "desktop");
    }
}

/// The dots per inch of the display the game shows on; 96 without a window.
float ScreenDpi() {
    if (const engine::Scene* scene = JarLoader::GetBridgeScene()) {
        if (const auto* window = scene->GetService<engine::render::Window>()) {
            return window->GetDpi();
        }
    }
    return 96.0f;
}

}  // namespace

engine::Scene* JarLoader::GetBridgeScene() {
    JarLoaderSceneLink* link = ActiveLink();
    return link != nullptr ? &link->GetScene() : nullptr;
}

bool JarLoader::IsBound() {
    return BoundBridge() != nullptr;
}

bool JarLoader::HasJavaClass() {
    return Bridge() != nullptr;
}

void JarLoader::GetInstance() {
    if (ScriptReady) {
        return;
    }
    JarLoaderSceneLink* link = ActiveLink();
    if (link == nullptr) {
        if (!gWarnedNoScene) {
            gWarnedNoScene = true;
            engine::log::Warning(
                "JarLoader has no scene to live in; platform calls answer without it");
        }
        return;
    }
    link->GetScene().CreateNode("JarLoaderObj")->AddComponent<JarLoader>();
    // Binding is tried whenever a bridge object is made; on the desktop there is nothing to
    // bind, and every call takes its desktop answer.
    link->Bind();
}

void JarLoader::DoHapticFeedback(int Type) {
    GetInstance();
    Trace("DoHapticFeedback");
    JarLoaderSceneLink* link = ActiveLink();
    if (link == nullptr) {
        return;
    }
    ++link->HapticRequestCount;
    if (PlatformBridge* bridge = BoundBridge()) {
        bridge->HapticFeedback(Type);
    } else if (link->HapticsHook) {
        link->HapticsHook(Type);
    }
}

void JarLoader::DisplayToastMessage(std::string_view inString) {
    GetInstance();
    Trace("DisplayToastMessage");
    // Toasts need only the class, not the activity.
    if (PlatformBridge* bridge = Bridge()) {
        bridge->DisplayToast(inString, kToastDuration);
        return;
    }
    JarLoader* object = gObject.Get();
    if (object == nullptr) {
        engine::log::Info("Toast: {}", inString);
        return;
    }
    if (!object->mToast) {
        engine::Node& owner = object->GetNode();
        object->mToast =
            owner.GetScene().CreateNode("SystemToast", &owner)->AddComponent<SystemToast>();
    }
    object->mToast->Show(inString, kToastDuration);
}

void JarLoader::CancelToastMessage() {
    GetInstance();
    Trace("CancelToastMessage");
    if (PlatformBridge* bridge = Bridge()) {
        bridge->ForceEndToast();
    } else if (SystemToast* toast = GetToastOverlay()) {
        toast->Cancel();
    }
}

std::string JarLoader::GetPackageList(std::string_view searchString) {
    GetInstance();
    Trace("GetPackageList");
    PlatformBridge* bridge = BoundBridge();
    return bridge != nullptr ? bridge->GetPackageList(searchString) : std::string();
}

int64_t JarLoader::GetAppInstallTimestamp() {
    GetInstance();
    Trace("GetAppInstallTimestamp");
    PlatformBridge* bridge = BoundBridge();
    return bridge != nullptr ? bridge->GetInstallTimestamp() : -1;
}

int JarLoader::GetDensity() {
    GetInstance();
    Trace("GetDensity");
    PlatformBridge* bridge = BoundBridge();
    return bridge != nullptr ? bridge->GetDensity() : engine::math::RoundToInt(ScreenDpi());
}

float JarLoader::GetXDPI() {
    GetInstance();
    Trace("GetXDPI");
    PlatformBridge* bridge = BoundBridge();
    return bridge != nullptr ? bridge->GetXDPI()
                             : static_cast<float>(engine::math::RoundToInt(ScreenDpi()));
}

float JarLoader::GetYDPI() {
    GetInstance();
    Trace("GetYDPI");
    PlatformBridge* bridge = BoundBridge();
    return bridge != nullptr ? bridge->GetYDPI()
                             : static_cast<float>(engine::math::RoundToInt(ScreenDpi()));
}

std::string JarLoader::GetSelfPackageName() {
    GetInstance();
    Trace("GetSelfPackageName");
    PlatformBridge* bridge = BoundBridge();
    return bridge != nullptr ? bridge->GetSelfPackageName() : std::string("Unknown");
}

SystemToast* JarLoader::GetToastOverlay() {
    JarLoader* object = gObject.Get();
    return object != nullptr ? object->mToast.Get() : nullptr;
}

JarLoader::JarLoader(const JarLoader& other) : Copyable<JarLoader>(other) {}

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
        ScriptReady = false;
    }
}

JarLoaderSceneLink* JarLoaderSceneLink::Of(const engine::Scene& scene) {
    return scene.GetService<JarLoaderSceneLink>();
}

JarLoaderSceneLink::JarLoaderSceneLink(const JarLoaderSceneLink& other)
    : Copyable<JarLoaderSceneLink>(other),
      BridgeFactory(other.BridgeFactory),
      HapticsHook(other.HapticsHook) {}

JarLoaderSceneLink::~JarLoaderSceneLink() {
    // Should the destroy callback never come, the calls must still not reach a dead link.
    std::erase(gLinks, this);
}

void JarLoaderSceneLink::Awake() {
    gLinks.push_back(this);
    if (gLinks.size() == 1) {
        gWarnedNoScene = false;
    }
    if (Of(GetScene()) == nullptr) {
        GetScene().SetService<JarLoaderSceneLink>(this);
    }
}

void JarLoaderSceneLink::OnDestroy() {
    std::erase(gLinks, this);
    if (Of(GetScene()) == this) {
        GetScene().SetService<JarLoaderSceneLink>(nullptr);
    }
}

void JarLoaderSceneLink::Bind() {
    if (mBridge == nullptr && BridgeFactory) {
        mBridge = BridgeFactory();
    }
}

}  // namespace openmoto
