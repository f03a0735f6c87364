/*
 * Turns JSON into scenes, object trees and field values, writes fields back to JSON and copies
 * live objects. Each of these relies on visit, by which an object shows its declared fields to a
 * Visitor: JsonReader, JsonWriter, or the pair TapeRecorder and TapePlayer. Loading takes two
 * passes: buildObjects makes the objects and queues their fields as PendingFields, then
 * readPending fills them, so a reference may name an object that comes later in the file.
 * instantiate works the same way, shape first and values second. Bad content is logged with its
 * place, and loading carries on with the rest.
 */
#include "engine/content.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/files.h"
#include "engine/gameobject.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/settings.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// How a reader turns a JSON reference into an object, and a writer an object into JSON.
using RefDecoder = std::function<Object*(const json& j, const RefSlot& slot, std::string& error)>;
using RefEncoder = std::function<json(Object* o, const RefSlot& slot)>;

// Numbers from content must fit the field: a cast of an out-of-range double is undefined.
bool toFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}
bool toDouble(const json& j, double& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}
// Takes 3 and also 3.0, but refuses 3.5, and 3000000000 as too large.
bool toInt(const json& j, int& out) {
    constexpr auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Tested first because is_number_integer is true for unsigned numbers as well, and a very
    // large one would turn negative when read as int64.
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > std::uint64_t(hi)) return false;
        out = int(j.get<std::uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if (i < lo || i > hi) return false;
        out = int(i);
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // The range is checked before the cast, and the negated form refuses NaN too.
        if (!(d >= double(lo) && d <= double(hi)) || d != std::floor(d)) return false;
        out = int(d);
        return true;
    }
    return false;
}

// "file: /json/path (Object/Path): what"; the object part only when the place is inside one.
void contentError(const std::string& file, const std::string& path, const std::string& object, const std::string& what) {
    log::error(file + ": " + (path.empty() ? "/" : path) + (object.empty() ? "" : " (" + object + ")") + ": " + what);
}

// Reads fields from JSON as an object visits them. A field that is missing, or whose value has the
// wrong form, keeps the value it had, so defaults survive. The stack follows the records and lists
// being walked, and each call to begin needs a matching end.
class JsonReader final : public Visitor {
public:
    JsonReader(std::string file, RefDecoder decode) : file_(std::move(file)), decode_(std::move(decode)) {}

    // `object` is the path of names of the object whose fields these are ("" for a data asset).
    void begin(const json& j, const std::string& path, std::string object = {}) {
        object_ = std::move(object);
        // The frame points into `j`, which must stay alive and unchanged until end().
        stack_.push_back({&j, path, false, 0, {}});
    }
    void end() {
        // Only now has the whole object been visited, so keys that nobody asked for can be
        // reported as unknown.
        checkUnknown(stack_.back());
        stack_.pop_back();
    }

    void value(const char* n, bool& v) override {
        read(n, v, [](const json& j, bool& out) { if (!j.is_boolean()) return false; out = j.get<bool>(); return true; }, "a boolean");
    }
    void value(const char* n, int& v) override {
        read(n, v, toInt, "a whole number");
    }
    void value(const char* n, float& v) override {
        read(n, v, toFloat, "a number");
    }
    void value(const char* n, double& v) override {
        read(n, v, toDouble, "a number");
    }
    void value(const char* n, std::string& v) override {
        read(n, v, [](const json& j, std::string& out) { if (!j.is_string()) return false; out = j.get<std::string>(); return true; }, "a text");
    }
    void value(const char* n, Color& v) override { read(n, v, readColor, "a colour ([r, g, b, a] or \"#rrggbb\")"); }
    void value(const char* n, Vec2& v) override {
        read(n, v, [](const json& j, Vec2& out) {
            Vec2 p;
            if (!j.is_array() || j.size() != 2 || !toFloat(j[0], p.x) || !toFloat(j[1], p.y)) return false;
            out = p;
            return true;
        }, "[x, y]");
    }
    void value(const char* n, Vec3& v) override {
        read(n, v, [](const json& j, Vec3& out) {
            if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
            // A missing third number stays 0: [1, 2] reads as (1, 2, 0).
            float c[3] = {0.f, 0.f, 0.f};
            for (std::size_t i = 0; i < j.size(); ++i)
                if (!toFloat(j[i], c[i])) return false;
            out = {c[0], c[1], c[2]};
            return true;
        }, "[x, y, z]");
    }
    void value(const char* n, Curve& v) override {
        read(n, v, [](const json& j, Curve& out) {
            const json* keys = &j;
            // A curve may be a bare list of keys or an object that holds the list under "keys".
            if (j.is_object() && j.contains("keys")) keys = &j["keys"];
            if (!keys->is_array()) return false;
            Curve c;
            for (auto& k : *keys) {
                if (!k.is_array() || k.size() < 2 || k.size() > 4) return false;
                // Tangents may be left out and are then 0: [0, 1] is a key at time 0 with value 1.
                float f[4] = {0.f, 0.f, 0.f, 0.f};
                for (std::size_t i = 0; i < k.size(); ++i)
                    if (!toFloat(k[i], f[i])) return false;
                c.keys.push_back(CurveKey{f[0], f[1], f[2], f[3]});
            }
            // The file may list the keys in any order; the curve gets them by rising time.
            std::sort(c.keys.begin(), c.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
            out = std::move(c);
            return true;
        }, "a list of curve keys [time, value, inTangent, outTangent]");
    }
    // Accepts a name or a whole number, but the number only when one of the names has it, so the
    // field cannot take an undeclared value from content.
    void enumValue(const char* n, int& v, const EnumNames& names) override {
        std::string path;
        const json* j = take(n, path);
        if (!j) return;
        if (j->is_string()) {
            for (auto& [name, val] : names)
                if (name == j->get<std::string>()) { v = val; return; }
            bad(path, "unknown value '" + j->get<std::string>() + "'");
        } else if (int i = 0; toInt(*j, i) && std::any_of(names.begin(), names.end(), [i](auto& e) { return e.second == i; })) {
            v = i;
        } else {
            bad(path, "expected an enumeration name, got " + json_file::excerpt(*j));
        }
    }
    // Names give bit positions, not masks: names for bits 0 and 3 together give 1 + 8 = 9. A plain
    // number is taken as the finished mask.
    void flagsValue(const char* n, std::uint64_t& v, const EnumNames& names) override {
        std::string path;
        const json* j = take(n, path);
        if (!j) return;
        auto bitOf = [&](const json& e, const std::string& where, std::uint64_t& out) {
            if (!e.is_string()) {
                bad(where, "expected a flag name, got " + json_file::excerpt(e));
                return;
            }
            // Shifting a 64-bit value by a negative count or by 64 and more is undefined, so a
            // name with such a bit counts as unknown.
            for (auto& [name, bit] : names)
                if (name == e.get<std::string>() && bit >= 0 && bit < 64) { out |= std::uint64_t(1) << bit; return; }
            bad(where, "unknown flag '" + e.get<std::string>() + "'");
        };
        if (j->is_number_unsigned()) {
            // Taken whole, including bits that have no name; JsonWriter writes a number in just
            // that case.
            v = j->get<std::uint64_t>();
        } else if (j->is_number_integer() && j->get<std::int64_t>() >= 0) {
            v = std::uint64_t(j->get<std::int64_t>());
        } else if (j->is_string()) {
            std::uint64_t b = 0;
            bitOf(*j, path, b);
            v = b;
        } else if (j->is_array()) {
            // A bad name is reported and left out; the others still count.
            std::uint64_t b = 0;
            for (std::size_t i = 0; i < j->size(); ++i) bitOf((*j)[i], path + "/" + std::to_string(i), b);
            v = b;
        } else {
            bad(path, "expected a list of flag names or a whole number, got " + json_file::excerpt(*j));
        }
    }
    void reference(const char* n, const RefSlot& slot) override {
        std::string path;
        const json* j = take(n, path);
        if (!j) return;
        // An explicit null clears the reference, while a missing field leaves it as it was.
        if (j->is_null()) { slot.set(nullptr); return; }
        std::string err;
        Object* o = decode_(*j, slot, err);
        if (!err.empty()) bad(path, err);
        if (!o) {
            if (err.empty()) bad(path, "reference not found");
            return;
        }
        // The slot has the last word on the type, so an object of another type is reported here.
        if (!slot.set(o)) bad(path, "refers to " + o->type().fullName + ", expected " + (slot.required ? slot.required->fullName : "a scene object"));
    }
    bool beginRecord(const char* n) override {
        std::string path;
        const json* j = take(n, path);
        if (!j) return false;
        if (!j->is_object()) { bad(path, "expected an object"); return false; }
        // Pushed only when true is returned; for false the caller skips the record and does not
        // call endRecord.
        stack_.push_back({j, path, false, 0, {}});
        return true;
    }
    void endRecord() override { end(); }
    std::size_t beginList(const char* n, std::size_t size) override {
        std::string path;
        const json* j = take(n, path);
        if (j && !j->is_array()) { bad(path, "expected a list"); j = nullptr; }
        // Unlike a record, a list gets its frame even when it is missing or malformed, since
        // endList pops one in any case. With a null `j` each item finds nothing to read and keeps
        // its value.
        stack_.push_back({j, path, true, 0, {}});
        // Without a list in the file the present size is returned, so a default list of 3 items
        // stays at 3.
        return j ? j->size() : size;
    }
    // No check for unknown fields, as list items have no names.
    void endList() override { stack_.pop_back(); }

private:
    // One level of the walk. `j` is null where the file has nothing to read, `index` is the next
    // item of a list, and `seen` gathers the names asked for in an object.
    struct Frame {
        const json* j;
        std::string path;
        bool list;
        std::size_t index;
        std::set<std::string> seen;
    };

    static bool readColor(const json& j, Color& out) {
        if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            // Alpha is 1 when only three numbers are given.
            float c[4] = {0.f, 0.f, 0.f, 1.f};
            for (std::size_t i = 0; i < j.size(); ++i)
                if (!toFloat(j[i], c[i])) return false;
            out = {c[0], c[1], c[2], c[3]};
            return true;
        }
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            // The lengths of "#rrggbb" and "#rrggbbaa"; \"#ff8000\" reads as about (1, 0.5, 0)
            // with alpha 1.
            if (s.size() != 7 && s.size() != 9) return false;
            if (s[0] != '#') return false;
            unsigned v[4] = {0, 0, 0, 255};
            // Checked digit by digit because stoul alone would accept a sign or a space, and
            // throws on text with no digits.
            for (std::size_t k = 1; k < s.size(); ++k)
                if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
            // Seven characters give three pairs, so v[3] keeps its 255; nine give four.
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) v[i] = unsigned(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
            out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
            return true;
        }
        return false;
    }

    // Finds the JSON for the next visited field: by position in a list, by name in an object. It
    // returns null when there is nothing to read, and sets `path` only when it finds something.
    const json* take(const char* name, std::string& path) {
        Frame& f = stack_.back();
        if (!f.j) return nullptr;
        if (f.list) {
            std::size_t i = f.index++;
            if (i >= f.j->size()) return nullptr;
            path = f.path + "/" + std::to_string(i);
            return &(*f.j)[i];
        }
        if (!name) return nullptr;
        // Noted before the lookup and before any check of the value, so a field of the wrong form
        // is reported once and not again as unknown.
        f.seen.insert(name);
        auto it = f.j->find(name);
        if (it == f.j->end()) return nullptr;
        path = f.path + "/" + name;
        return &*it;
    }

    // Common path of the simple fields: parse receives a copy, and the field changes only when the
    // whole value was good. A colour with a bad third number therefore leaves the old colour
    // intact.
    template <class T, class F>
    void read(const char* n, T& v, F parse, const char* expected) {
        std::string path;
        const json* j = take(n, path);
        if (!j) return;
        T tmp = v;
        if (parse(*j, tmp)) v = std::move(tmp);
        else bad(path, std::string("expected ") + expected + ", got " + json_file::excerpt(*j));
    }

    void checkUnknown(const Frame& f) {
        // Nothing was there to read, or the value has no names to check.
        if (!f.j || f.list || !f.j->is_object()) return;
        for (auto& [k, val] : f.j->items())
            if (!f.seen.count(k)) bad(f.path + "/" + k, "unknown field '" + k + "'");
    }

    void bad(const std::string& path, const std::string& what) { contentError(file_, path, object_, what); }

    std::string file_;
    std::string object_;
    RefDecoder decode_;
    std::vector<Frame> stack_;
};

// Builds JSON as an object visits its fields. The stack holds pointers into root_, the innermost
// open record or list on top. They stay valid because nothing is added to a container while one of
// its children is open.
class JsonWriter final : public Visitor {
public:
    explicit JsonWriter(RefEncoder encode) : encode_(std::move(encode)) { stack_.push_back(&root_); }
    // Moves the result out, so it is called once, after the visit.
    json take() { return std::move(root_); }

    void value(const char* n, bool& v) override { put(n, v); }
    void value(const char* n, int& v) override { put(n, v); }
    // JSON has no infinity or NaN, so these are written as text such as "inf", which shows what
    // the value was.
    void value(const char* n, float& v) override { put(n, std::isfinite(v) ? json(v) : json(std::to_string(v))); }
    void value(const char* n, double& v) override { put(n, std::isfinite(v) ? json(v) : json(std::to_string(v))); }
    void value(const char* n, std::string& v) override { put(n, v); }
    void value(const char* n, Color& v) override { put(n, json::array({v.r, v.g, v.b, v.a})); }
    void value(const char* n, Vec2& v) override { put(n, json::array({v.x, v.y})); }
    void value(const char* n, Vec3& v) override { put(n, json::array({v.x, v.y, v.z})); }
    void value(const char* n, Curve& v) override {
        json a = json::array();
        for (auto& k : v.keys) a.push_back(json::array({k.time, k.value, k.inTangent, k.outTangent}));
        put(n, a);
    }
    void enumValue(const char* n, int& v, const EnumNames& names) override {
        // The first name with this value is used; a value without a name is written as its number.
        for (auto& [name, val] : names)
            if (val == v) { put(n, name); return; }
        put(n, v);
    }
    void flagsValue(const char* n, std::uint64_t& v, const EnumNames& names) override {
        // Names while every set bit has one; else the number, so no bit is lost.
        json list = json::array();
        std::uint64_t named = 0;
        for (auto& [name, bit] : names)
            if (bit >= 0 && bit < 64 && (v >> bit & 1u)) {
                list.push_back(name);
                named |= std::uint64_t(1) << bit;
            }
        // With bits 0 and 2 set, v is 5: if both have names a list of two is written, if bit 2 has
        // none the number 5. A value of 0 gives an empty list.
        if (named == v) put(n, std::move(list));
        else put(n, v);
    }
    void reference(const char* n, const RefSlot& slot) override {
        Object* o = slot.get();
        put(n, o ? encode_(o, slot) : json(nullptr));
    }
    bool beginRecord(const char* n) override {
        stack_.push_back(&slot(n, json::object()));
        return true;
    }
    void endRecord() override { stack_.pop_back(); }
    std::size_t beginList(const char* n, std::size_t size) override {
        stack_.push_back(&slot(n, json::array()));
        return size;
    }
    void endList() override { stack_.pop_back(); }

private:
    // Makes the place for one value and returns a reference to it. Inside a list the name is
    // ignored and the value is appended.
    json& slot(const char* n, json init) {
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(init));
            return top.back();
        }
        json& s = top[n ? n : "?"];
        s = std::move(init);
        return s;
    }
    void put(const char* n, json v) { slot(n, std::move(v)); }

    json root_ = json::object();
    std::vector<json*> stack_;
    RefEncoder encode_;
};

// --- content references: object paths inside the file, resources paths for assets ---

GameObject* findPath(const std::vector<GameObject*>& roots, std::string path) {
    // The leading slash is optional: "/Player/Gun" and "Player/Gun" name the same object.
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    auto slash = path.find('/');
    // Without a slash substr takes the whole path, and the root itself is the answer. Otherwise
    // the first root of that name looks up the rest, and later roots with the same name are not
    // tried.
    std::string first = path.substr(0, slash);
    for (GameObject* r : roots)
        if (r->name() == first) return slash == std::string::npos ? r : r->find(path.substr(slash + 1));
    return nullptr;
}

// Goes by the order of the components on the object, and a type derived from `t` counts as a
// match.
Component* firstComponentOf(GameObject* go, const TypeInfo& t) {
    for (auto& c : go->components())
        if (c->type().derivesFrom(t)) return c.get();
    return nullptr;
}

// Resolves the text of a reference by the kind of slot: an asset slot takes it as a resources
// path, any other as an object path. `roots` is a function, called anew for each object reference.
RefDecoder pathDecoder(std::function<std::vector<GameObject*>()> roots) {
    return [roots](const json& j, const RefSlot& slot, std::string& err) -> Object* {
        if (!j.is_string()) {
            err = "expected a reference path";
            return nullptr;
        }
        std::string p = j.get<std::string>();
        if (slot.required && slot.required->isAsset) {
            // Assets never fall back to an object path, even when an object has that name.
            Asset* a = resources::load(p, *slot.required);
            if (a) return a;
            // Reported, but a missing picture still shows as a stand-in where it should be.
            err = "no " + slot.required->name + " asset at '" + p + "'";
            // Comes back together with err, so the caller both logs the problem and has something
            // to set.
            return resources::standIn(*slot.required);
        }
        GameObject* go = findPath(roots(), p);
        // A path that names no object of the tree may name a template file: its root (never
        // in a scene) is what copies are made from.
        if (!go)
            if (auto* t = dynamic_cast<Prefab*>(resources::load(p, Prefab::staticType()))) go = t->root.get();
        if (!go) {
            err = "no object or template at '" + p + "'";
            return nullptr;
        }
        // A slot without a required type takes the object itself; otherwise one of its components
        // is looked for.
        if (!slot.required) return go;
        Component* c = firstComponentOf(go, *slot.required);
        if (!c) {
            // Interfaces are not registered types: take the first component the slot accepts.
            for (auto& comp : go->components())
                if (slot.set(comp.get())) return comp.get();
            err = "object '" + p + "' has no " + slot.required->name;
        }
        return c;
    };
}

// The counterpart of pathDecoder. A component is written as the path of its object, because the
// slot's type picks the component again on reading.
json pathEncoder(Object* o, const RefSlot&) {
    // An asset that did not come from a resources path, such as one made at run time, is written
    // by its name.
    if (auto* a = dynamic_cast<Asset*>(o)) return a->resourcePath.empty() ? json(a->name()) : json(a->resourcePath);
    if (auto* g = dynamic_cast<GameObject*>(o)) return g->path();
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject() ? json(c->gameObject()->path()) : json(nullptr);
    return json(nullptr);
}

// Fields waiting for the second pass. `target` and `fields` are plain pointers, so the built tree
// and the parsed JSON must both outlive readPending.
struct PendingFields {
    Object* target;
    const json* fields;
    std::string path;
    std::string object;  // names from the root, for errors
};

// Deepest object tree accepted (children within children). A parsed file cannot reach it
// (each level costs two JSON levels of the 200 allowed); it guards trees built in memory.
constexpr int kMaxObjectDepth = 100;

// Pass one: the objects and their components, without field values.
std::unique_ptr<GameObject> buildObjects(const json& j, const std::string& file, const std::string& jpath,
                                         std::vector<PendingFields>& pending, const std::string& parentPath = {},
                                         int level = 1) {
    // A null result means that this object and everything below it is left out; the callers go on
    // with the next one.
    if (!j.is_object()) {
        contentError(file, jpath, parentPath, "an object must be a JSON object, got " + json_file::excerpt(j));
        return nullptr;
    }
    if (level > kMaxObjectDepth) {
        contentError(file, jpath, parentPath, "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return nullptr;
    }
    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (it->is_string()) name = it->get<std::string>();
        else contentError(file, jpath + "/name", parentPath, "expected a text, got " + json_file::excerpt(*it));
    }
    auto go = std::make_unique<GameObject>(name);
    // The path of names down to this object, used in its own errors and passed on to the children:
    // "World/Player".
    const std::string at = parentPath.empty() ? name : parentPath + "/" + name;
    auto error = [&](const std::string& path, const std::string& what) { contentError(file, path, at, what); };
    // Keys outside this set are reported but do not stop the object from being built.
    static const std::set<std::string> known{"name", "active", "layer", "transform", "rect", "components", "children"};
    for (auto& [k, v] : j.items())
        if (!known.count(k)) error(jpath + "/" + k, "unknown field '" + k + "'");
    if (auto it = j.find("active"); it != j.end()) {
        if (it->is_boolean()) go->setActive(it->get<bool>());
        else error(jpath + "/active", "expected a boolean, got " + json_file::excerpt(*it));
    }
    if (auto it = j.find("layer"); it != j.end()) {
        // A physics layer by number or by its name in the "physicsLayers" setting.
        int layer = -1;
        if (it->is_string()) layer = physics::nameToLayer(it->get<std::string>());
        else if (!toInt(*it, layer)) layer = -1;
        // One message covers an unknown name, a value that is no whole number and a layer that
        // setLayer refuses; the object then keeps its default layer.
        if (layer < 0 || !physics::setLayer(go.get(), layer))
            error(jpath + "/layer", "no physics layer " + json_file::excerpt(*it));
    }
    if (auto it = j.find("rect"); it != j.end()) {
        // Added before transform() is asked for, because the new component replaces the plain
        // transform; the pending entry must point to the one that stays.
        go->addComponent<RectTransform>();
        pending.push_back({go->transform(), &*it, jpath + "/rect", at});
        if (j.contains("transform")) error(jpath + "/transform", "ignored: \"rect\" sets the transform");
    } else if (auto it2 = j.find("transform"); it2 != j.end()) {
        pending.push_back({go->transform(), &*it2, jpath + "/transform", at});
    }
    if (auto it = j.find("components"); it != j.end() && it->is_array()) {
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& cj = (*it)[i];
            std::string cpath = jpath + "/components/" + std::to_string(i);
            // A bad component is skipped alone; the object and its other components are still
            // built.
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                error(cpath, "a component needs a \"type\"");
                continue;
            }
            std::string tname = cj["type"].get<std::string>();
            const TypeInfo* t = types::find(tname);
            // A registered type may still be no component or have no way to be created; both count
            // as unknown here.
            if (!t || !t->isComponent || !t->create) {
                error(cpath, "unknown component type '" + tname + "'");
                continue;
            }
            // Every object owns its transform from the start, and adding one would replace it
            // (and free it while its fields still wait to be read).
            if (t->derivesFrom(Transform::staticType())) {
                error(cpath + "/type",
                             "'" + tname + "' cannot be a component: set the transform with \"transform\" or \"rect\"");
                continue;
            }
            for (auto& [k, v] : cj.items())
                if (k != "type" && k != "enabled" && k != "fields")
                    error(cpath + "/" + k, "unknown field '" + k + "'");
            Component* c = go->addComponent(*t);
            if (!c) continue;
            if (auto e = cj.find("enabled"); e != cj.end()) {
                if (e->is_boolean()) c->setEnabledSilently(e->get<bool>());
                else error(cpath + "/enabled", "expected a boolean, got " + json_file::excerpt(*e));
            }
            // Only queued: the fields may refer to objects that have not been built yet.
            if (auto f = cj.find("fields"); f != cj.end()) pending.push_back({c, &*f, cpath + "/fields", at});
        }
    } else if (it != j.end()) {
        error(jpath + "/components", "expected a list, got " + json_file::excerpt(*it));
    }
    if (auto it = j.find("children"); it != j.end()) {
        // A child that cannot be built is left out, and its siblings keep the index they have in
        // the file for their error paths.
        if (!it->is_array()) error(jpath + "/children", "expected a list, got " + json_file::excerpt(*it));
        else
            for (std::size_t i = 0; i < it->size(); ++i)
                if (auto child = buildObjects((*it)[i], file, jpath + "/children/" + std::to_string(i), pending, at, level + 1))
                    go->attachChild(std::move(child));
    }
    return go;
}

// The second pass, to be run once the whole tree stands. Each target gets a reader of its own,
// with its JSON path and object name for errors.
void readPending(const std::vector<PendingFields>& pending, const std::string& file, const RefDecoder& dec) {
    for (auto& p : pending) {
        // Checked here because the reader looks fields up by name and would otherwise pass over a
        // value of another kind in silence.
        if (!p.fields->is_object()) {
            contentError(file, p.path, p.object, "expected an object, got " + json_file::excerpt(*p.fields));
            continue;
        }
        JsonReader r(file, dec);
        r.begin(*p.fields, p.path, p.object);
        p.target->visit(r);
        r.end();
    }
}

fs::path& contentFolder() {
    // Held in a function so that it is made on first use, even when that happens during static
    // initialisation. It is "content" until setFolder is called.
    static fs::path f = "content";
    return f;
}

}  // namespace

namespace content {

void setFolder(const fs::path& f) {
    contentFolder() = f;
    // The resources folder lies inside the content folder, so the two are changed together.
    resources::setFolder(f / "resources");
}
const fs::path& folder() { return contentFolder(); }

// False only when the file cannot be read or is not an object. A bad scene entry is logged and
// skipped, and the remaining settings still apply.
bool loadSettings() {
    fs::path file = folder() / "settings.json";
    auto parsed = json_file::read(file, "cannot read the content settings");
    if (!parsed) return false;
    const json& j = *parsed;
    if (!j.is_object()) {
        log::error(file.string() + ": must be a JSON object");
        return false;
    }
    std::vector<BuildScene> build;
    if (auto it = j.find("scenes"); it != j.end()) {
        if (!it->is_array()) log::error(file.string() + ": /scenes: expected a list");
        else
            for (std::size_t i = 0; i < it->size(); ++i) {
                const json& s = (*it)[i];
                if (!s.is_object() || !s.contains("name") || !s.contains("path") || !s["name"].is_string() ||
                    !s["path"].is_string()) {
                    log::error(file.string() + ": /scenes/" + std::to_string(i) + ": needs \"name\" and \"path\"");
                    continue;
                }
                build.push_back({s["name"].get<std::string>(), s["path"].get<std::string>()});
            }
    }
    // Replaces the whole list, so a file without "scenes" leaves it empty.
    scenes::setBuildList(std::move(build));
    // Every other top-level key becomes a setting under its own name, with its JSON value.
    for (auto& [k, v] : j.items())
        if (k != "scenes") settings::set(k, v);
    return true;
}

// Adds the file's objects to the scene as new roots. It fails only without a readable list of
// objects; a broken object or field is logged and the scene is still built.
bool buildScene(Scene& scene, const std::string& relPath) {
    fs::path file = folder() / relPath;
    // Named as in the pack, like every other error about the scene's content.
    auto parsed = json_file::read(file, "cannot read the scene file", relPath);
    if (!parsed) return false;
    const json& j = *parsed;
    const json* objects = j.is_object() && j.contains("objects") ? &j["objects"] : nullptr;
    if (!objects || !objects->is_array()) {
        log::error(relPath + ": /objects: a scene needs a list of objects");
        return false;
    }
    std::vector<PendingFields> pending;
    std::vector<GameObject*> roots;
    for (std::size_t i = 0; i < objects->size(); ++i) {
        auto go = buildObjects((*objects)[i], relPath, "/objects/" + std::to_string(i), pending);
        if (!go) continue;
        go->setSceneRoot(&scene);
        // The plain pointer is taken before the move below and stays good, since moving a
        // unique_ptr does not move the object.
        roots.push_back(go.get());
        scene.roots().push_back(std::move(go));
    }
    // Runs after the loop, so an object may refer to any root of the file. The lookup covers this
    // file's roots alone, not what the scene held before.
    readPending(pending, relPath, pathDecoder([roots] { return roots; }));
    return true;
}

// Builds a tree that belongs to no scene; the caller owns it. Null only when the top object itself
// cannot be built.
std::unique_ptr<GameObject> buildTree(const json& j, const std::string& file, const std::string& jsonPath) {
    std::vector<PendingFields> pending;
    auto root = buildObjects(j, file, jsonPath, pending);
    if (!root) return nullptr;
    GameObject* raw = root.get();
    // Object paths are looked up in this tree alone, and they begin with the name of its root.
    readPending(pending, file, pathDecoder([raw] { return std::vector<GameObject*>{raw}; }));
    return root;
}

void readFields(Object& target, const json& fields, const std::string& file, const std::string& jsonPath) {
    if (!fields.is_object()) {
        contentError(file, jsonPath, {}, "expected an object, got " + json_file::excerpt(fields));
        return;
    }
    // With no roots to search, a reference to an object can only be found as a template file;
    // assets are looked up as usual.
    JsonReader r(file, pathDecoder([] { return std::vector<GameObject*>{}; }));
    r.begin(fields, jsonPath);
    target.visit(r);
    r.end();
}

// Writes every field the object declares, including those at their defaults. `source` is not const
// because visit takes its fields by non-const reference.
json writeFields(Object& source) {
    JsonWriter w(pathEncoder);
    source.visit(w);
    return w.take();
}

}  // namespace content

// ---------------------------------------------------------------- instantiate

namespace {
// Lists a parent before its children, depth first: A with children B and D, where B has a child C,
// gives A, B, C, D. cloneShape must use the same order, since instantiate pairs the two lists by
// index.
void flatten(const GameObject* g, std::vector<const GameObject*>& objs) {
    objs.push_back(g);
    for (std::size_t i = 0; i < g->childCount(); ++i) flatten(g->child(i), objs);
}

// Copies the objects, the components and their enabled flags, but no field values. `objs` and
// `comps` are filled in the order of the walk, so instantiate can match each entry to its source.
std::unique_ptr<GameObject> cloneShape(const GameObject* src, std::vector<GameObject*>& objs, std::vector<Component*>& comps) {
    auto go = std::make_unique<GameObject>(src->name());
    objs.push_back(go.get());
    if (int layer = physics::layerOf(src)) physics::setLayer(go.get(), layer);
    for (auto& c : src->components()) {
        Component* copy;
        if (dynamic_cast<Transform*>(c.get())) {
            // The new object already has a plain transform, so only a RectTransform has to be
            // added; transform() then returns whichever is in place.
            if (dynamic_cast<RectTransform*>(c.get())) go->addComponent<RectTransform>();
            copy = go->transform();
        } else {
            copy = c->type().create ? go->addComponent(c->type()) : nullptr;
        }
        // A component that could not be created is added as null, which keeps the later indexes in
        // step with the source.
        comps.push_back(copy);
        if (copy) copy->setEnabledSilently(c->enabled());
    }
    for (std::size_t i = 0; i < src->childCount(); ++i) go->attachChild(cloneShape(src->child(i), objs, comps));
    if (!src->activeSelf()) go->setActive(false);
    return go;
}

// A copy walks the source's declared fields once, recording them, then the copy's in the
// same order, playing them back. Both are the same type, so the orders match.
// Flag bits are wrapped: std::uint64_t is the same type as the list sizes' std::size_t.
struct FlagBits {
    std::uint64_t bits;
};
using TapeValue = std::variant<bool, int, float, double, std::string, Color, Vec2, Vec3, Curve, Object*, std::size_t, FlagBits>;

// Writes each visited value to one flat tape. A list puts its size before its items and a record
// adds nothing: an int 7 followed by the list {1.5, 2.5} gives 7, 2, 1.5, 2.5.
class TapeRecorder final : public Visitor {
public:
    explicit TapeRecorder(std::vector<TapeValue>& tape) : tape_(tape) {}
    void value(const char*, bool& v) override { tape_.emplace_back(v); }
    void value(const char*, int& v) override { tape_.emplace_back(v); }
    void value(const char*, float& v) override { tape_.emplace_back(v); }
    void value(const char*, double& v) override { tape_.emplace_back(v); }
    void value(const char*, std::string& v) override { tape_.emplace_back(v); }
    void value(const char*, Color& v) override { tape_.emplace_back(v); }
    void value(const char*, Vec2& v) override { tape_.emplace_back(v); }
    void value(const char*, Vec3& v) override { tape_.emplace_back(v); }
    void value(const char*, Curve& v) override { tape_.emplace_back(v); }
    void enumValue(const char*, int& v, const EnumNames&) override { tape_.emplace_back(v); }
    void flagsValue(const char*, std::uint64_t& v, const EnumNames&) override { tape_.emplace_back(FlagBits{v}); }
    // Only the pointer is recorded; TapePlayer decides whether it should lead to a copy.
    void reference(const char*, const RefSlot& slot) override { tape_.emplace_back(slot.get()); }
    bool beginRecord(const char*) override { return true; }
    void endRecord() override {}
    std::size_t beginList(const char*, std::size_t size) override {
        tape_.emplace_back(size);
        return size;
    }
    void endList() override {}

private:
    std::vector<TapeValue>& tape_;
};

// Plays a tape into the fields of a target, one entry per visited value. It keeps references to
// the tape and the remap table, so both must outlive it.
class TapePlayer final : public Visitor {
public:
    TapePlayer(const std::vector<TapeValue>& tape, const std::unordered_map<const Object*, Object*>& remap,
               std::function<void(const char*)> failed = {})
        : tape_(tape), remap_(remap), failed_(std::move(failed)) {}
    void value(const char*, bool& v) override { take(v); }
    void value(const char*, int& v) override { take(v); }
    void value(const char*, float& v) override { take(v); }
    void value(const char*, double& v) override { take(v); }
    void value(const char*, std::string& v) override { take(v); }
    void value(const char*, Color& v) override { take(v); }
    void value(const char*, Vec2& v) override { take(v); }
    void value(const char*, Vec3& v) override { take(v); }
    void value(const char*, Curve& v) override { take(v); }
    void enumValue(const char*, int& v, const EnumNames&) override { take(v); }
    void flagsValue(const char*, std::uint64_t& v, const EnumNames&) override {
        // Starts from the present bits, so a mismatch on the tape leaves the field unchanged.
        FlagBits b{v};
        take(b);
        v = b.bits;
    }
    void reference(const char* name, const RefSlot& slot) override {
        Object* o = nullptr;
        take(o);
        // An object that is not in the table, such as an asset or something outside the template,
        // stays shared with the source; null stays null.
        if (auto it = remap_.find(o); it != remap_.end()) o = it->second;
        // A refused reference does not stop the copy: the callback, if there is one, gets the
        // field's name and the next field follows.
        if (!slot.set(o) && failed_) failed_(name ? name : "");
    }
    bool beginRecord(const char*) override { return true; }
    void endRecord() override {}
    std::size_t beginList(const char*, std::size_t size) override {
        // The recorded size takes the place of the target's own, so the target walks as many items
        // as the source had.
        take(size);
        return size;
    }
    void endList() override {}

private:
    template <class T>
    void take(T& out) {
        // get_if gives null for an entry of another type, so a wrong or missing entry leaves `out`
        // alone and only sets the flag.
        const T* v = pos_ < tape_.size() ? std::get_if<T>(&tape_[pos_]) : nullptr;
        if (v) out = *v;
        else mismatched_ = true;
        // Advances even after a mismatch, so one odd field does not shift the fields after it;
        // running past the end shows up in mismatched().
        ++pos_;
    }
    const std::vector<TapeValue>& tape_;
    const std::unordered_map<const Object*, Object*>& remap_;
    std::function<void(const char*)> failed_;
    std::size_t pos_ = 0;
    bool mismatched_ = false;

public:
    // The target asked for a value the tape did not have there, or for more than it held.
    bool mismatched() const { return mismatched_ || pos_ != tape_.size(); }
};

// Passes to `inner` only what lies inside one top-level field (all of them when `field` is
// null, which is how fieldNames hears each name), skipping the others' records and lists.
class OneField final : public Visitor {
public:
    OneField(Visitor* inner, const std::string* field, std::vector<std::string>* names = nullptr)
        : inner_(inner), field_(field), names_(names) {}
    bool found() const { return found_; }

    void value(const char* n, bool& v) override { at(n, v); }
    void value(const char* n, int& v) override { at(n, v); }
    void value(const char* n, float& v) override { at(n, v); }
    void value(const char* n, double& v) override { at(n, v); }
    void value(const char* n, std::string& v) override { at(n, v); }
    void value(const char* n, Color& v) override { at(n, v); }
    void value(const char* n, Vec2& v) override { at(n, v); }
    void value(const char* n, Vec3& v) override { at(n, v); }
    void value(const char* n, Curve& v) override { at(n, v); }
    void enumValue(const char* n, int& v, const EnumNames& e) override {
        if (enter(n)) inner_->enumValue(n, v, e);
        leaveValue();
    }
    void flagsValue(const char* n, std::uint64_t& v, const EnumNames& e) override {
        if (enter(n)) inner_->flagsValue(n, v, e);
        leaveValue();
    }
    void reference(const char* n, const RefSlot& slot) override {
        if (enter(n)) inner_->reference(n, slot);
        leaveValue();
    }
    // A record that is not walked gets no endRecord.
    bool beginRecord(const char* n) override {
        // `inner_` may be null, but enter is then false and it is not touched. A refused record
        // returns false, so the depth must not grow: no endRecord will come.
        if (!enter(n) || !inner_->beginRecord(n)) {
            leaveValue();
            return false;
        }
        ++depth_;
        return true;
    }
    void endRecord() override {
        // Only records inside the wanted field get this far. At depth 0 the field is over, and
        // what follows is judged by its own name.
        if (--depth_ == 0) on_ = false;
        inner_->endRecord();
    }
    std::size_t beginList(const char* n, std::size_t size) override {
        const bool walk = enter(n);
        // Counted for skipped lists as well, because endList comes for each list and would
        // otherwise bring the depth below zero.
        ++depth_;
        // A list outside the field keeps its size; its items pass by unseen.
        return walk ? inner_->beginList(n, size) : size;
    }
    void endList() override {
        --depth_;
        // Tested before on_ is cleared below, so that the inner visitor gets an endList for each
        // list it began.
        if (on_) inner_->endList();
        if (depth_ == 0) on_ = false;
    }

private:
    template <class T>
    void at(const char* n, T& v) {
        if (enter(n)) inner_->value(n, v);
        leaveValue();
    }
    // True when what begins here lies inside the wanted field.
    bool enter(const char* n) {
        // Anything nested shares the decision made for its top-level field; its own name is
        // neither compared nor listed.
        if (depth_ > 0) return on_;
        const std::string name = n ? n : "";
        if (names_) names_->push_back(name);
        on_ = inner_ && field_ && name == *field_;
        // Stays true once the field has been met, while on_ falls back when the field ends.
        found_ |= on_;
        return on_;
    }
    // At the top level a plain value is the whole field, so the match ends with it. Inside a
    // record or list the match must last until that closes.
    void leaveValue() {
        if (depth_ == 0) on_ = false;
    }
    Visitor* inner_;
    const std::string* field_;
    std::vector<std::string>* names_;
    int depth_ = 0;
    bool on_ = false;
    bool found_ = false;
};
}  // namespace

// Expects both objects to declare the same fields in the same order. Where the types differ the
// target's value stays as it was, and only refused references are passed to `failed`.
void copyFields(Object& target, Object& source, const std::function<void(const char* field)>& failed) {
    std::vector<TapeValue> tape;
    TapeRecorder rec(tape);
    source.visit(rec);
    // Empty, so references in the copy point to the same objects as in the source.
    const std::unordered_map<const Object*, Object*> noRemap;
    TapePlayer play(tape, noRemap, failed);
    target.visit(play);
}

// Copies one top-level field, with all that lies inside it, between two walks. True only if both
// sides have the field, no reference was refused and the tape was used up exactly.
bool copyField(const std::function<void(Visitor&)>& walkSource, const std::function<void(Visitor&)>& walkTarget,
               const std::string& field) {
    std::vector<TapeValue> tape;
    TapeRecorder rec(tape);
    OneField fromSource(&rec, &field);
    walkSource(fromSource);
    // The target has not been walked yet, so it is unchanged in this case. A false result further
    // down can come after some values were already written.
    if (!fromSource.found()) return false;
    const std::unordered_map<const Object*, Object*> noRemap;
    bool refused = false;
    TapePlayer play(tape, noRemap, [&refused](const char*) { refused = true; });
    OneField intoTarget(&play, &field);
    walkTarget(intoTarget);
    return intoTarget.found() && !refused && !play.mismatched();
}

std::vector<std::string> fieldNames(const std::function<void(Visitor&)>& walk) {
    std::vector<std::string> names;
    // With no inner visitor nothing is passed on: records are not entered, and list items are
    // walked at a depth where names are not collected.
    OneField listing(nullptr, nullptr, &names);
    walk(listing);
    return names;
}

// Copies an object with its whole subtree and places it under `parent`, or as a root of the active
// scene. The returned pointer is not owning. A null original gives null.
GameObject* instantiate(const GameObject* original, GameObject* parent) {
    if (!original) return nullptr;
    std::vector<const GameObject*> srcObjs;
    flatten(original, srcObjs);
    std::vector<GameObject*> objs;
    std::vector<Component*> comps;
    auto root = cloneShape(original, objs, comps);

    // References to anything inside the template point into the copy.
    std::unordered_map<const Object*, Object*> remap;
    // Runs on across all objects: if the first has 2 components, the first component of the second
    // object is comps[2].
    std::size_t ci = 0;
    std::vector<const Component*> srcComps;
    for (std::size_t i = 0; i < srcObjs.size(); ++i) {
        remap[srcObjs[i]] = objs[i];
        for (auto& c : srcObjs[i]->components()) {
            srcComps.push_back(c.get());
            if (comps[ci]) remap[c.get()] = comps[ci];
            // Counted for a component that could not be copied too, as cloneShape left a null in
            // its place.
            ++ci;
        }
    }
    std::vector<TapeValue> tape;
    // Starts only when the remap table is complete, since a component may refer to an object that
    // comes later in the tree.
    for (std::size_t i = 0; i < srcComps.size(); ++i) {
        if (!comps[i]) continue;
        tape.clear();
        TapeRecorder rec(tape);
        // visit is not const, but the recorder only reads what it is shown, so the original stays
        // as it is.
        const_cast<Component*>(srcComps[i])->visit(rec);
        TapePlayer play(tape, remap);
        comps[i]->visit(play);
    }
    GameObject* raw = root.get();
    // Only the root is renamed, "Enemy" to "Enemy(Clone)"; paths of names that begin at the root
    // change with it.
    raw->setName(original->name() + "(Clone)");
    if (parent) {
        parent->attachChild(std::move(root));
    } else {
        Scene* s = scenes::activeScene();
        if (!s) s = scenes::createScene("Untitled");
        raw->setSceneRoot(s);
        // A std::function, because a lambda has no name by which it could call itself. It marks
        // the root and every descendant.
        std::function<void(GameObject*)> live = [&](GameObject* g) {
            g->setLive(true);
            for (std::size_t i = 0; i < g->childCount(); ++i) live(g->child(i));
        };
        live(raw);
        s->roots().push_back(std::move(root));
        // Comes last, when the fields are filled, the whole tree is live and the scene owns the
        // root.
        raw->refreshActive();
    }
    return raw;
}

GameObject* instantiate(const GameObject* original, Vec3 position, Quat rotation, GameObject* parent) {
    GameObject* g = instantiate(original, parent);
    // Placed after the copy has joined its parent or the scene; the scale stays as copied from the
    // original.
    if (g) {
        g->transform()->setPosition(position);
        g->transform()->setRotation(rotation);
    }
    return g;
}

}  // namespace engine
