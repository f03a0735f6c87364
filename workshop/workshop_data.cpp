#include "workshop/workshop_data.h"

#include <algorithm>
#include <variant>

namespace Moonfern::Wispwood::Workshop {

const WorkshopRecordType& Workshop_Data::staticRecordType() {
    static const WorkshopRecordType info{"Workshop_Data", nullptr, Workshop_Data_Attribute{"Data", false},
                                         [] { return std::make_shared<Workshop_Data>(); }, nullptr};
    return info;
}
static const bool ww_record_registered_base = (WorkshopRecords::Add(&Workshop_Data::staticRecordType()), true);

void Workshop_Data::visit(engine::Visitor& v) {
    WW_FIELD(v, gameManagerObject);
    WW_FIELD(v, interactionTypeOnIntroWorkshop);
    WW_FIELD(v, interactionTypeOnIntroWorkshopEnd);
    WW_FIELD(v, interactionTypeOnGameStart);
    WW_FIELD(v, interactionTypeOnWin);
    WW_FIELD(v, interractionWinPlaylist);
    WW_FIELD(v, cameraBackgroundColor);
    WW_FIELD(v, moveOutSpeed);
    WW_FIELD(v, moveInSpeed);
    WW_FIELD(v, transition_logo_intro);
    WW_FIELD(v, transition_logo_idle);
    WW_FIELD(v, transition_logo_outro);
    WW_FIELD(v, transition_workshop_intro);
    WW_FIELD(v, transition_workshop_win);
    WW_FIELD(v, transition_workshop_win_playlist);
    WW_FIELD(v, transition_workshop_outro);
}

// ---------------------------------------------------------------- registry

namespace {
std::vector<const WorkshopRecordType*>& registry() {
    static std::vector<const WorkshopRecordType*> r;
    return r;
}

using engine::Color;
using engine::Curve;
using engine::Vec2;
using engine::Vec3;
using TapeValue = std::variant<bool, int, float, double, std::string, Color, Vec2, Vec3, Curve, engine::Object*, std::size_t>;

// Walks a record's fields; calls `top` with each top-level field name as it begins, and
// lets a derived visitor handle the values.
class FieldWalker : public engine::Visitor {
public:
    void value(const char* n, bool& v) override { at(n, v); }
    void value(const char* n, int& v) override { at(n, v); }
    void value(const char* n, float& v) override { at(n, v); }
    void value(const char* n, double& v) override { at(n, v); }
    void value(const char* n, std::string& v) override { at(n, v); }
    void value(const char* n, Color& v) override { at(n, v); }
    void value(const char* n, Vec2& v) override { at(n, v); }
    void value(const char* n, Vec3& v) override { at(n, v); }
    void value(const char* n, Curve& v) override { at(n, v); }
    void enumValue(const char* n, int& v, const engine::EnumNames&) override { at(n, v); }
    void reference(const char* n, const engine::RefSlot& slot) override {
        enter(n);
        ref(slot);
        leaveValue();
    }
    // A skipped record gets no endRecord.
    bool beginRecord(const char* n) override {
        enter(n);
        if (!wanted_) {
            leaveValue();
            return false;
        }
        ++depth_;
        return true;
    }
    void endRecord() override { leave(); }
    std::size_t beginList(const char* n, std::size_t size) override {
        enter(n);
        ++depth_;
        return wants() ? list(size) : size;
    }
    void endList() override { leave(); }

protected:
    virtual bool wantsField(const std::string& name) = 0;
    virtual void item(TapeValue& v) = 0;  // a value inside a wanted field; may change it
    virtual void ref(const engine::RefSlot& slot) = 0;
    virtual std::size_t list(std::size_t size) = 0;
    bool wants() const { return wanted_; }

private:
    template <class T>
    void at(const char* n, T& v) {
        enter(n);
        if (wanted_) {
            TapeValue t = v;
            item(t);
            if (const T* out = std::get_if<T>(&t)) v = *out;
        }
        leaveValue();
    }
    void enter(const char* n) {
        if (depth_ == 0) wanted_ = wantsField(n ? n : "");
    }
    void leaveValue() {
        if (depth_ == 0) wanted_ = false;
    }
    void leave() {
        --depth_;
        leaveValue();
    }
    int depth_ = 0;
    bool wanted_ = false;
};

class NameCollector final : public FieldWalker {
public:
    std::vector<std::string> names;

protected:
    bool wantsField(const std::string& name) override {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        return false;
    }
    void item(TapeValue&) override {}
    void ref(const engine::RefSlot&) override {}
    std::size_t list(std::size_t size) override { return size; }
};

class Recorder final : public FieldWalker {
public:
    explicit Recorder(std::string field) : field_(std::move(field)) {}
    std::vector<TapeValue> tape;
    bool found = false;

protected:
    bool wantsField(const std::string& name) override {
        const bool w = name == field_;
        found |= w;
        return w;
    }
    void item(TapeValue& v) override { tape.push_back(v); }
    void ref(const engine::RefSlot& slot) override {
        if (wants()) tape.emplace_back(slot.get());
    }
    std::size_t list(std::size_t size) override {
        tape.emplace_back(size);
        return size;
    }

private:
    std::string field_;
};

class Player final : public FieldWalker {
public:
    Player(std::string field, const std::vector<TapeValue>& tape) : field_(std::move(field)), tape_(tape) {}
    bool ok = true;

protected:
    bool wantsField(const std::string& name) override { return name == field_; }
    void item(TapeValue& v) override {
        const TapeValue* t = next();
        if (t && t->index() == v.index()) v = *t;
        else ok = false;
    }
    void ref(const engine::RefSlot& slot) override {
        if (!wants()) return;
        const TapeValue* t = next();
        engine::Object* const* o = t ? std::get_if<engine::Object*>(t) : nullptr;
        if (!o || !slot.set(*o)) ok = false;
    }
    std::size_t list(std::size_t size) override {
        const TapeValue* t = next();
        const std::size_t* n = t ? std::get_if<std::size_t>(t) : nullptr;
        if (!n) {
            ok = false;
            return size;
        }
        return *n;
    }

private:
    const TapeValue* next() { return pos_ < tape_.size() ? &tape_[pos_++] : (++pos_, nullptr); }
    std::string field_;
    const std::vector<TapeValue>& tape_;
    std::size_t pos_ = 0;
};
}  // namespace

bool WorkshopRecordType::derivesFrom(const WorkshopRecordType& other) const {
    for (const WorkshopRecordType* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

std::vector<std::string> WorkshopRecordType::Fields() const {
    if (!create) return {};
    std::shared_ptr<Workshop_Data> fresh = create();
    NameCollector names;
    fresh->visit(names);
    return names.names;
}

namespace WorkshopRecords {
void Add(const WorkshopRecordType* type) {
    auto& r = registry();
    if (std::find(r.begin(), r.end(), type) == r.end()) r.push_back(type);
}
const WorkshopRecordType* Find(const std::string& name) {
    for (const WorkshopRecordType* t : registry())
        if (t->name == name) return t;
    return nullptr;
}
std::vector<const WorkshopRecordType*> All() { return registry(); }
}  // namespace WorkshopRecords

bool CopyRecordField(Workshop_Data& target, Workshop_Data& source, const std::string& field) {
    Recorder rec(field);
    source.visit(rec);
    if (!rec.found) return false;
    Player play(field, rec.tape);
    target.visit(play);
    return play.ok;
}

}  // namespace Moonfern::Wispwood::Workshop
