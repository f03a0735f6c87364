#pragma once
// The cross-promotion panel: downloads the content server's manifest with its pictures and
// videos into "AdsContent" under the data folder, keeps them until the manifest changes, and
// shows a button per other application of ours, a video and a stamp for the menu.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "promotion/ads_manifest.h"
#include "toolkit/popup/popup_base.h"

namespace engine {
class VideoPlayer;
}
namespace engine::ui {
class Image;
class RawImage;
}  // namespace engine::ui

namespace Moonfern::Tools {
class LaunchLink;
}

namespace Moonfern::Ads {

// One promoted application: the identifiers it is known by on the stores.
struct AppIdentifier {
    std::vector<std::string> identifiers;
    void visit(engine::Visitor& v);
};

class AdsDownloader : public Tools::PopUpBase {
    WW_TYPE(AdsDownloader)
public:
    static constexpr const char* SERVER_SETTING = "promotionServer";
    static constexpr const char* APPLICATION_SETTING = "applicationIdentifier";

    void visit(engine::Visitor& v) override;
    void Init() override;
    int OffsetCanvas() const override { return 9; }
    void Display() override;
    void Hide() override;

    // Asks the server for the manifest unless ready or already asking.
    void DownloadManifest();
    // The cache folder, under the data folder.
    std::filesystem::path CacheFolder() const;
    // The identifier of the running application (a setting).
    static std::string RunningApplication();

    bool isReady = false;
    std::string _link;  // the content server's base address; empty: the setting's
    std::string AdsContentlocalPath = "AdsContent";
    std::string PlayerPrefHash_Key = "PreviousManifestHash";
    std::optional<AdsManifest> _currentAdsManifest;
    int _problemWithAssetsCount = 0;
    int _indexOfIdentifier = -1;
    std::vector<AppIdentifier> appIdentifiers;
    std::string _videoURL;  // the cached video file shown, empty when none
    engine::Ref<engine::ui::RawImage> videoScreen;
    engine::Ref<Tools::LaunchLink> videoAdLink;
    engine::Ref<engine::VideoPlayer> adsVideoPlayer;
    std::vector<std::unique_ptr<engine::Sprite>> _buttonsTextures;
    std::unique_ptr<engine::Sprite> stampTexture;
    std::vector<engine::Ref<engine::GameObject>> app_Icons;
    engine::Sprite* stampSprite = nullptr;

private:
    void OnManifestText(bool ok, const std::string& text, const std::string& error);
    void UseCachedManifest();
    void CheckMissingFiles();
    void DownloadEverything();
    void Download(const CacheEntry& entry);
    void OneDone(bool ok);
    void Load();
    engine::Routine PlayVideo();
    // Ends the cache writes for this run (a path that would leave the cache, a folder that
    // cannot be made): the panel stays not ready.
    void Refuse(const std::string& why);
    // The cache folder must be a folder strictly inside the data folder: it is wiped whole.
    bool CacheFolderSafe();

    bool _asking = false;
    bool _failed = false;
    bool _downloadFailed = false;  // a file failed in this run
};

// The stamp in the menu: hidden until the panel is ready, then shows its picture; a tap
// opens the panel (behind the parental gate unless switched off).
class AdsStamp : public engine::Component {
    WW_TYPE(AdsStamp)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    void start() override;
    void DisplayAdsPanel();
    static bool Ready();

    bool parentalControl = true;
    engine::Ref<engine::ui::Image> _stampImage;
};

}  // namespace Moonfern::Ads
