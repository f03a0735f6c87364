/*
 * Registers the platform components and implements the few that act. DevelopmentOnly removes
 * either itself or its object on awake, according to the build kind or an override. LogoItem fits
 * its canvas scaler to the screen's orientation, and LogoManager activates the logo's object if an
 * instance exists.
 */
#include "toolkit/links/platform.h"

#include <optional>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace Moonfern::Tools {

WW_REGISTER(DevelopmentOnly, "Moonfern.Tools.DevelopmentOnly", engine::Component)
WW_REGISTER(DisableAnalytics, "Moonfern.Tools.DisableAnalytics", engine::Component)
WW_REGISTER(LogoItem, "Moonfern.Tools.LogoItem", MonoSingletonBase)
WW_REGISTER(LogoManager, "Moonfern.Tools.LogoManager", engine::Component)
WW_REGISTER(DisableOnAmazon, "Moonfern.Tools.DisableOnAmazon", engine::Component)
WW_REGISTER(DisableOnKFTU, "Moonfern.Tools.DisableOnKFTU", engine::Component)
WW_REGISTER(Disable_GameObject_Amazon, "Moonfern.Tools.Disable_GameObject_Amazon", engine::Component)
WW_REGISTER(Disable_GameObject_Partner, "Moonfern.Tools.Disable_GameObject_Partner", engine::Component)
WW_REGISTER(KeychainPluginPath, "Moonfern.Tools.KeychainPluginPath", engine::Component)
WW_REGISTER(PushNotifications, "Moonfern.Tools.PushNotifications", engine::Component)
WW_REGISTER(Store, "Moonfern.Tools.Store", engine::Component)

namespace {
// Empty means no override, in which case value_or falls through to the build's own default.
std::optional<bool> g_development;
}

bool DevelopmentOnly::DevelopmentBuild() {
#ifdef NDEBUG
    return g_development.value_or(false);
#else
    return g_development.value_or(true);
#endif
}

void DevelopmentOnly::SetDevelopmentBuild(std::optional<bool> development) { g_development = development; }

void DevelopmentOnly::awake() {
    // In a development build only this component is removed and its object lives on; otherwise the
    // whole object goes.
    if (DevelopmentBuild()) engine::destroy(static_cast<engine::Component*>(this));
    else engine::destroy(gameObject());
}

void LogoItem::Init() {
    auto* scaler = gameObject()->getComponent<engine::ui::CanvasScaler>();
    if (!scaler) return;
    const engine::Camera* cam = engine::Camera::main();
    const engine::Rect r = cam ? cam->pixelRect() : engine::Rect{};
    // A height of zero or less counts as landscape, which also avoids judging an empty rectangle.
    // A 1080 by 1920 screen gives 0 and a 1920 by 1080 one gives 1; a square one counts as
    // landscape.
    const bool landscape = r.h <= 0 || r.w >= r.h;
    scaler->matchWidthOrHeight = landscape ? 1.f : 0.f;
}

void LogoManager::awake() {
    if (LogoItem* item = LogoItem::Instance()) item->gameObject()->setActive(true);
}

}  // namespace Moonfern::Tools
