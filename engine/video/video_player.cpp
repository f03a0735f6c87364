#include "engine/video/video_player.h"

#include "engine/engine.h"

#include <cmath>
#include <cstdarg>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/shared_library.h"
#include "engine/time.h"

// FFmpeg's libraries and the fifty they bring in are opened when the first film plays, not
// when the program starts: most runs never play one, and every library linked in slows the
// first window.
#define WW_AV_FUNCTIONS(X)                                                                       \
    X(util, av_frame_alloc) X(util, av_frame_free) X(util, av_log_format_line)                   \
    X(util, av_log_get_level) X(util, av_log_set_callback) X(util, av_log_set_level)             \
    X(util, av_strerror) X(codec, av_packet_alloc) X(codec, av_packet_free)                      \
    X(codec, av_packet_unref) X(codec, avcodec_alloc_context3) X(codec, avcodec_flush_buffers)    \
    X(codec, avcodec_free_context) X(codec, avcodec_open2) X(codec, avcodec_parameters_to_context) \
    X(codec, avcodec_receive_frame) X(codec, avcodec_send_packet) X(format, av_find_best_stream) \
    X(format, av_read_frame) X(format, av_seek_frame) X(format, avformat_close_input)            \
    X(format, avformat_find_stream_info) X(format, avformat_open_input) X(scale, sws_freeContext) \
    X(scale, sws_getCachedContext) X(scale, sws_scale)

namespace engine::video {
namespace {
#define WW_STR2(x) #x
#define WW_STR(x) WW_STR2(x)
struct AvLibraries {
#define WW_AV_MEMBER(lib, fn) decltype(&::fn) fn = nullptr;
    WW_AV_FUNCTIONS(WW_AV_MEMBER)
#undef WW_AV_MEMBER
    bool loaded = false;
    std::string problem;  // why they could not be opened
};

// Opened once, on first use; the sonames are the ones the program was built against.
const AvLibraries& av() {
    static const AvLibraries libs = [] {
        AvLibraries l;
        struct Lib {
            const char* name;
            void* handle;
        };
        Lib util{"libavutil.so." WW_STR(LIBAVUTIL_VERSION_MAJOR), nullptr};
        Lib codec{"libavcodec.so." WW_STR(LIBAVCODEC_VERSION_MAJOR), nullptr};
        Lib format{"libavformat.so." WW_STR(LIBAVFORMAT_VERSION_MAJOR), nullptr};
        Lib scale{"libswscale.so." WW_STR(LIBSWSCALE_VERSION_MAJOR), nullptr};
        for (Lib* lib : {&util, &codec, &format, &scale}) {
            lib->handle = shared_library::open(lib->name, l.problem);
            if (!lib->handle) return l;
        }
#define WW_AV_LOAD(lib, fn) shared_library::find(lib.handle, lib.name, #fn, l.fn, l.problem);
        WW_AV_FUNCTIONS(WW_AV_LOAD)
#undef WW_AV_LOAD
        l.loaded = l.problem.empty();
        return l;
    }();
    return libs;
}
}  // namespace
}  // namespace engine::video

namespace engine {

WW_REGISTER(VideoPlayer, "Engine.VideoPlayer", Component)

namespace video {

namespace {
// FFmpeg's own messages go to the run log as debug lines: the errors that matter are
// written by the player, naming the file.
void toLog(void* avcl, int level, const char* fmt, va_list args) {
    if (level > av().av_log_get_level()) return;
    char line[1024];
    int prefix = 1;
    av().av_log_format_line(avcl, level, fmt, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) log::debug("ffmpeg: " + text);
}

void quietLibraries() {
    static const bool once = [] {
        av().av_log_set_level(AV_LOG_WARNING);
        av().av_log_set_callback(toLog);
        return true;
    }();
    (void)once;
}

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, buf, sizeof buf);
    return buf;
}
}  // namespace

// One open video stream, decoded frame after frame from the start.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    std::string file;
    int stream = -1;
    int width = 0, height = 0;
    double fps = 0;
    std::int64_t count = 0;  // frames in the stream
    std::int64_t next = 0;   // index of the frame the next decode gives
    bool drained = false;    // the end of the file was sent to the decoder

    ~Decoder() { close(); }

    void close() {
        if (!av().loaded) return;  // nothing was ever opened
        av().sws_freeContext(scaler);
        scaler = nullptr;
        av().av_frame_free(&picture);
        av().av_packet_free(&packet);
        av().avcodec_free_context(&codec);
        av().avformat_close_input(&format);
        stream = -1;
    }

    // Empty on success, else why the file cannot be played.
    std::string open(const std::string& path) {
        if (!av().loaded) return "no video libraries (" + av().problem + ")";
        quietLibraries();
        file = path;
        int r = av().avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (r < 0) return avError(r);
        if ((r = av().avformat_find_stream_info(format, nullptr)) < 0) return "no stream information (" + avError(r) + ")";
        const AVCodec* dec = nullptr;
        stream = av().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream < 0 || !dec) return "no video stream that can be decoded";
        AVStream* st = format->streams[stream];
        codec = av().avcodec_alloc_context3(dec);
        if (!codec) return "out of memory";
        if ((r = av().avcodec_parameters_to_context(codec, st->codecpar)) < 0) return avError(r);
        codec->thread_count = 1;  // one thread: the same work in the same order on every machine
        if ((r = av().avcodec_open2(codec, dec, nullptr)) < 0) return "cannot open the decoder (" + avError(r) + ")";
        width = codec->width;
        height = codec->height;
        if (width <= 0 || height <= 0) return "no picture size";
        AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) return "no frame rate";
        fps = av_q2d(rate);
        packet = av().av_packet_alloc();
        picture = av().av_frame_alloc();
        if (!packet || !picture) return "out of memory";
        count = st->nb_frames;
        if (count <= 0) {
            // No count in the container: count the stream's packets, then start again.
            count = 0;
            while (av().av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream) ++count;
                av().av_packet_unref(packet);
            }
            if (!rewind()) return "cannot go back to the start";
        }
        if (count <= 0) return "no frames";
        return {};
    }

    bool rewind() {
        AVStream* st = format->streams[stream];
        std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        if (av().av_seek_frame(format, stream, start, AVSEEK_FLAG_BACKWARD) < 0) {
            // Some containers cannot seek: open the file again.
            std::string path = file;
            close();
            return open(path).empty();
        }
        av().avcodec_flush_buffers(codec);
        next = 0;
        drained = false;
        return true;
    }

    // The next frame into `picture`; false at the end of the stream or on a decoding error
    // (logged once, the frames decoded so far stay the video).
    bool decodeNext() {
        for (;;) {
            int r = av().avcodec_receive_frame(codec, picture);
            if (r == 0) {
                ++next;
                return true;
            }
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) {
                log::error(file + ": video frame " + std::to_string(next) + " cannot be decoded: " + avError(r));
                return false;
            }
            if (drained) return false;
            for (;;) {
                r = av().av_read_frame(format, packet);
                if (r < 0) {
                    av().avcodec_send_packet(codec, nullptr);  // the end: let the decoder give what it holds
                    drained = true;
                    break;
                }
                if (packet->stream_index != stream) {
                    av().av_packet_unref(packet);
                    continue;
                }
                r = av().avcodec_send_packet(codec, packet);
                av().av_packet_unref(packet);
                if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
                    log::error(file + ": video packet cannot be decoded: " + avError(r));
                    return false;
                }
                break;
            }
        }
    }

    // The last decoded frame as 32-bit ARGB in native order (the texture's), top row first.
    bool convert(std::uint8_t* dst, int pitch) {
        scaler = av().sws_getCachedContext(scaler, picture->width, picture->height, AVPixelFormat(picture->format), width, height,
                                      AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
        int pitches[4] = {pitch, 0, 0, 0};
        return av().sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, planes, pitches) > 0;
    }
};

}  // namespace video

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() { close(); }

void VideoPlayer::visit(Visitor& v) {
    Component::visit(v);
    WW_FIELD(v, url);
    WW_FIELD(v, targetImage);
    WW_FIELD(v, isLooping);
    WW_FIELD(v, playOnAwake);
    WW_FIELD(v, errorReceived);
}

void VideoPlayer::start() {
    if (playOnAwake) Play();
}

void VideoPlayer::onDestroy() { close(); }

bool VideoPlayer::isPrepared() const { return decoder_ != nullptr; }
std::int64_t VideoPlayer::frameCount() const { return decoder_ ? decoder_->count : 0; }
double VideoPlayer::frameRate() const { return decoder_ ? decoder_->fps : 0; }
int VideoPlayer::width() const { return decoder_ ? decoder_->width : 0; }
int VideoPlayer::height() const { return decoder_ ? decoder_->height : 0; }

void VideoPlayer::close() {
    if (ui::RawImage* r = targetImage.get(); r && sprite_ && r->texture.get() == sprite_.get()) r->texture = nullptr;
    sprite_.reset();
    texture_.reset();
    decoder_.reset();
    preparedUrl_.clear();
    playing_ = false;
    clock_ = 0;
    shown_ = -1;
}

void VideoPlayer::fail(const std::string& why) {
    close();
    log::error(why);
    errorReceived.invokeFrom(this, why);
}

bool VideoPlayer::Prepare() {
    if (decoder_ && preparedUrl_ == url) return true;
    close();
    std::string where = url;
    if (where.rfind("file://", 0) == 0) where.erase(0, 7);
    if (where.empty()) {
        fail("VideoPlayer on " + (gameObject() ? gameObject()->path() : std::string("?")) + ": no video url");
        return false;
    }
    std::filesystem::path file(where);
    if (file.is_relative()) file = files::dataFolder() / file;
    auto dec = std::make_unique<video::Decoder>();
    if (std::string why = dec->open(file.string()); !why.empty()) {
        fail(file.string() + ": cannot play video: " + why);
        return false;
    }
    auto tex = std::make_unique<Texture>(dec->width, dec->height);
    if (tex->width() != dec->width) {
        fail(file.string() + ": no texture for the video's pictures");
        return false;
    }
    decoder_ = std::move(dec);
    texture_ = std::move(tex);
    sprite_ = Sprite::create(texture_.get(), texture_->bounds(), {float(width()) / 2, float(height()) / 2});
    preparedUrl_ = url;
    if (!showFrame(0)) {
        fail(file.string() + ": cannot play video: its first frame cannot be decoded");
        return false;
    }
    showOn();
    return true;
}

void VideoPlayer::showOn() {
    if (ui::RawImage* r = targetImage.get(); r && sprite_) r->texture = sprite_.get();
}

bool VideoPlayer::showFrame(std::int64_t index) {
    if (!decoder_) return false;
    if (index == shown_) return true;
    if (index < decoder_->next && !decoder_->rewind()) return false;
    while (decoder_->next <= index)
        if (!decoder_->decodeNext()) {
            // Fewer frames than the container said: the video ends at the last one decoded.
            if (decoder_->next > 0 && decoder_->next < decoder_->count) decoder_->count = decoder_->next;
            return false;
        }
    SDL_Surface* s = texture_->surface();
    if (!s || !decoder_->convert(static_cast<std::uint8_t*>(s->pixels), s->pitch)) return false;
    texture_->markWritten(texture_->bounds());
    texture_->Apply();
    shown_ = index;
    return true;
}

void VideoPlayer::Play() {
    if ((!decoder_ || preparedUrl_ != url) && !Prepare()) return;
    double length = double(frameCount()) / frameRate();
    if (!playing_ && clock_ >= length - 1e-9) {  // played to the end: from the start again
        clock_ = 0;
        showFrame(0);
    }
    playing_ = true;
    showOn();
}

void VideoPlayer::Pause() { playing_ = false; }

void VideoPlayer::Stop() {
    playing_ = false;
    clock_ = 0;
    if (decoder_) {
        showFrame(0);
        showOn();
    }
}

FrameNeed VideoPlayer::frameNeed() const {
    if (!playing_ || !decoder_) return FrameNeed::onEvent();
    const double fps = frameRate();
    if (!(fps > 0)) return FrameNeed::now();
    return FrameNeed::afterScaled(double(shown_ + 1) / fps - clock_, Time::timeScale);
}

void VideoPlayer::update() {
    if (!playing_ || !decoder_) return;
    clock_ += double(Time::deltaTime) + app::sleptSeconds() * Time::timeScale;
    // Two tries: a video shorter than its container said ends (or loops) at its real length.
    for (int attempt = 0; attempt < 2; ++attempt) {
        double fps = frameRate();
        std::int64_t count = frameCount();
        double length = double(count) / fps;
        if (clock_ >= length) {
            if (isLooping) {
                clock_ = std::fmod(clock_, length);
            } else {
                clock_ = length;
                playing_ = false;
            }
        }
        std::int64_t target = std::min<std::int64_t>(count - 1, std::int64_t(std::floor(clock_ * fps + 1e-6)));
        if (showFrame(target)) return;
        if (frameCount() == count) {  // not a short video: an error, logged by the decoder
            playing_ = false;
            return;
        }
    }
}

}  // namespace engine
