#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/platform/PlatformBridge.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace openmoto {

class SystemToast;

/// The game's door to platform functions the engine does not offer: a short vibration, a
/// system toast, installed packages, display density, the package name and install time.
///
/// The calls are class-wide and go to the world whose JarLoaderSceneLink woke first among
/// those still there. Every call first makes sure one bridge object ("JarLoaderObj") exists
/// in that scene, binding the platform's companion code (made by the link's BridgeFactory)
/// the first time. Where that code is bound the call goes to it; otherwise the desktop
/// answers: the vibration goes to the link's HapticsHook, a toast shows as a system-style
/// overlay, the density is the window's real dots per inch (96 without a window), and the
/// rest give fixed answers (empty package list, install time -1, "Unknown"). Without any
/// link the calls give those answers too. Main thread only.
class JarLoader : public engine::Copyable<JarLoader> {
public:
    /// A bridge object exists.
    static bool ScriptReady;
    /// Diagnostic logging of the bridge; off, and nothing turns it on.
    static bool LoggingEnabled;

    /// Duration code the game passes with every toast.
    static constexpr int kToastDuration = 5;

    /// The scene the calls go to now, or null.
    static engine::Scene* GetBridgeScene();
    /// Both the companion code and the activity are there.
    static bool IsBound();
    /// The companion code is there (toasts need no activity).
    static bool HasJavaClass();

    static void GetInstance();
    static void DoHapticFeedback(int Type);
    static void DisplayToastMessage(std::string_view inString);
    static void CancelToastMessage();
    static std::string GetPackageList(std::string_view searchString);
    static int64_t GetAppInstallTimestamp();
    static int GetDensity();
    static float GetXDPI();
    static float GetYDPI();
    static std::string GetSelfPackageName();

    /// The desktop's toast overlay, or null before the first toast.
    static SystemToast* GetToastOverlay();

    JarLoader() = default;
    /// A copy is a duplicate bridge object, which removes itself; it has no overlay.
    JarLoader(const JarLoader& other);
    ~JarLoader() override;

    void Awake() override;
    void OnDestroy() override;

private:
    /// Made on this object by the first desktop toast.
    engine::Ref<SystemToast> mToast;
};

/// One world's side of the platform bridge: the scene the bridge object is made in, the
/// companion code once bound, and the desktop's vibration. The game scene carries one, so
/// that the first bridge call can create the bridge object; a test gives its world one and
/// sets what it needs here, so worlds side by side keep their own.
class JarLoaderSceneLink : public engine::Copyable<JarLoaderSceneLink> {
public:
    /// Makes the companion code when the bridge first binds; empty (the desktop) leaves it
    /// unbound. An Android build or a test sets it before the first bridge call.
    using Factory = std::function<std::unique_ptr<PlatformBridge>()>;
    Factory BridgeFactory;

    /// Desktop vibration: called with the vibration type, expected to rumble the active
    /// controller briefly. Empty does nothing.
    std::function<void(int type)> HapticsHook;
    /// Vibrations asked for through this link (bound or not), for dumps and tests.
    int HapticRequestCount = 0;

    /// The link the scene's first awake link published, or null.
    static JarLoaderSceneLink* Of(const engine::Scene& scene);

    JarLoaderSceneLink() = default;
    /// A copy keeps the factory and the hook, not the binding or the count.
    JarLoaderSceneLink(const JarLoaderSceneLink& other);
    ~JarLoaderSceneLink() override;

    void Awake() override;
    void OnDestroy() override;

    /// The bound companion code, or null.
    PlatformBridge* GetBridge() const { return mBridge.get(); }
    /// Makes the companion code unless it is already there.
    void Bind();

private:
    std::unique_ptr<PlatformBridge> mBridge;
};

}  // namespace openmoto
