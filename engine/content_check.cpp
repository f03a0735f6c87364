/*
 * Checks a content pack by loading it and collecting the error lines logged on the way, and
 * separately describes the registered types as Markdown. The check works through shared state: it
 * switches the content folder and reads the log from a remembered position. The description makes
 * fresh instances, walks each with a visitor that turns fields into rows, and prints the rows as
 * tables.
 */
#include "engine/content_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/asset.h"
#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/reflect.h"
#include "engine/scene.h"

namespace engine::content {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> checkPack(const fs::path& pack) {
    // Remembering a position leaves earlier log lines in place and out of the result.
    const std::size_t firstLine = log::lines().size();
    setFolder(pack);
    if (loadSettings()) {
        // The build list first, in its order, then any other scene file of the pack.
        std::vector<std::string> files;
        // A scene named twice, or both listed and found on disk, is built once, so its errors are
        // not doubled. Paths are compared as text, which is why the files found below are made
        // relative to the pack with forward slashes, as in "scenes/a.json".
        std::set<std::string> seen;
        for (auto& s : scenes::buildList())
            if (seen.insert(s.path).second) files.push_back(s.path);
        // The error_code overloads keep a missing or unreadable scenes folder from throwing.
        std::error_code ec;
        std::vector<std::string> more;
        if (fs::is_directory(pack / "scenes", ec))
            for (auto it = fs::recursive_directory_iterator(pack / "scenes", ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_regular_file(ec) && it->path().extension() == ".json")
                    more.push_back(fs::relative(it->path(), pack, ec).generic_string());
        // Directory iteration has no specified order; sorting gives the errors the same order on
        // each run.
        std::sort(more.begin(), more.end());
        for (auto& f : more)
            if (seen.insert(f).second) files.push_back(f);
        for (auto& f : files) {
            // The scene is local to the loop body, so it is gone before the next file is built.
            // The result of buildScene() is not needed, because problems are read from the log.
            Scene scene(-1, fs::path(f).stem().string(), f, -1);
            buildScene(scene, f);
        }
        // Whatever no scene named: every template, animation, data asset, picture and sound.
        resources::loadAll("", Asset::staticType());
        resources::clear();
    }
    // This runs even when the settings failed to load, so the errors logged by that step are still
    // returned. Lines of other levels are left out.
    std::vector<std::string> out;
    const auto& lines = log::lines();
    for (std::size_t i = firstLine; i < lines.size(); ++i)
        if (lines[i].level == LogLevel::Error) out.push_back(lines[i].text);
    return out;
}

namespace {

// Six significant digits hide the noise of widening a float: 0.1f prints as 0.1, not
// 0.100000001490116.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Dumping through JSON adds the quotes and escapes, so a text default looks as it would in a
// content file.
std::string asJson(const std::string& s) { return json(s).dump(); }

std::string namesOf(const EnumNames& names) {
    std::string out;
    for (auto& [n, v] : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

struct Row {
    std::string field, type, value;
};

// Walks one default instance, writing a row per field. A list is walked with one fresh item
// so the fields of its items show too (the instance is thrown away afterwards).
class FieldLister final : public Visitor {
public:
    // The defaults must be written out before the walk, since the walk puts a fresh item into
    // lists. They are used only to show list defaults; other fields show the live value.
    explicit FieldLister(json defaults) : defaults_(std::move(defaults)) {}
    std::vector<Row> rows;

    void value(const char* n, bool& v) override { row(n, "boolean", v ? "true" : "false"); }
    void value(const char* n, int& v) override { row(n, "whole number", std::to_string(v)); }
    void value(const char* n, float& v) override { row(n, "number", number(v)); }
    void value(const char* n, double& v) override { row(n, "number", number(v)); }
    void value(const char* n, std::string& v) override { row(n, "text", asJson(v)); }
    void value(const char* n, Color& v) override {
        row(n, "colour [r, g, b, a] or \"#rrggbb\"",
            "[" + number(v.r) + ", " + number(v.g) + ", " + number(v.b) + ", " + number(v.a) + "]");
    }
    void value(const char* n, Vec2& v) override { row(n, "[x, y]", "[" + number(v.x) + ", " + number(v.y) + "]"); }
    void value(const char* n, Vec3& v) override {
        row(n, "[x, y, z]", "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]");
    }
    void value(const char* n, Curve& v) override {
        std::string keys;
        for (auto& k : v.keys)
            keys += std::string(keys.empty() ? "" : ", ") + "[" + number(k.time) + ", " + number(k.value) + ", " +
                    number(k.inTangent) + ", " + number(k.outTangent) + "]";
        row(n, "curve: list of [time, value, inTangent, outTangent]", "[" + keys + "]");
    }
    void enumValue(const char* n, int& v, const EnumNames& names) override {
        // A value without a name is shown as its number. If several names share the value, the
        // last one is shown.
        std::string def = std::to_string(v);
        for (auto& [name, val] : names)
            if (val == v) def = asJson(name);
        row(n, "one of " + namesOf(names), def);
    }
    void flagsValue(const char* n, std::uint64_t& v, const EnumNames& names) override {
        std::string def;
        // Each named value is a bit position, not a mask: a v of 5 shows the names valued 0 and 2.
        // The range test comes first because shifting a 64-bit value by a negative count, or by 64
        // or more, is undefined.
        for (auto& [name, bit] : names)
            if (bit >= 0 && bit < 64 && (v >> bit & 1u)) def += (def.empty() ? "" : ", ") + asJson(name);
        row(n, "list of flags: " + namesOf(names), "[" + def + "]");
    }
    void reference(const char* n, const RefSlot& slot) override {
        std::string type;
        if (!slot.required) type = "object path";
        else if (slot.required->isAsset) type = slot.required->name + " asset (resources path)";
        else type = "object path (its " + slot.required->name + ")";
        row(n, type, slot.get() ? "(set)" : "null");
    }
    bool beginRecord(const char* n) override {
        // The name and row must be made before the push, while the top of the stack is still the
        // enclosing level. The new level inherits inList(), so a record inside a list item also
        // counts as being in the list.
        const std::string name = fieldName(n);
        row(n, "record", "");
        stack_.push_back({name, pointer(n), inList()});
        return true;
    }
    void endRecord() override { stack_.pop_back(); }
    std::size_t beginList(const char* n, std::size_t size) override {
        std::string def = "[]";
        if (size > 0) {
            const std::string p = pointer(n);
            json::json_pointer ptr(p);
            // Inside another list there is no matching place in the defaults, so only the count is
            // shown, such as "3 items".
            def = !inList() && defaults_.contains(ptr) ? json_file::excerpt(defaults_[ptr], 60) : std::to_string(size) + " items";
        }
        const std::string name = fieldName(n);
        row(n, "list", def);
        // The "[]" goes into the prefix, so a field x of an item in "points" is listed as
        // "points[].x". The depth limit below counts records as well as lists, and it ends the
        // walk for an item type that holds a list of its own type.
        stack_.push_back({name + "[]", "", true});
        // One item to show the fields of, unless lists nest absurdly deep.
        return stack_.size() < 8 ? 1 : 0;
    }
    void endList() override { stack_.pop_back(); }

private:
    struct Level {
        std::string prefix;   // shown name of the record or list items
        std::string pointer;  // JSON pointer into the defaults, when not inside a list
        bool inList;
    };
    bool inList() const { return !stack_.empty() && stack_.back().inList; }
    std::string fieldName(const char* n) const {
        const std::string base = stack_.empty() ? "" : stack_.back().prefix;
        // A null name stands for the list item itself, so a list of plain numbers gets a row such
        // as "points[]".
        if (!n) return base;
        return base.empty() ? n : base + "." + n;
    }
    std::string pointer(const char* n) const {
        const std::string base = stack_.empty() ? "" : stack_.back().pointer;
        return base + "/" + (n ? n : "");
    }
    void row(const char* n, std::string type, std::string value) {
        rows.push_back({fieldName(n), std::move(type), std::move(value)});
    }
    json defaults_;
    std::vector<Level> stack_;
};

// A bare bar would end the table cell, even between backticks.
std::string cell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

void table(std::string& out, const std::string& title, const std::string& kind, const std::vector<Row>& rows) {
    out += "### " + title + "\n\n" + kind + "\n\n";
    if (rows.empty()) {
        out += "No fields.\n\n";
        return;
    }
    // An empty default, as records have, gets no backticks, since an empty pair would show up as
    // text.
    out += "| field | type | default |\n| --- | --- | --- |\n";
    for (auto& r : rows)
        out += "| `" + cell(r.field) + "` | " + cell(r.type) + " | " + (r.value.empty() ? "" : "`" + cell(r.value) + "`") + " |\n";
    out += "\n";
}

std::vector<Row> rowsOf(Object& o) {
    FieldLister lister(writeFields(o));
    o.visit(lister);
    return lister.rows;
}

}  // namespace

std::string componentList() {
    std::vector<const TypeInfo*> comps, data;
    for (const TypeInfo* t : types::all()) {
        // Types that cannot be created have no defaults to show. Of the rest, those that are
        // neither components nor data assets are left out.
        if (!t->create) continue;
        if (t->isComponent) comps.push_back(t);
        else if (t->derivesFrom(ScriptableObject::staticType())) data.push_back(t);
    }
    auto byName = [](const TypeInfo* a, const TypeInfo* b) { return a->fullName < b->fullName; };
    std::sort(comps.begin(), comps.end(), byName);
    std::sort(data.begin(), data.end(), byName);
    auto baseLine = [](const TypeInfo* t, const char* what) {
        std::string s = what;
        if (t->name != t->fullName) s += "; short name `" + t->name + "`";
        if (t->base) s += "; derives from `" + t->base->fullName + "`";
        return s + ".";
    };

    std::string out = "## Components\n\n";
    // Rows of a fresh instance, walked twice: a default made anew for each instance (an id)
    // is said so instead of showing one run's value.
    auto stableRows = [](const std::function<std::vector<Row>()>& fresh) {
        // Rows come in declaration order, so the two runs can be compared by index. If their
        // counts differ, the first run is returned as it is.
        std::vector<Row> a = fresh(), b = fresh();
        if (a.size() == b.size())
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i].value != b[i].value) a[i].value = "(new for each)";
        return a;
    };
    for (const TypeInfo* t : comps) {
        bool made = true;
        auto rows = stableRows([&] {
            // Each run gets its own holder, and the rows must be read before it goes out of scope
            // with its component. The holder already has a Transform, so that one is used instead
            // of adding another.
            GameObject holder("Listed");
            Component* c = t == &Transform::staticType() ? holder.transform() : holder.addComponent(*t);
            if (!c) {
                // Empty rows alone would look like a component that declares no fields, so failure
                // is passed out through this flag.
                made = false;
                return std::vector<Row>{};
            }
            return rowsOf(*c);
        });
        if (!made) {
            out += "### " + t->fullName + "\n\nCannot be made outside a scene.\n\n";
            continue;
        }
        const bool transform = t->derivesFrom(Transform::staticType());
        table(out, t->fullName,
              baseLine(t, transform ? "Set through an object's \"transform\" or \"rect\", never as a component" : "Component"),
              rows);
    }
    out += "## Data assets\n\n";
    for (const TypeInfo* t : data) {
        table(out, t->fullName, baseLine(t, "Data asset"), stableRows([&] {
                  // Data assets need no holder object; the instance only has to live until its
                  // rows are built.
                  auto o = t->create();
                  return rowsOf(*o);
              }));
    }
    return out;
}

}  // namespace engine::content
