/*
 * Computes two masks on a worker thread and turns them into sprites on the main thread. start()
 * sizes the arrays and launches Load(), which fills them and then sets `init`. GetSprite() returns
 * null until that flag is seen, then builds both textures and sprites in one go. `loading` and
 * `init` keep a second start() from launching another worker, and `stop_` asks a running one to
 * leave.
 */
#include "story/make_texture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"
#include "engine/scene.h"

using namespace engine;

WW_REGISTER(MakeTexture, "MakeTexture", Component)

MakeTexture::MakeTexture() = default;

// The worker writes to this object's members, and destroying a std::thread that is still joinable
// terminates the program.
MakeTexture::~MakeTexture() { StopWorker(); }

void MakeTexture::visit(Visitor& v) { WW_FIELD(v, color); }

void MakeTexture::start() {
    scenes::dontDestroyOnLoad(gameObject());
    if (init.load(std::memory_order_acquire) || loading.load(std::memory_order_acquire)) return;
    loading.store(true, std::memory_order_release);
    // A 1920x1080 screen gives masks of 960x540, or 518400 pixels each. An odd size leaves a
    // fraction that the int casts drop, here and in Load() and GetSprite() alike, so the sizes
    // agree.
    screen = {float(render::screenWidth()) * 0.5f, float(render::screenHeight()) * 0.5f};
    const std::size_t n = std::size_t(std::max(0, int(screen.x))) * std::size_t(std::max(0, int(screen.y)));
    // Sized before the thread exists, so the worker only writes to elements already there.
    circle.assign(n, Color{});
    ellipse.assign(n, Color{});
    stop_.store(false, std::memory_order_relaxed);
    thr = std::thread([this] { Load(); });
}

void MakeTexture::Load() {
    _aColor = Color{1, 1, 1, 0};
    const Color solid{1, 1, 1, 1};
    const int W = int(screen.x), H = int(screen.y);
    const int cx = W / 2, cy = H / 2;
    // At 960x540 the radius is 270 and the oval's half-axes are 480 and 270. A pixel 270 to the
    // right of the centre is solid in the circle mask (270 < 270 fails) but inside the oval (about
    // 0.32 <= 1).
    const float r = float(std::min(W, H) / 2);
    for (int j = 0; j < H; ++j) {
        // Asked to stop (destroyed early): leave without publishing anything.
        if (stop_.load(std::memory_order_relaxed)) {
            loading.store(false, std::memory_order_release);
            return;
        }
        for (int i = 0; i < W; ++i) {
            const float dx = float(i - cx), dy = float(j - cy);
            const std::size_t k = std::size_t(i) + std::size_t(W) * std::size_t(j);
            circle[k] = std::sqrt(dx * dx + dy * dy) < r ? _aColor : solid;
            // A screen too small for half-axes has no oval hole (no division by zero).
            const bool inOval = cx > 0 && cy > 0 && (dx / float(cx)) * (dx / float(cx)) + (dy / float(cy)) * (dy / float(cy)) <= 1;
            ellipse[k] = inOval ? _aColor : solid;
        }
    }
    // Publishes the arrays: the main thread reads them only after seeing this.
    init.store(true, std::memory_order_release);
    // Cleared after `init` is set, so start() never finds both flags false once the pixels are
    // done.
    loading.store(false, std::memory_order_release);
}

void MakeTexture::StopWorker() {
    // Load() looks at this flag once per row, so the join does not wait for the whole mask.
    // Repeated calls are harmless: a joined thread is no longer joinable.
    stop_.store(true, std::memory_order_relaxed);
    if (thr.joinable()) thr.join();
}

Sprite* MakeTexture::GetSprite(bool circleSprite) {
    if (!init.load(std::memory_order_acquire)) return nullptr;
    if (!circleSprite_ && !ellipseSprite_ && !circle.empty()) {
        // The worker has nothing left to do once it has published.
        if (thr.joinable()) thr.join();
        const int W = int(screen.x), H = int(screen.y);
        const Vec2 pivot{screen.x * 0.5f, screen.y * 0.5f};
        ellipseTexture_ = std::make_unique<Texture>(W, H);
        ellipseTexture_->setName("Ellipse");
        ellipseTexture_->SetPixels(ellipse);
        ellipseTexture_->Apply();
        circleTexture_ = std::make_unique<Texture>(W, H);
        circleTexture_->setName("Circle");
        circleTexture_->SetPixels(circle);
        circleTexture_->Apply();
        ellipseSprite_ = Sprite::create(ellipseTexture_.get(), ellipseTexture_->bounds(), pivot);
        circleSprite_ = Sprite::create(circleTexture_.get(), circleTexture_->bounds(), pivot);
        Esprite = ellipseSprite_.get();
        Csprite = circleSprite_.get();
        // Swapping with an empty temporary releases the memory, which clear() would keep as
        // capacity.
        std::vector<Color>().swap(circle);
        std::vector<Color>().swap(ellipse);
    }
    return circleSprite ? Csprite.get() : Esprite.get();
}

Routine MakeTexture::WaitUntilLoaded() {
    while (!init.load(std::memory_order_acquire)) co_await NextFrame{};
}
