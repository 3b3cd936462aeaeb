#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace openmoto {

class PlatformBridge;
class SystemToast;

/// The game's door to platform functions the engine does not offer: a short vibration, a
/// system toast, installed packages, display density, the package name and install time.
///
/// Every call first makes sure one bridge object ("JarLoaderObj") exists in the scene given
/// to SetScene, binding the platform's companion code the first time. Where that code is
/// bound the call goes to it; otherwise the desktop answers: the vibration becomes a short
/// rumble of the active game controller (through the haptics hook), a toast shows as a
/// system-style overlay, the density is the window's real dots per inch (96 without a
/// window), and the rest give fixed answers (empty package list, install time -1,
/// "Unknown"). Main thread only; all state is class-wide.
class JarLoader : public engine::Copyable<JarLoader> {
public:
    /// A bridge object exists.
    static bool ScriptReady;
    /// Diagnostic logging of the bridge; off, and nothing turns it on.
    static bool LoggingEnabled;

    /// Duration code the game passes with every toast.
    static constexpr int kToastDuration = 5;

    /// The scene bridge objects are created in; null stops creating them (the calls still
    /// answer). Cleared when that scene's bridge link goes away.
    static void SetBridgeScene(engine::Scene* scene);
    static engine::Scene* GetBridgeScene();

    /// Makes the companion code when the bridge first binds; null (the desktop) leaves it
    /// unbound. Tests and an Android build put their own here before the first call.
    using BridgeFactory = std::function<std::unique_ptr<PlatformBridge>()>;
    static void SetBridgeFactory(BridgeFactory factory);
    /// Both the companion code and the activity are there.
    static bool IsBound();
    /// The companion code is there (toasts need no activity).
    static bool HasJavaClass();

    /// Desktop vibration: called with the vibration type, expected to rumble the active
    /// controller briefly. Empty does nothing.
    static std::function<void(int type)> HapticsHook;
    /// Vibrations asked for since start (both paths), for dumps and tests.
    static int HapticRequestCount;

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

    /// Forgets the bridge object, the binding and the factory (between tests).
    static void ResetForTests();

    JarLoader() = default;
    JarLoader(const JarLoader& other) = default;
    ~JarLoader() override;

    void Awake() override;
    void OnDestroy() override;
};

/// Keeps JarLoader pointed at the scene it lives in while it exists; the game scene
/// carries one so that the first bridge call can create the bridge object.
class JarLoaderSceneLink : public engine::Copyable<JarLoaderSceneLink> {
public:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace openmoto
