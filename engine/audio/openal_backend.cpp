// Output through an OpenAL device: one buffer per clip, made on first play, and one
// source per voice, heard flat (relative to the listener, at its position, no roll-off).
#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/audio/backend.h"
#include "engine/log.h"

namespace engine::audio {

namespace {

// Voice::handle holds the name of an OpenAL source. A voice that got none, because its clip was
// refused or no source was free, keeps handle 0 and runs on the clock without sound.
class OpenAlBackend final : public Backend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}

    // The order matters: buffers are deleted while the context still exists, the context is
    // released before it is destroyed, and the device closes last. Voices must have been stopped
    // earlier, as switchBackend does.
    ~OpenAlBackend() override {
        for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer);
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const char* name() const override { return "openal"; }
    bool hasDevice() const override { return true; }

    void start(Voice& v) override {
        ALuint buffer = bufferOf(*v.clip);
        if (!buffer) return;
        // Clears any older error, so that the check below sees only the result of alGenSources.
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR || !s) {
            detail::warnOnce("al-sources", "Audio: the device has no free voice; further sounds run silent");
            return;
        }
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        alSourcei(s, AL_BUFFER, ALint(buffer));
        // Set before apply, which addresses the source through v.handle.
        v.handle = s;
        apply(v);
        // Placed before playing, so a voice moved from another backend goes on from v.time without
        // sounding its beginning first.
        alSourcef(s, AL_SEC_OFFSET, float(v.time));
        // A paused voice is fully set up but stays silent until resume plays it.
        if (!v.paused) alSourcePlay(s);
    }

    void pause(Voice& v) override {
        if (!v.handle) return;
        ALfloat t = 0;
        alGetSourcef(v.handle, AL_SEC_OFFSET, &t);
        // Kept because position() answers from v.time while the voice is paused.
        v.time = t;
        alSourcePause(v.handle);
    }
    void resume(Voice& v) override {
        if (v.handle) alSourcePlay(v.handle);
    }
    void stop(Voice& v) override {
        if (!v.handle) return;
        alSourceStop(v.handle);
        // The buffer is detached before the source goes, so that forgetClip can delete it later.
        // The handle is then cleared, and a second stop does nothing.
        alSourcei(v.handle, AL_BUFFER, 0);
        alDeleteSources(1, &v.handle);
        v.handle = 0;
    }
    void seek(Voice& v) override {
        if (v.handle) alSourcef(v.handle, AL_SEC_OFFSET, float(v.time));
    }

    void update(Voice& v, double dt) override {
        if (!v.handle) {
            advanceOnClock(v, dt);
            return;
        }
        // Done before the paused test, so changes of volume, pitch and loop reach a paused source
        // too.
        apply(v);
        if (v.paused) return;
        ALint state = AL_STOPPED;
        alGetSourcei(v.handle, AL_SOURCE_STATE, &state);
        // stop() frees the handle, so a source found stopped here is taken to have played to its
        // end.
        if (state == AL_STOPPED) {
            v.time = v.clip ? v.clip->length() : 0;
            v.finished = true;
            return;
        }
        v.time = position(v);
    }

    double position(const Voice& v) const override {
        // Paused: the time taken at the pause or set since.
        if (!v.handle || v.paused) return v.time;
        ALfloat t = 0;
        alGetSourcef(v.handle, AL_SEC_OFFSET, &t);
        return t;
    }

    void forgetClip(const AudioClip& clip) override {
        auto it = buffers_.find(clip.instanceId());
        // A clip that was never played on this device has no buffer to free.
        if (it == buffers_.end()) return;
        alDeleteBuffers(1, &it->second);
        buffers_.erase(it);
    }

private:
    void apply(Voice& v) {
        alSourcef(v.handle, AL_GAIN, v.gain);
        // The device takes no pitch of 0: a tiny one stands in for it.
        alSourcef(v.handle, AL_PITCH, std::max(v.pitch, 1e-4f));
        alSourcei(v.handle, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    }

    ALuint bufferOf(const AudioClip& clip) {
        if (auto it = buffers_.find(clip.instanceId()); it != buffers_.end()) return it->second;
        std::vector<std::int16_t> pcm(clip.data.size());
        // Clamped before scaling, as a sample beyond ±1 would not fit 16 bits: 1.5 becomes 32767,
        // 0.5 becomes 16384 and -1 becomes -32767.
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = std::int16_t(std::lround(std::clamp(clip.data[i], -1.f, 1.f) * 32767.f));
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     ALsizei(pcm.size() * sizeof(std::int16_t)), clip.frequency);
        // One check covers both making the buffer and filling it; a buffer that was made but not
        // filled is deleted again.
        if (ALenum e = alGetError(); e != AL_NO_ERROR) {
            if (b) alDeleteBuffers(1, &b);
            log::warning("Audio: the device refused the sound " + clip.name() + " (" + std::to_string(e) + "); it runs silent");
            b = 0;
        }
        // Kept even when 0, so a refused clip is reported once.
        buffers_[clip.instanceId()] = b;
        return b;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::map<std::uint64_t, ALuint> buffers_;  // by clip instance id: a new clip never reuses an old buffer
};

}  // namespace

namespace {
// The sound library and the system's sound layer print their own errors on standard error when
// there is no device (a dozen lines); the user gets one plain line instead. Shown at debug level.
class QuietStandardError {
public:
    // Points descriptor 2 at /dev/null and keeps a duplicate of the real one for the destructor.
    // If any step fails, saved_ stays negative and standard error is left as it was.
    QuietStandardError() {
        if (log::consoleLevel() == LogLevel::Debug) return;
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        // Text buffered earlier must go out before the switch, or it would end up in /dev/null.
        std::fflush(stderr);
        int nul = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nul < 0) return;
        // The duplicate gets a number of 3 or more, clear of the standard streams, and closes on
        // exec so that child processes do not inherit it.
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0) ::dup2(nul, 2);
        ::close(nul);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        // Flushed while still redirected, so buffered noise goes to /dev/null and not to the
        // restored stream.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};
}  // namespace

std::unique_ptr<Backend> makeOpenAlBackend() {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool current = false;
    {
        // Silent only within this block: standard error is back before the notices below are
        // logged.
        QuietStandardError quiet;
        device = alcOpenDevice(nullptr);
        if (device) context = alcCreateContext(device, nullptr);
        current = context && alcMakeContextCurrent(context);
    }
    if (!device) {
        log::notice("no sound device found, playing without sound");
        return nullptr;
    }
    // Covers both a context that was not created and one that could not be made current; whatever
    // exists is released in reverse order.
    if (!current) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        log::notice("the sound device could not be set up, playing without sound");
        return nullptr;
    }
    // From here the backend owns the device and the context, and its destructor releases them.
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace engine::audio
