#pragma once
// Colour by code: a drawing divided into areas, each marked with a symbol, and a row of
// pens, each with one symbol and one colour. The child picks a pen and touches areas: the
// pen of an area's symbol completes it and hides the symbol; another pen colours it anyway
// and plays the wrong feedback. A pen whose areas are all done is finished; the game is won
// when every area taking part is done.
#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/render/particles.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "persistence/guid.h"
#include "toolkit/actions/interaction.h"
#include "toolkit/animation/selector.h"
#include "toolkit/controllers/player.h"
#include "toolkit/touch/pointer_data.h"
#include "workshop/collection/workshop_collection_game_manager.h"

namespace Moonfern::Wispwood::Workshop {

class WorkshopColorier_GameManager;

// One colour in play and the symbol that stands for it.
struct ColorCode {
    engine::Color color;
    engine::Ref<engine::Sprite> code;
    void visit(engine::Visitor& v);
};

class WorkshopColorier_GameManager_Data : public WorkshopCollection_Data {
    WW_WORKSHOP_RECORD(WorkshopColorier_GameManager_Data)
public:
    void visit(engine::Visitor& v) override;

    engine::Ref<engine::Prefab> colorBoardPrefab;  // the drawing; its child "Root" holds the areas
    engine::Ref<engine::Prefab> colorpenPrefab;    // one pen
    std::vector<ColorCode> colorCode;
    std::vector<engine::Color> toIgnore;  // areas of these template colours take no part
    float boardVerticalOffset = 0;
    float penVerticalOffset = 0;
    float penHorizontalOffset = 0;
    float penPadding = 0;
};

// One area of the drawing. Its fill's template colour says which colour code it expects.
class WorkshopColorier_AreaToDraw : public engine::Component {
    WW_TYPE(WorkshopColorier_AreaToDraw)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    bool isCompleted() const { return _isCompleted; }
    // Whether the board set it up for play (a known colour, not ignored).
    bool isInPlay() const { return _inPlay; }

    engine::Ref<WorkshopColorier_GameManager> manager;
    int colorID = -1;
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Ref<engine::SpriteRenderer> code;
    engine::Ref<Moonfern::Tools::InteractionController> controller;
    Moonfern::Tools::GUIDSelect interactionColorWrong;
    bool _isCompleted = false;
    bool _inPlay = false;
};

class WorkshopColorier_Pen : public engine::Component, public Moonfern::Tools::ITouchable {
    WW_TYPE(WorkshopColorier_Pen)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    int IdInterraction() const override { return _idInterraction; }
    // Whether the pen's object is active; presses reach it even while input is locked.
    bool Enabled() const override;
    void SetEnabled(bool) override {}
    // Records the pointer; a finished pen ignores it, any other one calls back with its id.
    void OnPress(Moonfern::Tools::PointerData& pointer) override;

    // Tints the colour-swap sprites and the effect, shows the symbol.
    void SetColor(const ColorCode& colorCode);

    void PlaySelect() { PlayInteraction(interactionSelect); }
    void PlayUnselect() { PlayInteraction(interactionUnselect); }
    void PlayColorFinished() { PlayInteraction(interactionColorFinished); }
    void PlayBadArea() { PlayInteraction(interactionBadArea); }
    void PlayGoodArea() { PlayInteraction(interactionGoodArea); }

    bool isColorCompleted() const { return _isColorCompleted; }

    engine::Ref<WorkshopColorier_GameManager> manager;
    engine::Ref<engine::SpriteRenderer> shape;
    std::vector<engine::Ref<engine::SpriteRenderer>> spritesToColorSwap;
    engine::Ref<engine::ParticleSystem> fxColorier;
    int id = 0;
    engine::Ref<Moonfern::Tools::InteractionController> controller;
    Moonfern::Tools::Event<int> callBackOnSelect;
    Moonfern::Tools::GUIDSelect interactionSelect;
    Moonfern::Tools::GUIDSelect interactionUnselect;
    Moonfern::Tools::GUIDSelect interactionColorFinished;
    Moonfern::Tools::GUIDSelect interactionBadArea;
    Moonfern::Tools::GUIDSelect interactionGoodArea;
    bool _isColorCompleted = false;

private:
    void PlayInteraction(const Moonfern::Tools::GUIDSelect& which);
    int _idInterraction = 0;
};

// A touchable for content boards: a press calls back; it can be moved to one of the
// manager's slots. No workshop code creates it.
class Workshop_TouchableArea : public engine::Component, public Moonfern::Tools::ITouchable {
    WW_TYPE(Workshop_TouchableArea)
public:
    void visit(engine::Visitor& v) override;
    bool wantsUpdate() const override { return false; }

    int IdInterraction() const override { return _idInterraction; }
    bool Enabled() const override { return _enabled; }
    void SetEnabled(bool enabled) override { _enabled = enabled; }
    void OnPress(Moonfern::Tools::PointerData& pointer) override;

    void Animation_Touch() { selector_Touch.Fire(); }
    void Animation_Release() { selector_Release.Fire(); }
    void Animation_HighLight() { selector_HighLight.Fire(); }
    // Eased move to the manager's slot positionIndex; nothing without manager or slot.
    void UpdatePosition(float speed);

    Moonfern::Tools::Selector selector_Touch;
    Moonfern::Tools::Selector selector_Release;
    Moonfern::Tools::Selector selector_HighLight;
    engine::Ref<WorkshopColorier_GameManager> manager;
    int id = 0;
    int positionIndex = 0;
    Moonfern::Tools::Event<Workshop_TouchableArea*> callback;

private:
    int _idInterraction = 0;
    bool _enabled = true;
};

class WorkshopColorier_GameManager : public Workshop_GameManager {
    WW_TYPE(WorkshopColorier_GameManager)
public:
    WorkshopColorier_GameManager_Data* Datas() const { return DatasAs<WorkshopColorier_GameManager_Data>(); }

    void InitializeWorkshop(std::shared_ptr<Workshop_Data> workshopData) override;
    void UnLoad() override;
    engine::Routine Outro_Win() override;
    engine::Routine Outro_MoveOut() override;
    engine::Routine Intro_MoveIn() override;
    void Pre_Intro() override;
    // Every area set up for play is completed (areas left out at set-up do not count).
    bool IsWorkshopWin() override;

    // A pen pressed: the current one changes (the old one unselected) and the new one is
    // selected. Nothing for a finished pen, the current pen or an unknown id.
    void OnPenSelected(int penId);
    // An area touched with the current pen at a scene point.
    void OnAreaTouched(WorkshopColorier_AreaToDraw* area, engine::Vec3 scenePoint);

    int currentPenIndex() const { return _currentPenIndex; }
    WorkshopColorier_Pen* PenAt(int k) const;
    int penCount() const { return int(_pens.size()); }
    // The colour codes in play, in pen order (a shuffled copy of the record's).
    const std::vector<ColorCode>& ColorCodes() const { return _colorCodes; }

    engine::Ref<engine::GameObject> _board;
    int _currentPenIndex = 0;
    std::vector<engine::Ref<WorkshopColorier_Pen>> _pens;
    std::vector<engine::Ref<WorkshopColorier_AreaToDraw>> _pieces;
    float _positionAboveScreenToStay = 0;

private:
    std::string Where() const;
    void CreatePens(const WorkshopColorier_GameManager_Data& d);
    void CreateAreas(const WorkshopColorier_GameManager_Data& d);
    void Place(const WorkshopColorier_GameManager_Data& d);
    bool ColorHasAreasLeft(int colorID) const;
    int AreasInPlay() const;
    engine::Routine EmitAtEndOfFrame(engine::Ref<WorkshopColorier_Pen> pen, engine::Vec3 at);
    void PlaySound(const Moonfern::Tools::DataEnum_AudioClipBank& entry, engine::Vec3 at, float pitch);

    std::vector<ColorCode> _colorCodes;
};

}  // namespace Moonfern::Wispwood::Workshop
