/*
 * Draws strings by rasterising each one whole into a texture and keeping it for later frames.
 * Text::draw() works out pixel size and wrap width from the canvas scale, gets the texture from
 * rendered() and places it by the alignment; layoutSize() does the same sums and asks
 * measureText(), which has its own cache of sizes. Textures, fonts and sizes share one Cache.
 * Textures are tied to the renderer generation and forgotten when it changes, while fonts stay
 * open until clearTextCache().
 */
#include "engine/ui/text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/render/batch.h"
#include "engine/render/media_libraries.h"
#include "engine/render/renderer.h"
#include "engine/settings.h"

namespace engine::ui {

WW_REGISTER(Text, "Engine.UI.Text", Graphic)

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf";
// Applies to textures and to measured sizes separately. For textures it is no hard cap, since
// those used in the current frame are kept even above it.
constexpr std::size_t kCacheLimit = 256;

// Rasterised white and tinted when drawn, so a colour change does not rasterise again.
using TextKey = std::tuple<std::string, std::string, int, int, int>;  // font, text, pixel size, wrap width, alignment
struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long long lastFrame = 0;
};

struct Cache {
    std::uint64_t generation = 0;
    std::map<TextKey, TextEntry> texts;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    std::map<TextKey, Vec2> sizes;  // measured, for layouts
    std::set<std::string> badFonts;
    const media::FontLibrary* opener = nullptr;  // of `fonts`; its tables are never freed
};
Cache& cache() {
    static Cache c;
    return c;
}

// Null when the font library is missing (its warning said once) or the face cannot be opened.
TTF_Font* font(const media::FontLibrary& ttf, const std::string& path, int size) {
    auto& c = cache();
    auto key = std::make_pair(path, size);
    if (auto it = c.fonts.find(key); it != c.fonts.end()) return it->second;
    // One failure bars the path at sizes not yet open, which keeps the error from being logged
    // again on each draw. Sizes opened earlier are still found above.
    if (c.badFonts.count(path)) return nullptr;
    if (!ttf.WasInit() && ttf.Init() != 0) {
        log::error(std::string("Cannot start the font library: ") + SDL_GetError());
        c.badFonts.insert(path);
        return nullptr;
    }
    TTF_Font* f = ttf.OpenFont(path.c_str(), size);
    if (!f) {
        log::error(path + ": cannot open font: " + SDL_GetError());
        c.badFonts.insert(path);
        return nullptr;
    }
    c.fonts[key] = f;
    c.opener = &ttf;
    return f;
}

// Without destroy just the entries go. SDL frees a renderer's textures along with it, so
// destroying them afterwards would use dead pointers.
void dropTextures(bool destroy) {
    for (auto& [k, e] : cache().texts)
        if (destroy && e.texture) render::detail::destroyTexture(e.texture);
    cache().texts.clear();
}

const TextEntry* rendered(SDL_Renderer* renderer, const std::string& path, const std::string& text, int size, int wrapWidth, int hAlign) {
    auto& c = cache();
    std::uint64_t gen = render::detail::generation();
    if (c.generation != gen) {
        dropTextures(false);  // they went with their renderer
        c.generation = gen;
    }
    long long frame = render::detail::frameNumber();
    TextKey key{path, text, size, wrapWidth, hAlign};
    if (auto it = c.texts.find(key); it != c.texts.end()) {
        it->second.lastFrame = frame;
        return it->second.texture ? &it->second : nullptr;
    }
    if (c.texts.size() >= kCacheLimit) {
        // Drops what the current frame has not used; textures already handed out in this frame
        // must outlive its drawing.
        for (auto it = c.texts.begin(); it != c.texts.end();)
            if (it->second.lastFrame < frame) {
                if (it->second.texture) render::detail::destroyTexture(it->second.texture);
                it = c.texts.erase(it);
            } else {
                ++it;
            }
    }
    // Without the library texts stay empty; none is kept, so they come once it is back.
    const media::FontLibrary* ttf = media::fonts();
    if (!ttf) return nullptr;
    // Entered before the work is done, so a failure below leaves an entry without a texture. Later
    // calls find it and return null instead of trying and logging again.
    TextEntry& e = c.texts[key];
    e.lastFrame = frame;
    TTF_Font* f = font(*ttf, path, size);
    if (!f) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s;
    // The plain call does not break lines, so text with a newline goes through the wrapped one
    // even when wrap is off; a width of 0 breaks at newlines alone.
    if (wrapWidth > 0 || text.find('\n') != std::string::npos) {
        ttf->SetFontWrappedAlign(f, hAlign == 0 ? TTF_WRAPPED_ALIGN_LEFT : hAlign == 1 ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_RIGHT);
        s = ttf->RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(wrapWidth));
    } else {
        s = ttf->RenderUTF8_Blended(f, text.c_str(), white);
    }
    if (!s) {
        log::error("Cannot render text '" + text + "': " + SDL_GetError());
        return nullptr;
    }
    e.texture = render::detail::createTextureFromSurface(renderer, s);
    e.w = s->w;
    e.h = s->h;
    SDL_FreeSurface(s);
    if (!e.texture) {
        log::error(std::string("Cannot make a text texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    return &e;
}

}  // namespace

std::string fontPath() { return settings::getString("font", kDefaultFont); }

std::string Text::fontFile() const { return font && !font->file.empty() ? font->file.string() : fontPath(); }

void Text::visit(Visitor& v) {
    Graphic::visit(v);
    WW_FIELD(v, text);
    WW_FIELD(v, fontSize);
    WW_FIELD(v, alignment);
    WW_FIELD(v, wrap);
    WW_FIELD(v, font);
}

void Text::draw(DrawContext& ctx, const UiNode& node) {
    if (text.empty() || fontSize <= 0 || !ctx.renderer) return;
    const float k = node.canvasScale;
    // Rasterised at its size on screen to stay sharp: fontSize 20 at a scale of 1.5 gives 30
    // pixels.
    int size = std::max(1, int(std::lround(float(fontSize) * k)));
    int wrapWidth = wrap ? std::max(1, int(std::lround(node.rect.w * k))) : 0;
    int a = int(alignment);
    // For example, 5 splits into h = 2 and v = 1, which is right and middle.
    int h = a % 3, v = a / 3;  // 0: left/upper, 1: centre/middle, 2: right/lower
    const TextEntry* e = rendered(ctx.renderer, fontFile(), text, size, wrapWidth, h);
    if (!e) return;
    // Text box in the object's own space, placed by the alignment.
    float tw = float(e->w) / k, th = float(e->h) / k;
    const Rect& r = node.rect;
    float x = h == 0 ? r.x : h == 1 ? r.x + (r.w - tw) * 0.5f : r.x + r.w - tw;
    // y grows upwards, so upper text starts one text height below the top of the rectangle.
    float y = v == 0 ? r.y + r.h - th : v == 1 ? r.y + (r.h - th) * 0.5f : r.y;
    Rect screen = node.toScreen.apply(Rect{x, y, tw, th});
    if (screen.w <= 0 || screen.h <= 0) return;
    Vec2 pos[4] = {node.toScreen.apply(Vec2{x, y}), node.toScreen.apply(Vec2{x + tw, y}),
                   node.toScreen.apply(Vec2{x + tw, y + th}), node.toScreen.apply(Vec2{x, y + th})};
    // The corners start at the bottom-left while texture rows run from the top down, so the two
    // lower corners take v = 1.
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    ctx.batch.quad(e->texture, pos, uv, drawColor(node));
}

Vec2 measureText(const std::string& text, int size, int wrapWidth) { return measureText(fontPath(), text, size, wrapWidth); }

Vec2 measureText(const std::string& path, const std::string& text, int size, int wrapWidth) {
    if (text.empty() || size <= 0) return {0, 0};
    auto& c = cache();
    // Measuring takes no alignment, so that part of the key is a constant 0.
    TextKey key{path, text, size, wrapWidth, 0};
    if (auto it = c.sizes.find(key); it != c.sizes.end()) return it->second;
    const media::FontLibrary* ttf = media::fonts();
    // Not stored, so the text is measured properly once the library is there.
    if (!ttf) return {0, 0};
    TTF_Font* f = font(*ttf, path, size);
    if (!f) return {0, 0};
    Vec2 out;
    if (wrapWidth > 0 || text.find('\n') != std::string::npos) {
        // Measured the way it is drawn, so the two always agree.
        const SDL_Color white{255, 255, 255, 255};
        if (SDL_Surface* s = ttf->RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(std::max(0, wrapWidth)))) {
            out = {float(s->w), float(s->h)};
            SDL_FreeSurface(s);
        }
    } else {
        int w = 0, h = 0;
        if (ttf->SizeUTF8(f, text.c_str(), &w, &h) == 0) out = {float(w), float(h)};
    }
    // Sizes carry no frame number to pick old ones by, so a full cache is emptied whole.
    if (c.sizes.size() >= kCacheLimit) c.sizes.clear();
    c.sizes[key] = out;
    return out;
}

LayoutSize Text::layoutSize(int axis) const {
    LayoutSize out;
    out.min = 0;
    out.preferred = 0;
    if (text.empty() || fontSize <= 0) return out;
    auto node = nodeOf(gameObject());
    // Before the object has a usable node, the scale counts as 1.
    float k = node && node->canvasScale > 0 ? node->canvasScale : 1;
    int size = std::max(1, int(std::lround(float(fontSize) * k)));
    int wrapWidth = 0;
    // Just the height depends on wrapping. It uses the node's present width, rounded as in draw(),
    // so the width has to be settled before the height is asked for; the preferred width is that
    // of the unwrapped text.
    if (axis == 1 && wrap && node) wrapWidth = std::max(1, int(std::lround(node->rect.w * k)));
    Vec2 m = measureText(fontFile(), text, size, wrapWidth);
    out.preferred = (axis == 0 ? m.x : m.y) / k;
    return out;
}

namespace detail {
void clearTextCache() {
    auto& c = cache();
    // Textures of an earlier generation went with their renderer, so they are forgotten without
    // being destroyed.
    dropTextures(c.generation == render::detail::generation());
    // opener is set whenever a font is stored, so it is not null inside this loop.
    for (auto& [k, f] : c.fonts) c.opener->CloseFont(f);
    c.fonts.clear();
    c.sizes.clear();
    // Gives fonts that failed before another try.
    c.badFonts.clear();
}
std::size_t textCacheSize() { return cache().texts.size(); }
}  // namespace detail

}  // namespace engine::ui
