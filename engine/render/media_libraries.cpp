#include "engine/render/media_libraries.h"


#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/shared_library.h"

namespace engine::media {
namespace {

#define WW_STR2(x) #x
#define WW_STR(x) WW_STR2(x)
// The sonames of the libraries the program was built against.
constexpr const char* kImageLibrary = "libSDL2_image-" WW_STR(SDL_IMAGE_MAJOR_VERSION) ".0.so.0";
constexpr const char* kFontLibrary = "libSDL2_ttf-" WW_STR(SDL_TTF_MAJOR_VERSION) ".0.so.0";

// Static initialisation runs on the main thread.
const std::thread::id kMainThread = std::this_thread::get_id();

std::unique_ptr<ImageLibrary> openImages(const std::string& file) {
    auto l = std::make_unique<ImageLibrary>();
    void* handle = shared_library::open(file, l->problem);
    if (!handle) return l;
#define WW_IMG_LOAD(fn) shared_library::find(handle, file, "IMG_" #fn, l->fn, l->problem);
    WW_IMG_FUNCTIONS(WW_IMG_LOAD)
#undef WW_IMG_LOAD
    if (l->problem.empty()) l->Init(IMG_INIT_PNG);
    return l;
}

std::unique_ptr<FontLibrary> openFonts(const std::string& file) {
    auto l = std::make_unique<FontLibrary>();
    void* handle = shared_library::open(file, l->problem);
    if (!handle) return l;
#define WW_TTF_LOAD(fn) shared_library::find(handle, file, "TTF_" #fn, l->fn, l->problem);
    WW_TTF_FUNCTIONS(WW_TTF_LOAD)
#undef WW_TTF_LOAD
    return l;
}

// One library's table, opened once however many threads ask at the same time. Tables are
// never freed: a worker may still hold one when a test points the slot at another file.
template <class Table>
struct Slot {
    const char* defaultFile;
    const char* consequence;  // what the warning says fails
    std::unique_ptr<Table> (*open)(const std::string&);
    Slot(const char* d, const char* c, std::unique_ptr<Table> (*o)(const std::string&)) : defaultFile(d), consequence(c), open(o) {}

    std::mutex mutex;
    std::atomic<Table*> table{nullptr};
    std::vector<std::unique_ptr<Table>> kept;
    std::string file;

    Table* get() {
        Table* t = table.load(std::memory_order_acquire);
        if (!t) {
            std::lock_guard lock(mutex);
            t = table.load(std::memory_order_relaxed);
            if (!t) {
                kept.push_back(open(file.empty() ? defaultFile : file));
                t = kept.back().get();
                table.store(t, std::memory_order_release);
            }
        }
        // Left for the main thread when another opened it; the next call there says it.
        if (!t->problem.empty() && !t->warned.load(std::memory_order_relaxed) &&
            std::this_thread::get_id() == kMainThread && !t->warned.exchange(true))
            log::warning(std::string(consequence) + t->problem);
        return t;
    }

    bool opened() {
        Table* t = table.load(std::memory_order_acquire);
        return t && t->problem.empty();
    }

    void use(const std::string& f) {
        std::lock_guard lock(mutex);
        file = f;
        table.store(nullptr, std::memory_order_release);
    }
};

Slot<ImageLibrary>& imageSlot() {
    static Slot<ImageLibrary> s{kImageLibrary, "Pictures cannot be read or written: ", openImages};
    return s;
}

Slot<FontLibrary>& fontSlot() {
    static Slot<FontLibrary> s{kFontLibrary, "Texts cannot be drawn: ", openFonts};
    return s;
}

}  // namespace

const ImageLibrary* images() {
    const ImageLibrary* t = imageSlot().get();
    return t->problem.empty() ? t : nullptr;
}

const FontLibrary* fonts() {
    const FontLibrary* t = fontSlot().get();
    return t->problem.empty() ? t : nullptr;
}

std::string imageProblem() { return imageSlot().get()->problem; }
std::string fontProblem() { return fontSlot().get()->problem; }
bool imagesOpened() { return imageSlot().opened(); }
bool fontsOpened() { return fontSlot().opened(); }
void useImageLibraryFile(const std::string& file) { imageSlot().use(file); }
void useFontLibraryFile(const std::string& file) { fontSlot().use(file); }

}  // namespace engine::media
