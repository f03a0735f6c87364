// Decoding one second (10 frames) of the 160 x 90 test video through the video player, from a
// rewind to frame 0 to frame 9, against a bare FFmpeg loop doing the same in the same run: seek
// to the start, decode 10 frames, convert each to 32-bit ARGB. The player's own cost on top of
// the decoder is the texture it writes and the bookkeeping of game time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/video/video_player.h"

namespace {

const std::string kVideo = std::string(WISPWOOD_SOURCE_DIR) + "/tests/fixtures/video/colours.mp4";
constexpr int kFrames = 10;  // one second at 10 fps

void BM_VideoPlayerOneSecond(benchmark::State& state) {
    engine::log::setEcho(false);
    engine::GameObject go("Player");
    auto* player = go.addComponent<engine::VideoPlayer>();
    player->url = kVideo;
    if (!player->Prepare()) {
        state.SkipWithError("cannot prepare the test video");
        return;
    }
    player->isLooping = true;
    for (auto _ : state) {
        player->Stop();  // rewinds and decodes frame 0
        player->Play();
        for (int k = 1; k < kFrames; ++k) {
            engine::Time::deltaTime = 0.1f;
            player->update();
        }
        if (player->frame() != kFrames - 1) {
            state.SkipWithError("the player did not reach frame 9");
            break;
        }
        benchmark::DoNotOptimize(player->texture()->row(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_VideoPlayerOneSecond)->Unit(benchmark::kMicrosecond);

// The bare loop: the file opened once, then per run a seek to the start and 10 frames
// decoded and converted into one buffer.
void BM_BareFfmpegDecodeOneSecond(benchmark::State& state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, kVideo.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("cannot open the test video");
        return;
    }
    const AVCodec* dec = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    AVCodecContext* codec = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    codec->thread_count = 1;
    avcodec_open2(codec, dec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> pixels(std::size_t(codec->width) * std::size_t(codec->height) * 4);
    for (auto _ : state) {
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        int got = 0;
        bool sentEnd = false;
        while (got < kFrames) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), codec->width,
                                              codec->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
                int pitches[4] = {codec->width * 4, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
                ++got;
                continue;
            }
            if (r != AVERROR(EAGAIN) || sentEnd) break;
            while ((r = av_read_frame(format, packet)) >= 0 && packet->stream_index != stream) av_packet_unref(packet);
            if (r < 0) {
                avcodec_send_packet(codec, nullptr);
                sentEnd = true;
            } else {
                avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
            }
        }
        if (got != kFrames) {
            state.SkipWithError("the bare loop did not decode 10 frames");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}
BENCHMARK(BM_BareFfmpegDecodeOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
