/*
 * Records a frame of world sprites, canvases and bars as a list of drawing commands, submits it to
 * the platform's SDL renderer and presents it, skipping the last two steps when nothing changed
 * since the frame last submitted. init opens the target and hooks renderFrame into the loop;
 * release undoes this, and resize may replace the renderer in between. One State object, used
 * without a lock, links it all: its generation marks which renderer a texture belongs to, and its
 * epoch counts changes to texture contents. The texture wrappers in detail keep both up to date,
 * so a texture changed behind their back would leave a stale picture on screen. Positions are play
 * area pixels counted from the bottom-left until they are turned into SDL's top-left ones.
 */
#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/render/batch.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/media_libraries.h"
#include "engine/render/particles.h"
#include "engine/render/sorting.h"
#include "engine/settings.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace engine::render {

namespace {
// The face every Text falls back to, installed with the program's dependencies.
constexpr const char* kErrorFont = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf";

// What the functions below share. `next` and `last` trade places after each submitted frame, and
// the three last... fields say what `last` was drawn against, so they must be set together with
// it.
struct State {
    EngineOptions options;
    bool open = false;
    std::uint64_t platform = 0;  // platform::installs() when the target opened
    int hook = 0;
    // Goes up when a target opens, closes, is resized or is lost with its platform; whatever was
    // made under an earlier value belongs to a renderer that may be gone.
    std::uint64_t generation = 0;
    long long frame = 0;
    FrameStats stats;
    TTF_Font* errorFont = nullptr;
    const media::FontLibrary* errorFontLibrary = nullptr;
    bool errorFontTried = false;
    int shapeW = 0, shapeH = 0;  // the content's "playArea"; 0: the whole target
    // The frame being recorded, and the last one submitted with what it was drawn against.
    FrameRecord next, last;
    // False forces the next renderFrame to draw, whatever the comparison would say.
    bool lastValid = false;
    std::uint64_t lastGeneration = 0, lastEpoch = 0;
    bool drawn = false;
    bool skipUnchanged = true;
    bool fastPaths = true;
    std::uint64_t epoch = 0;  // bumped by every texture made, filled or destroyed
    struct TextureInfo {
        std::uint64_t generation = 0;
        bool opaque = false;
    };
    // Keyed by address, which SDL may hand out again after a texture is freed; an entry therefore
    // counts only while its generation matches State::generation.
    std::unordered_map<SDL_Texture*, TextureInfo> textures;
};

State& st() {
    static State s;
    return s;
}

// The "playArea" setting: two whole numbers of pixels, [width, height]; absent means none.
void readPlayAreaShape() {
    auto& s = st();
    // Cleared first, so an absent, null or malformed setting leaves no shape, and one from an
    // earlier init does not linger.
    s.shapeW = s.shapeH = 0;
    const nlohmann::json& all = settings::all();
    if (!all.is_object() || !all.contains("playArea") || all["playArea"].is_null()) return;
    const nlohmann::json& v = all["playArea"];
    // The checks read the values as long long, so a huge number is refused before the narrowing to
    // int below; the upper limit also keeps the products in fitPlayArea well inside 64 bits.
    if (v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer() && v[0].get<long long>() > 0 &&
        v[1].get<long long>() > 0 && v[0].get<long long>() <= 100000 && v[1].get<long long>() <= 100000) {
        s.shapeW = v[0].get<int>(), s.shapeH = v[1].get<int>();
        return;
    }
    log::error("settings.json: \"playArea\" must be [width, height] in whole pixels above 0, not " + v.dump() +
               "; the whole window is the play area");
}

// The open target's renderer; null when none is open or the platform it was opened on has
// been replaced (its target went with it).
SDL_Renderer* target() {
    auto& s = st();
    // Asking for the target can change the state: the first call after a platform swap marks it
    // closed and raises the generation. With `open` now false, later calls do not raise it again.
    if (s.open && s.platform != platform::installs()) {
        s.open = false;
        ++s.generation;
    }
    return s.open ? platform::current().renderer() : nullptr;
}

// One thing to draw in the world, with its sort keys copied out so that sorting need not go back
// to the components. Exactly one of r, particles and line is set.
struct SpriteItem {
    SpriteRenderer* r;
    int layer;
    int order;
    float depth;
    std::uint64_t id;
    // Particle systems and lines sort among the sprites; r is null for them.
    const ParticleSystem* particles = nullptr;
    const LineRenderer* line = nullptr;
};

// The corners of `part` of a sprite (its pixels from the bottom-left, before flips),
// from the whole sprite's corners.
void cropCorners(Vec3 c[4], const PixelRect& part, const SpriteRenderer& r) {
    // The part becomes fractions of the sprite, and a flip mirrors them. In a sprite 100 pixels
    // wide, a part at x 10 with width 30 spans 0.1 to 0.4, or 0.6 to 0.9 under flipX.
    const float W = float(r.sprite->width()), H = float(r.sprite->height());
    float sx0 = float(part.x) / W, sx1 = float(part.x + part.w) / W;
    float sy0 = float(part.y) / H, sy1 = float(part.y + part.h) / H;
    if (r.flipX) std::tie(sx0, sx1) = std::pair{1 - sx1, 1 - sx0};
    if (r.flipY) std::tie(sy0, sy1) = std::pair{1 - sy1, 1 - sy0};
    // Origin and edges are copied before c is overwritten, since all four new corners are built
    // from the old ones. c[1] lies along the sprite's width from c[0], and c[3] along its height.
    const Vec3 o = c[0], ex = c[1] - c[0], ey = c[3] - c[0];
    c[0] = o + ex * sx0 + ey * sy0;
    c[1] = o + ex * sx1 + ey * sy0;
    c[2] = o + ex * sx1 + ey * sy1;
    c[3] = o + ex * sx0 + ey * sy1;
}

// Gathers every drawable first, sorts them together and then draws in that order, so particles and
// lines can fall between sprites. The masks are collected in the same pass because each sprite
// needs the full list when it asks for its texture.
void drawSprites(Batch& batch, Camera& cam, int w, int h) {
    std::vector<SpriteItem> items;
    std::vector<SpriteMask*> masks;
    Vec3 camPos = cam.transform()->position();
    world::forEachObject([&](GameObject* go) {
        for (SpriteRenderer* r : go->getComponents<SpriteRenderer>())
            if (r->enabled() && r->sprite)
                items.push_back({r, sortingLayerIndex(r->sortingLayerName), r->sortingOrder,
                                 r->transform()->position().z - camPos.z, r->instanceId()});
        for (SpriteMask* m : go->getComponents<SpriteMask>())
            if (m->enabled()) masks.push_back(m);
        for (ParticleSystem* p : go->getComponents<ParticleSystem>())
            if (p->enabled() && p->particleCount() > 0)
                items.push_back({nullptr, sortingLayerIndex(p->sortingLayerName), p->sortingOrder,
                                 p->transform()->position().z - camPos.z, p->instanceId(), p});
        for (LineRenderer* l : go->getComponents<LineRenderer>())
            if (l->enabled() && l->positionCount() > 1)
                items.push_back({nullptr, sortingLayerIndex(l->sortingLayerName), l->sortingOrder,
                                 l->transform()->position().z - camPos.z, l->instanceId(), nullptr, l});
    }, false);
    // std::sort does not keep equal items in order, so the instance id settles ties; otherwise
    // overlapping sprites could swap places between frames and an unchanged scene would compare as
    // changed.
    std::sort(items.begin(), items.end(), [](const SpriteItem& a, const SpriteItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.depth != b.depth) return a.depth > b.depth;  // farther first
        return a.id < b.id;
    });
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values, before the division below.
    float upp = cam.unitsPerPixel();
    if (!(upp > 0)) return;
    float inv = 1 / upp, hw = float(w) * 0.5f, hh = float(h) * 0.5f;
    int drawn = 0;
    for (const SpriteItem& it : items) {
        if (it.particles) {
            it.particles->draw(batch, target(), camPos, inv, hw, hh);
            continue;
        }
        if (it.line) {
            it.line->draw(batch, target(), camPos, inv, hw, hh, h);
            continue;
        }
        PixelRect part;
        // Gives the texture to draw and, in `part`, the piece of the sprite it holds; an empty
        // part means the texture spans the whole sprite and the corners stay as they are.
        SDL_Texture* tex = it.r->drawTexture(target(), masks, &part);
        if (!tex) continue;
        Vec3 c[4];
        it.r->worldCorners(c);
        if (!part.empty()) cropCorners(c, part, *it.r);
        Vec2 pos[4];
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            // Camera-relative units become pixels around the middle of the play area, y up. At
            // 0.01 units per pixel and w = 1280, a corner 2 units right of the camera lands at 2 *
            // 100 + 640 = 840.
            pos[i] = {(c[i].x - camPos.x) * inv + hw, (c[i].y - camPos.y) * inv + hh};
            x0 = std::min(x0, pos[i].x), x1 = std::max(x1, pos[i].x);
            y0 = std::min(y0, pos[i].y), y1 = std::max(y1, pos[i].y);
        }
        // Tests the bounding box, so a rotated sprite near a corner of the screen may pass without
        // showing. Skipped sprites, and flat ones with no width or height, do not count in the
        // stats.
        if (x1 < 0 || y1 < 0 || x0 > float(w) || y0 > float(h) || x1 - x0 <= 0 || y1 - y0 <= 0) continue;
        float u0 = it.r->flipX ? 1.f : 0.f, u1 = 1 - u0;
        float vTop = it.r->flipY ? 1.f : 0.f, vBottom = 1 - vTop;
        // Listed in the order of the corners, from the bottom-left around. Texture rows run from
        // the top, so the bottom corners take v = 1 unless flipY swaps them.
        Vec2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
        batch.quad(tex, pos, uv, it.r->color);
        ++drawn;
    }
    st().stats.sprites = drawn;
}

// A scene whose file could not be read: a plain page naming the file and the errors, so the
// screen is never just black. Drawn without the scene's own objects (it has none).
void drawErrorScreen(SDL_Renderer* r, const std::string& text, int w, int h) {
    // Runs while a recorded frame is being submitted, not while it is recorded, and sets its own
    // colours. Without a font the page is still drawn, as the plain background and the band.
    SDL_SetRenderDrawColor(r, 246, 236, 214, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawColor(r, 176, 48, 40, 255);
    const SDL_Rect band{0, 0, w, std::max(8, h / 50)};
    SDL_RenderFillRect(r, &band);
    auto& s = st();
    // One attempt per target: a missing font is logged once rather than every frame. release
    // clears the flag, so the next init tries again.
    if (!s.errorFontTried) {
        s.errorFontTried = true;
        // Kept beside the font, because the font has to be closed by the library that opened it.
        s.errorFontLibrary = media::fonts();
        if (s.errorFontLibrary && (s.errorFontLibrary->WasInit() || s.errorFontLibrary->Init() == 0))
            s.errorFont = s.errorFontLibrary->OpenFont(kErrorFont, std::clamp(h / 36, 12, 28));
        if (!s.errorFont) log::warning(std::string(kErrorFont) + ": cannot open the font of the error screen");
    }
    if (!s.errorFont) return;
    const int margin = std::max(8, w / 32);
    SDL_Surface* surf = s.errorFontLibrary->RenderUTF8_Blended_Wrapped(s.errorFont, text.c_str(), SDL_Color{70, 24, 20, 255},
                                                       Uint32(std::max(1, w - 2 * margin)));
    if (!surf) return;
    // Made and destroyed within this call, so it does not enter State::textures and leaves the
    // content epoch alone.
    if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, surf)) {
        const SDL_Rect at{margin, band.h + margin, surf->w, surf->h};
        SDL_RenderCopy(r, t, nullptr, &at);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(surf);
}

// recordScene passes null at the start and the end of a frame for the whole target, and the play
// area's rectangle for what lies between.
DrawCommand viewportCommand(const SDL_Rect* r) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Viewport;
    if (r) c.rect = *r;
    return c;
}

// The frame as drawing commands, nothing drawn yet (textures are made on first use).
void recordScene(FrameRecord& rec) {
    auto& s = st();
    SDL_Renderer* r = target();
    const PlayArea area = playArea();
    const int w = area.w, h = area.h;
    // Counts recordings, so frames later found unchanged, and those recorded again for a
    // screenshot, raise it too.
    ++s.frame;
    s.stats = {};
    rec.clear();
    rec.outputW = outputWidth(), rec.outputH = outputHeight();
    const int W = rec.outputW, H = rec.outputH;
    const bool fast = s.fastPaths;
    Camera* cam = Camera::main();
    rec.commands.push_back(viewportCommand(nullptr));
    SDL_Color bar = toSdl(barColor);
    bar.a = 255;
    // The play area in SDL's top-left target pixels.
    const SDL_Rect at{area.x, H - area.y - h, w, h};
    const bool bars = !(at.x == 0 && at.y == 0 && w == W && h == H);
    if (!fast || w <= 0 || h <= 0) {
        DrawCommand clear;
        clear.color = bar;
        rec.commands.push_back(clear);
    } else if (bars) {
        // Only the bars: the play area is filled just after.
        DrawCommand fill;
        fill.kind = DrawCommand::Kind::Fills;
        fill.color = bar;
        fill.blend = SDL_BLENDMODE_NONE;
        fill.first = int(rec.rects.size());
        // The left and right bars take the full height, the top and bottom ones just the play
        // area's width, so no pixel is filled twice. Bars without area are left out.
        for (SDL_Rect b : {SDL_Rect{0, 0, at.x, H}, SDL_Rect{at.x + w, 0, W - at.x - w, H}, SDL_Rect{at.x, 0, w, at.y},
                           SDL_Rect{at.x, at.y + h, w, H - at.y - h}})
            if (b.w > 0 && b.h > 0) rec.rects.push_back({float(b.x), float(b.y), float(b.w), float(b.h)});
        fill.count = int(rec.rects.size()) - fill.first;
        if (fill.count > 0) rec.commands.push_back(fill);
    }
    // With no play area the frame is just the clear recorded above.
    if (w <= 0 || h <= 0) return;
    // Everything below draws in play area pixels; the viewport clips it to the area.
    rec.commands.push_back(viewportCommand(&at));
    // A scene that failed to load ends the recording here, so no sprite or canvas is visited and
    // the stats stay at zero.
    if (Scene* active = scenes::activeScene(); active && !active->readError.empty()) {
        DrawCommand page;
        page.kind = DrawCommand::Kind::ErrorScreen;
        page.rect = {0, 0, w, h};
        rec.commands.push_back(page);
        rec.errorText = active->readError;
        rec.commands.push_back(viewportCommand(nullptr));
        return;
    }
    SDL_Color bg = toSdl(cam ? cam->backgroundColor : Color::black());
    bg.a = 255;
    // An index rather than a pointer, because the command list may move in memory as the batch
    // adds to it.
    const std::size_t bgAt = rec.commands.size();
    {
        DrawCommand fill;
        fill.kind = DrawCommand::Kind::Fills;
        fill.color = bg;
        fill.blend = fast ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        fill.first = int(rec.rects.size());
        fill.count = 1;
        rec.rects.push_back({0, 0, float(w), float(h)});
        rec.commands.push_back(fill);
    }
    {
        Batch batch(rec, h);
        if (cam) drawSprites(batch, *cam, w, h);
        ui::DrawContext ctx{batch, r};
        ui::forEachNode([&](const ui::UiNode& n) {
            for (ui::Graphic* g : n.object->getComponents<ui::Graphic>())
                if (g->enabled()) g->draw(ctx, n);
        });
        // Has to come before the call count is read and before the code below looks at the first
        // command after the background.
        batch.flush();
        s.stats.drawCalls = batch.calls();
    }
    if (fast) {
        // An opaque picture over the whole play area first: the background under it is never seen.
        const DrawCommand* first = bgAt + 1 < rec.commands.size() ? &rec.commands[bgAt + 1] : nullptr;
        // Either an exact fit, or enough to spare for the cut, which can cost up to a pixel. For
        // 1280, a picture from -0.5 with size 1281.5 passes: cut to 0 and 1281, it still reaches
        // the edge. A near miss merely keeps the background fill.
        auto covers = [](float from, float size, int whole) {
            // SDL cuts a copy's corner and size to whole pixels toward zero.
            return (from == 0 && size == float(whole)) || (from <= 0 && from + size >= float(whole) + 1);
        };
        // A copy recorded without blending hides what is under it; a blended one might let the
        // background show through.
        if (first && first->kind == DrawCommand::Kind::Copy && first->blend == SDL_BLENDMODE_NONE &&
            covers(first->dst.x, first->dst.w, w) && covers(first->dst.y, first->dst.h, h)) {
            // Only the command goes. Its rectangle stays in rec.rects, so the `first` index of
            // every later command still points at the right entry. The pointer `first` must not be
            // used after this.
            rec.commands.erase(rec.commands.begin() + std::ptrdiff_t(bgAt));
        } else if (!bars) {
            // The play area is the whole target: one clear paints it.
            DrawCommand clear;
            // A clear ignores the viewport and paints the whole target, so this swap would wipe
            // out the bars if there were any.
            clear.color = bg;
            rec.commands[bgAt] = clear;
        }
    }
    // Read-back takes the viewport's part only: screenshots want the whole target.
    rec.commands.push_back(viewportCommand(nullptr));
}

// Replays the recorded commands on the current renderer; the error page is handed in as a callback
// because it needs the font kept in State.
void submit(const FrameRecord& rec) {
    rec.submit(target(), [](SDL_Renderer* r, const std::string& text, int w, int h) { drawErrorScreen(r, text, w, h); });
}

// The order matters: the hook goes first so no further frame is drawn, cached texts are dropped
// while their renderer still exists, and the error font is closed before its library quits. It
// also works when no target is open, which init relies on after a failed opening.
void release() {
    auto& s = st();
    if (s.hook) app::removeHook(s.hook);
    s.hook = 0;
    ui::detail::clearTextCache();
    if (target()) platform::current().closeTarget();
    s.open = false;
    s.textures.clear();
    ++s.generation;  // textures made for the renderer just destroyed are gone with it
    if (s.errorFont) s.errorFontLibrary->CloseFont(s.errorFont);
    s.errorFont = nullptr;
    s.errorFontTried = false;
    // Texts and the error screen start the font library when they first need it.
    if (media::fontsOpened())
        if (const media::FontLibrary* ttf = media::fonts(); ttf->WasInit()) ttf->Quit();
}
}  // namespace

bool init(const EngineOptions& o) {
    auto& s = st();
    // The old target, its hook and input are taken down before the new options are stored.
    if (target()) shutdown();
    s.options = o;
    readPlayAreaShape();
    int w = std::max(1, o.width), h = std::max(1, o.height);
    if (!platform::current().openTarget(w, h, o.title)) {
        release();
        return false;
    }
    s.open = true;
    // Noted so that target() can tell when the platform has been replaced since.
    s.platform = platform::installs();
    ++s.generation;
    s.hook = app::addHook(Phase::Render, [] { renderFrame(); });
    // Input starts once the target is open, and shutdown stops it before the target closes.
    input::init(o);
    return true;
}

void shutdown() {
    input::shutdown();
    release();
}

bool initialized() { return target() != nullptr; }

// Compares the shapes by cross products, which avoids fractions. 1920 x 1080 for shape 1280 x 800:
// 1920 * 800 exceeds 1080 * 1280, so the height stays 1080, the width is 1728 and x is 96.
PlayArea fitPlayArea(int width, int height, int shapeW, int shapeH) {
    if (width <= 0 || height <= 0) return {};
    if (shapeW <= 0 || shapeH <= 0) return {0, 0, width, height};
    // Whole pixels, rounded to the nearest; a side never exceeds the target's.
    const long long W = width, H = height, SW = shapeW, SH = shapeH;
    PlayArea a;
    if (W * SH >= H * SW) {  // wide: bars left and right
        a.h = height;
        a.w = int(std::min<long long>(W, (H * SW * 2 + SH) / (2 * SH)));
    } else {  // tall: bars above and below
        a.w = width;
        // Adding half the divisor before dividing rounds to the nearest: 1000 x 1000 for shape
        // 1280 x 800 gives exactly 625.
        a.h = int(std::min<long long>(H, (W * SH * 2 + SW) / (2 * SW)));
    }
    // A very thin shape can round to 0, which is raised to one pixel.
    a.w = std::max(1, a.w), a.h = std::max(1, a.h);
    a.x = (width - a.w + 1) / 2;
    // The added 1 puts the odd pixel below: 375 spare rows give y = 188, leaving 187 above.
    a.y = (height - a.h + 1) / 2;
    return a;
}

// Asks the platform on each call, so a window resized by the user is followed without a call to
// resize.
int outputWidth() {
    if (target())
        if (auto size = platform::current().outputSize()) return size->w;
    return std::max(1, st().options.width);
}

int outputHeight() {
    if (target())
        if (auto size = platform::current().outputSize()) return size->h;
    return std::max(1, st().options.height);
}

Vec2 playAreaShape() { return {float(st().shapeW), float(st().shapeH)}; }
// Worked out afresh each time from the current output size; nothing has to be refreshed after a
// resize.
PlayArea playArea() { return fitPlayArea(outputWidth(), outputHeight(), st().shapeW, st().shapeH); }
int screenWidth() { return playArea().w; }
int screenHeight() { return playArea().h; }

namespace {
// Output pixels per window point, on each axis (2 on a doubled high-density display).
Vec2 outputPerWindowPoint() {
    // Falls back to 1 on both axes when there is no window size to compare with, as callers divide
    // by the result.
    if (target())
        if (auto win = platform::current().windowSize(); win && win->w > 0 && win->h > 0)
            return {float(outputWidth()) / float(win->w), float(outputHeight()) / float(win->h)};
    return {1, 1};
}
}  // namespace

// Scales to output pixels, flips y over the whole target's height, then takes off the play area's
// corner. With 2 pixels per point, output 1920 x 1080 and a play area at x = 96, the window point
// (48, 540) becomes (0, 0).
Vec2 windowToScreen(Vec2 p) {
    const Vec2 k = outputPerWindowPoint();
    const PlayArea a = playArea();
    return {p.x * k.x - float(a.x), float(outputHeight()) - p.y * k.y - float(a.y)};
}

// The steps of windowToScreen undone in reverse order.
Vec2 screenToWindow(Vec2 s) {
    const Vec2 k = outputPerWindowPoint();
    const PlayArea a = playArea();
    return {(s.x + float(a.x)) / k.x, (float(outputHeight()) - s.y - float(a.y)) / k.y};
}

// Turns the fraction into window points first, so the flip and the bar offset stay in
// windowToScreen. With a 1920 x 1080 output and a play area at x = 96, (0.5, 0.5) gives (864,
// 540).
Vec2 normalizedWindowToScreen(Vec2 n) {
    const Vec2 k = outputPerWindowPoint();
    return windowToScreen({n.x * float(outputWidth()) / k.x, n.y * float(outputHeight()) / k.y});
}

bool resize(int width, int height) {
    auto& s = st();
    width = std::max(1, width), height = std::max(1, height);
    // Stored even when no target is open, since outputWidth and outputHeight then answer from the
    // options.
    s.options.width = width, s.options.height = height;
    if (!target()) return true;
    if (!platform::current().resizeTarget(width, height)) return false;
    // An off-screen target is made again with a new renderer: the textures go with the old one.
    ui::detail::clearTextCache();
    // Besides retiring the old textures, this makes the next renderFrame draw, as its generation
    // no longer matches the last one.
    ++s.generation;
    return true;
}

// Recording comes before the comparison because it may itself make or fill textures, which raises
// the epoch.
void renderFrame() {
    if (!target()) return;
    auto& s = st();
    recordScene(s.next);
    // Equal commands are not enough: they name textures by pointer, so new pixels in the same
    // texture show up only through the epoch, and a new renderer only through the generation.
    s.drawn = !(s.skipUnchanged && s.lastValid && s.lastGeneration == s.generation && s.lastEpoch == s.epoch &&
                s.next == s.last);
    if (!s.drawn) return;
    submit(s.next);
    platform::current().present();
    // Swapping avoids a copy. `next` now holds an older frame, which the following recordScene
    // clears.
    std::swap(s.last, s.next);
    s.lastValid = true;
    s.lastGeneration = s.generation;
    s.lastEpoch = s.epoch;
}

bool lastFrameDrawn() { return st().drawn; }

bool screenshot(const std::filesystem::path& file) {
    if (!target()) {
        log::error(file.string() + ": no screenshot, the renderer is not running");
        return false;
    }
    // Leaves `last` untouched, so the next renderFrame still compares with what was presented. The
    // frame number and the stats do move on.
    if (!platform::current().keepsPresentedFrame()) {
        // Drawn again into the back buffer, not presented: the window keeps what it shows.
        recordScene(st().next);
        submit(st().next);
    }
    int w = outputWidth(), h = outputHeight();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) {
        log::error(file.string() + ": no screenshot: " + SDL_GetError());
        return false;
    }
    bool ok = platform::current().readPixels(nullptr, shot->pixels, shot->pitch);
    if (!ok) log::error(file.string() + ": cannot read the frame: " + SDL_GetError());
    if (ok) {
        // A failure to make the folder is not reported here; saving then fails and logs the error.
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        // Null when the picture library is not available; the message then comes from imageProblem
        // instead of SDL.
        const media::ImageLibrary* img = media::images();
        ok = img && img->SavePNG(shot, file.string().c_str()) == 0;
        if (!ok) log::error(file.string() + ": cannot write the screenshot: " + (img ? SDL_GetError() : media::imageProblem()));
    }
    SDL_FreeSurface(shot);
    return ok;
}

Pixel readOutputPixel(int x, int y) {
    int w = outputWidth(), h = outputHeight();
    if (!target() || x < 0 || y < 0 || x >= w || y >= h) return {};
    // SDL counts rows from the top: y = 0 in a target 800 high reads row 799.
    SDL_Rect r{x, h - 1 - y, 1, 1};
    Uint32 v = 0;
    if (!platform::current().readPixels(&r, &v, 4)) return {};
    // Unpacks one ARGB8888 value: 0xFF102030 gives r 0x10, g 0x20, b 0x30 and a 0xFF.
    return {Uint8(v >> 16), Uint8(v >> 8), Uint8(v), Uint8(v >> 24)};
}

Pixel readPixel(int x, int y) {
    const PlayArea a = playArea();
    // Checked against the play area, not the target, so a point on a bar gives zeros rather than
    // the bar's colour.
    if (x < 0 || y < 0 || x >= a.w || y >= a.h) return {};
    return readOutputPixel(a.x + x, a.y + y);
}

const FrameStats& lastFrameStats() { return st().stats; }
SDL_Renderer* sdlRenderer() { return target(); }
SDL_Window* window() { return target() ? platform::current().window() : nullptr; }

namespace detail {
std::uint64_t generation() { return st().generation; }
long long frameNumber() { return st().frame; }

namespace {
// Whether every pixel of a block of ARGB8888 rows has full alpha.
bool allOpaque(const void* pixels, int pitch, int w, int h) {
    const auto* row = static_cast<const std::uint8_t*>(pixels);
    for (int y = 0; y < h; ++y, row += pitch) {
        const auto* px = reinterpret_cast<const Uint32*>(row);
        for (int x = 0; x < w; ++x)
            if ((px[x] >> 24) != 0xff) return false;
    }
    return true;
}
}  // namespace

SDL_Texture* createTexture(SDL_Renderer* renderer, std::uint32_t format, int access, int w, int h) {
    auto& s = st();
    ++s.epoch;
    SDL_Texture* t = SDL_CreateTexture(renderer, format, access, w, h);
    // Overwrites whatever entry an earlier texture at the same address left behind.
    if (t) s.textures[t] = {s.generation, false};  // its pixels are not known yet
    return t;
}

SDL_Texture* createTextureFromSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
    auto& s = st();
    ++s.epoch;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    if (t) {
        // Other formats, and surfaces that need locking, are not examined and count as not opaque.
        // That costs some speed, whereas a wrong true would draw see-through pixels as solid.
        bool opaque = surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(surface) &&
                      allOpaque(surface->pixels, surface->pitch, surface->w, surface->h);
        s.textures[t] = {s.generation, opaque};
    }
    return t;
}

int updateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    auto& s = st();
    ++s.epoch;
    int rc = SDL_UpdateTexture(texture, rect, pixels, pitch);
    auto it = s.textures.find(texture);
    // A texture without a current entry still gets its pixels, but its opacity is not tracked.
    if (it == s.textures.end() || it->second.generation != s.generation) return rc;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect whole{0, 0, tw, th};
    const SDL_Rect& r = rect ? *rect : whole;
    const bool blockOpaque = rc == 0 && allOpaque(pixels, pitch, r.w, r.h);
    const bool all = r.x <= 0 && r.y <= 0 && r.x + r.w >= tw && r.y + r.h >= th;
    // A part made opaque over a picture that was not says nothing of the rest.
    it->second.opaque = all ? blockOpaque : it->second.opaque && blockOpaque;
    return rc;
}

void destroyTexture(SDL_Texture* texture) {
    auto& s = st();
    ++s.epoch;
    // Forgotten before it is destroyed, so a later texture at the same address cannot inherit its
    // opacity.
    s.textures.erase(texture);
    SDL_DestroyTexture(texture);
}

std::uint64_t contentEpoch() { return st().epoch; }

// False also for unknown textures and those of an earlier renderer, which just means they are
// drawn with blending.
bool textureOpaque(SDL_Texture* texture) {
    auto& s = st();
    auto it = s.textures.find(texture);
    return it != s.textures.end() && it->second.generation == s.generation && it->second.opaque;
}

void invalidateFrame() { st().lastValid = false; }
void setSkipUnchanged(bool on) { st().skipUnchanged = on; }
void setFastPaths(bool on) {
    st().fastPaths = on;
    // The same scene is recorded as different commands in the two modes, so the next frame is
    // drawn afresh.
    st().lastValid = false;
}
bool fastPaths() { return st().fastPaths; }
// Refers to the live record: its contents change with the next frame that is drawn, so copy what
// must outlast it.
const FrameRecord& lastSubmittedFrame() { return st().last; }
}  // namespace detail

}  // namespace engine::render
