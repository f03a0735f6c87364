#pragma once
// Two screen-sized cut-out masks, a circular and an oval hole, built on a worker thread
// so the first frame is not held up: every pixel is white except the hole (1, 1, 1, 0).
// The component survives scene changes; its worker is joined when it goes (at the latest
// when the application shuts down), stopping early if the pixels are not finished.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/routine.h"

class MakeTexture : public engine::Component {
    WW_TYPE(MakeTexture)
public:
    MakeTexture();
    ~MakeTexture() override;
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }
    // First frame: survives scene changes and starts the worker.
    void start() override;
    void onDestroy() override { StopWorker(); }
    void onApplicationQuit() override { StopWorker(); }

    // None until the pixels are ready; the first call makes both sprites (and lets the
    // pixel arrays go). The circular hole with `circleSprite`, else the oval one.
    engine::Sprite* GetSprite(bool circleSprite);
    // Waits frame by frame until the pixels are ready.
    engine::Routine WaitUntilLoaded();

    engine::Color color{1, 1, 1, 1};  // not used
    engine::Color _aColor;            // the inside of the holes, set by the worker
    engine::Ref<engine::Sprite> Csprite, Esprite;
    // Written only by the worker until `init`, read only by the main thread after it.
    std::vector<engine::Color> circle, ellipse;
    engine::Vec2 screen;  // half the screen size in pixels
    std::atomic<bool> init{false};
    std::atomic<bool> loading{false};
    std::thread thr;

private:
    void Load();
    void StopWorker();

    std::atomic<bool> stop_{false};
    std::unique_ptr<engine::Texture> circleTexture_, ellipseTexture_;
    std::unique_ptr<engine::Sprite> circleSprite_, ellipseSprite_;
};
