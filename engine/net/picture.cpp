/*
 * Turns encoded picture bytes into textures, and textures into PNG or JPEG bytes, through SDL
 * streams and an image library fetched at run time. Decoding reads the caller's bytes in place;
 * encoding writes into a growing vector behind a hand-made SDL stream. Saving picks the format
 * from the file name and encodes in memory before it touches the disk. Failures come back as an
 * empty result, with the reason in the optional error text.
 */
#include "engine/net/picture.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/render/media_libraries.h"

namespace engine::net {
namespace {

// An SDL stream writing into a growing byte vector (SDL has only fixed-size memory streams).
struct Sink {
    std::vector<std::uint8_t> bytes;
    // May lie beyond the end of `bytes` after a seek; reads there return 0, and a write fills the
    // gap with zeros.
    std::size_t pos = 0;
};

Sink* sinkOf(SDL_RWops* rw) { return static_cast<Sink*>(rw->hidden.unknown.data1); }

SDL_RWops* openSink(Sink& sink) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream only points at the sink, so the sink must outlive it.
    rw->hidden.unknown.data1 = &sink;
    rw->size = [](SDL_RWops* c) -> Sint64 { return Sint64(sinkOf(c)->bytes.size()); };
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        Sink* s = sinkOf(c);
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(s->pos) : Sint64(s->bytes.size());
        Sint64 to = base + offset;
        if (to < 0) return SDL_SetError("seek before the start");
        s->pos = std::size_t(to);
        return to;
    };
    rw->read = [](SDL_RWops* c, void* ptr, size_t size, size_t num) -> size_t {
        Sink* s = sinkOf(c);
        if (size == 0 || s->pos >= s->bytes.size()) return 0;
        // Whole items only: with 10 bytes left and a size of 4, n is 2, so 8 bytes are copied and
        // 2 stay unread.
        std::size_t n = std::min(num, (s->bytes.size() - s->pos) / size);
        std::memcpy(ptr, s->bytes.data() + s->pos, n * size);
        s->pos += n * size;
        return n;
    };
    rw->write = [](SDL_RWops* c, const void* ptr, size_t size, size_t num) -> size_t {
        Sink* s = sinkOf(c);
        const std::size_t n = size * num;
        // Grows only when the write passes the end, so an encoder can seek back and patch a
        // header: 4 bytes written at position 4 of 100 leave the size at 100.
        if (s->pos + n > s->bytes.size()) s->bytes.resize(s->pos + n);
        if (n) std::memcpy(s->bytes.data() + s->pos, ptr, n);
        s->pos += n;
        return num;
    };
    rw->close = [](SDL_RWops* c) -> int {
        // Frees the stream alone; the bytes stay in the sink for encode() to hand out.
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::optional<std::vector<std::uint8_t>> encode(const Texture& picture, bool jpeg, int quality, std::string* error) {
    SDL_Surface* surface = picture.surface();
    if (!surface || picture.width() <= 0 || picture.height() <= 0) {
        setError(error, "the picture has no pixels");
        return std::nullopt;
    }
    Sink sink;
    SDL_RWops* rw = openSink(sink);
    if (!rw) {
        setError(error, SDL_GetError());
        return std::nullopt;
    }
    const media::ImageLibrary* img = media::images();
    if (!img) {
        // No encoder has taken the stream yet on this path, so it is closed here.
        SDL_RWclose(rw);
        setError(error, "no picture library: " + media::imageProblem());
        return std::nullopt;
    }
    // The 1 hands the stream over to the encoder, which closes it; closing it again below would be
    // a double free. A quality of 0 becomes 1 and 250 becomes 100.
    const int rc = jpeg ? img->SaveJPG_RW(surface, rw, 1, std::clamp(quality, 1, 100)) : img->SavePNG_RW(surface, rw, 1);
    if (rc != 0 || sink.bytes.empty()) {
        setError(error, std::string(jpeg ? "cannot encode JPEG: " : "cannot encode PNG: ") + SDL_GetError());
        return std::nullopt;
    }
    // A member of a local is not moved implicitly on return; without std::move the whole picture
    // would be copied.
    return std::move(sink.bytes);
}

}  // namespace

std::unique_ptr<Texture> decodePicture(const void* data, std::size_t size, std::string* error) {
    if (!data || size == 0) {
        setError(error, "no bytes");
        return nullptr;
    }
    // SDL takes the size as an int, so a larger one would not survive the cast below.
    if (size > std::size_t(INT_MAX)) {
        setError(error, "too many bytes");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) {
        setError(error, SDL_GetError());
        return nullptr;
    }
    const media::ImageLibrary* img = media::images();
    if (!img) {
        SDL_RWclose(rw);
        setError(error, "no picture library: " + media::imageProblem());
        return nullptr;
    }
    // The 1 makes the loader close the stream whether or not it succeeds, so neither path below
    // closes it.
    SDL_Surface* raw = img->Load_RW(rw, 1);
    if (!raw) {
        setError(error, SDL_GetError());
        return nullptr;
    }
    if (raw->w <= 0 || raw->h <= 0) {
        SDL_FreeSurface(raw);
        setError(error, "the picture has no pixels");
        return nullptr;
    }
    auto t = Texture::fromSurface(raw);
    if (!t) setError(error, SDL_GetError());
    return t;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Texture& picture, std::string* error) {
    return encode(picture, false, 0, error);
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(const Texture& picture, int quality, std::string* error) {
    return encode(picture, true, quality, error);
}

bool wantsJpeg(const std::string& name) {
    std::string lower = name;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto ends = [&](std::string_view tail) {
        // The length is checked first because the subtraction would wrap round for a name shorter
        // than the tail.
        return lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends(".jpg") || ends(".jpeg");
}

bool savePicture(const Texture& picture, const std::filesystem::path& file, std::string* error) {
    std::string why;
    auto bytes = wantsJpeg(file.filename().string()) ? encodeJpeg(picture, 90, &why) : encodePng(picture, &why);
    if (!bytes) {
        setError(error, file.string() + ": " + why);
        return false;
    }
    // Reached only with a complete encoding, so a failed encode leaves an existing file untouched.
    if (!files::writeAtomic(file, bytes->data(), bytes->size(), &why)) {
        setError(error, why);  // names the file already
        return false;
    }
    return true;
}

std::unique_ptr<Sprite> loadDataSprite(const std::filesystem::path& relative) {
    const std::filesystem::path& root = files::dataFolder();
    const std::filesystem::path full = root / relative;
    // An absolute `relative` would replace the root in `root / relative`, and an empty one would
    // name the folder itself.
    if (relative.empty() || relative.is_absolute() || !files::isInside(full, root)) {
        log::error(relative.string() + ": not a picture inside the data folder " + root.string());
        return nullptr;
    }
    return Sprite::loadFile(full);
}

}  // namespace engine::net
