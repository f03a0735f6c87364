#pragma once
// Build and platform switches: the platform this build is for, development-only objects, the
// logo screen, and components that content made for other platforms may carry.
#include <optional>

#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "services/mono_singleton.h"

namespace Moonfern::Tools {

enum class Platform { NONE = 0, PC_WINDOWS = 1, IOS = 2, ANDROID = 4, AMAZON = 8 };

struct PlatformIdentifier {
    static constexpr Platform platform = Platform::ANDROID;
};

// Keeps its object only in development builds (built without NDEBUG).
class DevelopmentOnly : public engine::Component {
    WW_TYPE(DevelopmentOnly)
public:
    static bool DevelopmentBuild();
    // Pretends another kind of build; none goes back to the real one. For tests.
    static void SetDevelopmentBuild(std::optional<bool> development);
    void awake() override;
};

// This program gathers no usage statistics, so there is nothing to switch off; the
// component is accepted so that content carrying it loads.
class DisableAnalytics : public engine::Component {
    WW_TYPE(DisableAnalytics)
};

// The logo screen: its canvas follows the height in landscape, the width in portrait.
class LogoItem : public MonoSingleton<LogoItem> {
    WW_TYPE(LogoItem)
public:
    void Init() override;
};

// Shows the logo screen.
class LogoManager : public engine::Component {
    WW_TYPE(LogoManager)
public:
    void awake() override;
};

// Switches for other stores and partners: nothing to do on this platform.
class DisableOnAmazon : public engine::Component {
    WW_TYPE(DisableOnAmazon)
};
class DisableOnKFTU : public engine::Component {
    WW_TYPE(DisableOnKFTU)
};
class Disable_GameObject_Amazon : public engine::Component {
    WW_TYPE(Disable_GameObject_Amazon)
};
class Disable_GameObject_Partner : public engine::Component {
    WW_TYPE(Disable_GameObject_Partner)
};
class KeychainPluginPath : public engine::Component {
    WW_TYPE(KeychainPluginPath)
};
class PushNotifications : public engine::Component {
    WW_TYPE(PushNotifications)
};
class Store : public engine::Component {
    WW_TYPE(Store)
};

}  // namespace Moonfern::Tools

WW_ENUM(Moonfern::Tools::Platform, {"NONE", 0}, {"PC_WINDOWS", 1}, {"IOS", 2}, {"ANDROID", 4}, {"AMAZON", 8})
