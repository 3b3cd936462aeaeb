#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace openmoto {

/// The platform's companion code that JarLoader calls: on Android a small Java class whose
/// static methods take the game's activity as their context. Each method mirrors one of
/// them; an implementation exists only where such a class does.
class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    /// The game's current activity is known, so calls that need a context can be made.
    virtual bool HasActivityContext() const = 0;

    virtual void HapticFeedback(int type) = 0;
    /// `duration` is the companion's own duration code.
    virtual void DisplayToast(std::string_view text, int duration) = 0;
    virtual void ForceEndToast() = 0;
    /// Installed packages whose names start with `searchString`, in the companion's format.
    virtual std::string GetPackageList(std::string_view searchString) = 0;
    virtual int64_t GetInstallTimestamp() = 0;
    virtual int GetDensity() = 0;
    virtual float GetXDPI() = 0;
    virtual float GetYDPI() = 0;
    virtual std::string GetSelfPackageName() = 0;
};

}  // namespace openmoto
