#pragma once
// Plays the pictures of a video file (".mp4" and whatever else the system's FFmpeg reads) onto
// a UI raw image. Frames are decoded to 32-bit ARGB into a texture of the player's own and
// advanced by the scaled game time: frame k shows from k / fps seconds after Play. Decoding
// runs on the main thread, in the frame that needs the picture, so a headless run shows the
// same frames whatever the machine's speed. The sound track is ignored.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/gameobject.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_event.h"

namespace engine {

namespace video {
struct Decoder;
}

// Component "Engine.VideoPlayer".
class VideoPlayer final : public Component {
    WW_TYPE(VideoPlayer)
public:
    VideoPlayer();
    ~VideoPlayer() override;
    void visit(Visitor& v) override;
    void start() override;
    void update() override;
    // Wakes for the next picture of a playing video.
    FrameNeed frameNeed() const override;
    void onDestroy() override;

    // The video file: absolute, or relative to the persistent data folder ("file://" allowed).
    std::string url;
    // Shows the pictures once prepared; may be set later (Play and Stop show on it again).
    Ref<ui::RawImage> targetImage;
    bool isLooping = false;
    bool playOnAwake = false;  // plays when the object starts
    // Raised with the message when preparing fails (the file cannot be opened or decoded).
    ui::UiEvent<std::string> errorReceived;

    // Opens `url` and decodes frame 0 into the texture. False, with an error naming the
    // file logged and errorReceived raised, when it cannot; a player already prepared for
    // the same url stays prepared. A new url is opened afresh.
    bool Prepare();
    bool isPrepared() const;
    // Plays from where it is (from frame 0 after the last frame of a video that does not
    // loop); prepares first when needed.
    void Play();
    // Stops and goes back to frame 0, shown at once.
    void Stop();
    // Holds the current frame; Play goes on from there.
    void Pause();
    bool isPlaying() const { return playing_; }

    // The frame on the texture (0 before anything plays).
    std::int64_t frame() const { return shown_ < 0 ? 0 : shown_; }
    // Frames in the video; 0 until prepared.
    std::int64_t frameCount() const;
    double frameRate() const;
    // Seconds played since frame 0.
    double time() const { return clock_; }
    int width() const;
    int height() const;
    // The pictures: a width x height texture and a sprite covering it (none until prepared).
    Texture* texture() const { return texture_.get(); }
    Sprite* sprite() const { return sprite_.get(); }

private:
    void fail(const std::string& why);
    void showOn();
    bool showFrame(std::int64_t index);
    void close();

    std::unique_ptr<video::Decoder> decoder_;
    std::unique_ptr<Texture> texture_;
    std::unique_ptr<Sprite> sprite_;
    std::string preparedUrl_;
    bool playing_ = false;
    double clock_ = 0;
    std::int64_t shown_ = -1;  // frame on the texture, -1 none
};

}  // namespace engine
