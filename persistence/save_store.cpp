#include "persistence/save_store.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/md5.h"
#include "engine/settings.h"

namespace persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 16;
constexpr const char* kRootName = "saves";
constexpr const char* kTempName = "temp";
constexpr const char* kTmpSuffix = ".tmp";
// Write number on the root element: old readers take no notice of attributes there, and
// it tells which of two files left by a crash is the newer.
constexpr const char* kSeqAttribute = "seq";

// A flat document's exact text (as the flat writer gives it: no padding) and where each entry's
// part after its name lies in it. A write patches the entries changed since into this text
// instead of serialising again; a load of such a text keeps it and builds no tree until an
// entry is changed.
struct Flat {
    // [at - nameLen, at) is the entry's name; [at, at + len) the rest: " />" or ">text</name>".
    struct Slot {
        std::uint32_t at = 0;
        std::uint32_t len = 0;
        std::uint32_t nameLen = 0;
    };
    std::string text;
    std::vector<Slot> slots;
    // The root's "seq" value.
    std::size_t seqAt = 0;
    std::size_t seqLen = 0;
    bool valid = false;

    std::string_view name(const Slot& e) const {
        return std::string_view(text).substr(e.at - e.nameLen, e.nameLen);
    }
    // Replaces [at, at + len) and moves the slots from `firstMoved` on with the tail.
    void replace(std::size_t at, std::size_t len, std::string_view with, std::size_t firstMoved) {
        text.replace(at, len, with);
        const std::uint32_t delta = std::uint32_t(with.size() - len);  // wraps for a shrink
        if (delta == 0) return;
        for (std::size_t k = firstMoved; k < slots.size(); ++k) slots[k].at += delta;
    }
};

struct Store {
    fs::path folder;
    pugi::xml_document doc;
    // False while `flat` alone holds the document (read, nothing changed yet): the tree is
    // built from it at the first change.
    bool domBuilt = true;
    Flat flat;
    // Entries whose text was set since `flat` was made; too many and the write serialises anew.
    std::vector<pugi::xml_node_struct*> dirty;
    bool dirtyOverflow = false;
    // While only `flat` holds the document: entries set since (slot, its new part after the
    // name), patched in at the next write or when the tree is built.
    std::vector<std::pair<std::uint32_t, std::string>> pending;
    // Lookups while only `flat` holds the document, as `index` below (names view flat.text).
    std::unordered_map<std::string_view, std::uint32_t> flatIndex;
    bool flatIndexed = false;
    int flatLookups = 0;
    // The last read of the store file failed for an I/O reason: the file is still there and
    // was never read, so writing would replace it with an empty document. Writes retry the
    // read first and refuse while it keeps failing.
    bool readBlocked = false;
    // SaveClear() ran while readBlocked: the unread file's entries are not wanted any more.
    bool clearedWhileBlocked = false;
    // Write number of the last file written or read; the next write carries one more.
    std::uint64_t seq = 0;
    // Entry name (viewing the element's own name) -> the element GetNodeWithName would find
    // below the root. Built at the second lookup after a load: one walk is cheaper for a
    // single read. Forgotten whenever elements leave the document or it is replaced.
    std::unordered_map<std::string_view, pugi::xml_node> index;
    bool indexed = false;
    int unindexedLookups = 0;
    void forgetIndex() {
        index.clear();
        indexed = false;
        unindexedLookups = 0;
        flatIndex.clear();
        flatIndexed = false;
        flatLookups = 0;
    }
    // The basis no longer matches the tree: the next write serialises in full.
    void forgetFlat() {
        flat.valid = false;
        flat.slots.clear();
        dirty.clear();
        dirtyOverflow = false;
        pending.clear();
    }
};

constexpr std::size_t kMaxDirty = 64;

struct State {
    std::recursive_mutex mutex;
    bool mainLoaded = false;
    Store main;
    std::map<std::string, std::unique_ptr<Store>> folders;
    SaveStore::Faults faults;
    bool memoryOnly = false;
    // Reused across writes: the ciphertext.
    std::vector<std::uint8_t> cipher;
};

State& state() {
    static State s;
    return s;
}

// ---------- document helpers ----------

pugi::xml_node rootOf(pugi::xml_document& doc) {
    pugi::xml_node root = doc.last_child();
    if (root.type() != pugi::node_element) root = doc.append_child(kRootName);
    return root;
}

void makeEmpty(pugi::xml_document& doc) {
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    decl.append_attribute("standalone") = "yes";
    doc.append_child(kRootName);
}

// The declaration is rewritten at every write, so a document read from elsewhere still goes
// out as UTF-8 with the attributes every reader expects.
void normaliseDeclaration(pugi::xml_document& doc) {
    pugi::xml_node decl = doc.first_child();
    if (decl.type() != pugi::node_declaration) decl = doc.prepend_child(pugi::node_declaration);
    while (decl.first_attribute()) decl.remove_attribute(decl.first_attribute());
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    decl.append_attribute("standalone") = "yes";
}

struct StringWriter : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& into) : out(into) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Bytes pugixml writes as they are in text and attribute values: no markup, no quotes and no
// control characters (which it writes as references).
bool plainValue(std::string_view v, bool inText) {
    for (unsigned char c : v) {
        if (c == '&' || c == '<' || c == '>') return false;
        if (c < 0x20 && !(inText && c == '\n')) return false;
        if (!inText && (c == '"' || c == '\'')) return false;
    }
    return true;
}

// Writes over a string from its start and cuts it to length at the end; a reused string keeps
// its capacity and length between writes, so little is cleared or grown again. A store of
// many small entries is thousands of short pieces.
class TextOut {
public:
    explicit TextOut(std::string& s) : s_(s) {}
    ~TextOut() { s_.resize(n_); }
    // Room for `k` more bytes; write through the pointer, then end() at the pointer reached.
    char* room(std::size_t k) {
        if (n_ + k > s_.size()) {
            // grown only by what is asked: a resize clears what it adds
            if (n_ + k > s_.capacity()) s_.reserve(std::max(2 * s_.capacity(), n_ + k + 4096));
            s_.resize(n_ + k);
        }
        return s_.data() + n_;
    }
    void end(char* at) { n_ = std::size_t(at - s_.data()); }
    std::size_t size() const { return n_; }
    void put(std::string_view v) {
        char* w = room(v.size());
        std::memcpy(w, v.data(), v.size());
        end(w + v.size());
    }

private:
    std::string& s_;
    std::size_t n_ = 0;
};

// Writes the attributes; `seqAt`/`seqLen`, when given, get where the "seq" value went.
void appendAttributes(pugi::xml_node n, TextOut& out, std::size_t* seqAt = nullptr, std::size_t* seqLen = nullptr) {
    for (pugi::xml_attribute a : n.attributes()) {
        out.put(" ");
        out.put(a.name());
        out.put("=\"");
        const std::string_view value = a.value();
        if (seqAt && std::strcmp(a.name(), kSeqAttribute) == 0 && *seqLen == 0) {
            *seqAt = out.size();
            *seqLen = value.size();
        }
        out.put(value);
        out.put("\"");
    }
}

bool plainAttributes(pugi::xml_node n) {
    for (pugi::xml_attribute a : n.attributes())
        if (!plainValue(a.value(), false)) return false;
    return true;
}

// Bytes of entry text that need more than copying: the three escaped ones, the end, and the
// control characters pugixml writes as references (here: give up and let it).
constexpr std::array<bool, 256> kTextStops = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = c != '\n';
    t['<'] = t['>'] = t['&'] = true;
    return t;
}();

// Writes the part of an element after its name as pugixml does (" />" or ">text</name>"),
// given room for 2 * name + 5 * text + 8 bytes. Null when the text holds a control character
// pugixml would write as a reference.
char* writeEntryRest(std::string_view name, const char* run, char* w) {
    if (!run) {
        std::memcpy(w, " />", 3);
        return w + 3;
    }
    *w++ = '>';
    for (const char* p = run;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!kTextStops[c]) continue;
        std::memcpy(w, run, std::size_t(p - run));
        w += p - run;
        if (c == 0) break;
        if (c < 0x20) return nullptr;
        if (c == '&') {
            std::memcpy(w, "&amp;", 5);
            w += 5;
        } else {
            std::memcpy(w, c == '<' ? "&lt;" : "&gt;", 4);
            w += 4;
        }
        run = p + 1;
    }
    *w++ = '<';
    *w++ = '/';
    std::memcpy(w, name.data(), name.size());
    w += name.size();
    *w++ = '>';
    return w;
}

// The text of an entry element of the flat form, or null when it is not one: no attributes,
// and empty or a single run of text.
bool flatEntry(pugi::xml_node e, const char*& text) {
    if (e.type() != pugi::node_element || e.first_attribute()) return false;
    pugi::xml_node t = e.first_child();
    if (!t) {
        text = nullptr;
        return true;
    }
    if (t.type() != pugi::node_pcdata || t.next_sibling()) return false;
    text = t.value();
    return true;
}

// The text pugixml's save (two-space indent, default format, UTF-8) gives for the usual
// store: the declaration, then the root holding entries that are empty or one run of text
// without control characters but line feeds. Anything else (comments, nesting, attributes on
// entries, other control characters) returns false and goes through pugixml. A store write
// is mostly this walk and the cipher. With `layout`, where each entry lies is recorded in it
// (its text becomes `into`'s).
bool serialiseFlat(pugi::xml_document& doc, std::string& into, Flat* layout) {
    pugi::xml_node decl = doc.first_child();
    pugi::xml_node root = decl.next_sibling();
    if (decl.type() != pugi::node_declaration || root.type() != pugi::node_element || root.next_sibling() ||
        !plainAttributes(decl) || !plainAttributes(root))
        return false;
    std::size_t seqAt = 0, seqLen = 0;
    if (layout) layout->slots.clear();
    TextOut out(into);
    out.put("<?");
    out.put(decl.name());
    appendAttributes(decl, out);
    out.put("?>\n<");
    out.put(root.name());
    appendAttributes(root, out, &seqAt, &seqLen);
    if (layout) {
        layout->seqAt = seqAt;
        layout->seqLen = seqLen;
    }
    if (!root.first_child()) {
        out.put(" />\n");
        return true;
    }
    out.put(">");
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
        const char* run = nullptr;
        if (!flatEntry(e, run)) return false;
        const std::string_view name = e.name();
        const std::size_t length = run ? std::strlen(run) : 0;
        // every byte escaped at most to five ("&amp;"), the name twice and eight of markup
        char* w = out.room(2 * name.size() + 5 * length + 8);
        std::memcpy(w, "\n  <", 4);
        std::memcpy(w + 4, name.data(), name.size());
        w += 4 + name.size();
        const std::size_t at = out.size() + 4 + name.size();
        w = writeEntryRest(name, run, w);
        if (!w) return false;
        out.end(w);
        if (layout)
            layout->slots.push_back(
                {std::uint32_t(at), std::uint32_t(out.size() - at), std::uint32_t(name.size())});
    }
    out.put("\n</");
    out.put(root.name());
    out.put(">\n");
    return true;
}

// Replaces `out` with the document's text, keeping out's capacity.
void serialiseInto(pugi::xml_document& doc, std::string& out) {
    normaliseDeclaration(doc);
    if (serialiseFlat(doc, out, nullptr)) return;
    out.clear();
    StringWriter w(out);
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
}

std::string serialise(pugi::xml_document& doc) {
    std::string out;
    serialiseInto(doc, out);
    return out;
}

// Serialises the store's tree into its flat text, recording the layout when the flat writer
// could do it (and the text has fitting offsets and a "seq" to patch).
void serialiseStore(Store& s) {
    s.forgetFlat();
    normaliseDeclaration(s.doc);
    if (serialiseFlat(s.doc, s.flat.text, &s.flat)) {
        s.flat.valid = s.flat.seqLen != 0 && s.flat.text.size() < std::numeric_limits<std::uint32_t>::max();
    } else {
        s.flat.text.clear();
        StringWriter w(s.flat.text);
        s.doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    }
    if (!s.flat.valid) s.flat.slots.clear();
}

// Patches the entries set while only the flat text held the document into it.
void applyPending(Store& s) {
    if (s.pending.empty()) return;
    Flat& f = s.flat;
    std::sort(s.pending.begin(), s.pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [k, rest] : s.pending) {
        f.replace(f.slots[k].at, f.slots[k].len, rest, k + 1);
        f.slots[k].len = std::uint32_t(rest.size());
    }
    s.pending.clear();
    s.flatIndex.clear();
    s.flatIndexed = false;
    s.flatLookups = 0;
}

// The tree, built from the flat text the store was read as if not yet.
pugi::xml_document& dom(Store& s) {
    if (s.domBuilt) return s.doc;
    applyPending(s);
    s.domBuilt = true;
    s.forgetIndex();
    s.dirty.clear();
    pugi::xml_parse_result r = s.doc.load_buffer(s.flat.text.data(), s.flat.text.size(),
                                                 pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!r || s.doc.last_child().type() != pugi::node_element) {
        // the reader let through a text the XML library refuses: a fault of ours, said loudly
        engine::log::error(std::string("Save document could not be rebuilt (") + r.description() + ")");
        s.forgetFlat();
    }
    return s.doc;
}

// Brings the flat text up to date by patching in the seq and the entries set since it was
// made. False (the text then unusable) when that cannot be done: a full serialisation follows.
bool patchFlat(Store& s) {
    Flat& f = s.flat;
    if (!f.valid || s.dirtyOverflow) return false;
    if (!s.domBuilt) applyPending(s);
    s.flatIndex.clear();
    s.flatIndexed = false;
    s.flatLookups = 0;
    if (!s.dirty.empty()) {
        if (!s.domBuilt) return false;
        std::sort(s.dirty.begin(), s.dirty.end());
        s.dirty.erase(std::unique(s.dirty.begin(), s.dirty.end()), s.dirty.end());
        std::size_t found = 0, i = 0;
        std::string rest;
        for (pugi::xml_node e = rootOf(s.doc).first_child(); e; e = e.next_sibling(), ++i) {
            if (i >= f.slots.size()) return false;
            if (!std::binary_search(s.dirty.begin(), s.dirty.end(), e.internal_object())) continue;
            const char* run = nullptr;
            if (!flatEntry(e, run)) return false;
            const std::string_view name = e.name();
            if (name != f.name(f.slots[i])) return false;
            rest.resize(2 * name.size() + 5 * (run ? std::strlen(run) : 0) + 8);
            char* w = writeEntryRest(name, run, rest.data());
            if (!w) return false;
            rest.resize(std::size_t(w - rest.data()));
            f.replace(f.slots[i].at, f.slots[i].len, rest, i + 1);
            f.slots[i].len = std::uint32_t(rest.size());
            ++found;
        }
        if (i != f.slots.size() || found != s.dirty.size()) return false;
        s.dirty.clear();
    }
    const std::string seq = std::to_string(s.seq);
    f.replace(f.seqAt, f.seqLen, seq, 0);
    f.seqLen = seq.size();
    return f.text.size() < std::numeric_limits<std::uint32_t>::max();
}

void clearEntries(Store& s) {
    pugi::xml_node root = rootOf(dom(s));
    while (root.first_child()) root.remove_child(root.first_child());
    s.forgetIndex();
    s.forgetFlat();
}

// Visits the elements below `root` depth first in document order (the order GetNodeWithName
// searches) until `visit` returns false. Iterative: a foreign file may nest deeply.
template <typename Visit>
void walkElements(pugi::xml_node root, Visit&& visit) {
    pugi::xml_node n = root.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            if (!visit(n)) return;
            if (pugi::xml_node c = n.first_child()) {
                n = c;
                continue;
            }
        }
        while (n && !n.next_sibling() && n != root) n = n.parent();
        if (!n || n == root) return;
        n = n.next_sibling();
    }
}

pugi::xml_node findEntry(Store& s, const std::string& name) {
    if (!s.indexed && s.unindexedLookups++ == 0) {
        pugi::xml_node found;
        walkElements(rootOf(s.doc), [&](pugi::xml_node e) {
            if (name == e.name()) found = e;
            return !found;
        });
        return found;
    }
    if (!s.indexed) {
        s.index.clear();
        walkElements(rootOf(s.doc), [&](pugi::xml_node e) {
            s.index.try_emplace(std::string_view(e.name()), e);
            return true;
        });
        s.indexed = true;
    }
    auto it = s.index.find(name);
    return it == s.index.end() ? pugi::xml_node() : it->second;
}

// The first entry named `name` while only the flat text holds the document, as findEntry.
const Flat::Slot* findFlatEntry(Store& s, std::string_view name) {
    const Flat& f = s.flat;
    if (!s.flatIndexed && s.flatLookups++ == 0) {
        for (const Flat::Slot& e : f.slots)
            if (f.name(e) == name) return &e;
        return nullptr;
    }
    if (!s.flatIndexed) {
        s.flatIndex.clear();
        s.flatIndex.reserve(f.slots.size());
        for (std::uint32_t k = 0; k < f.slots.size(); ++k) s.flatIndex.try_emplace(f.name(f.slots[k]), k);
        s.flatIndexed = true;
    }
    auto it = s.flatIndex.find(name);
    return it == s.flatIndex.end() ? nullptr : &f.slots[it->second];
}

// The text of a flat entry (set since, or as read), unescaped: what the tree would hold.
std::string flatEntryText(const Store& s, const Flat::Slot& e) {
    const Flat& f = s.flat;
    std::string_view rest = std::string_view(f.text).substr(e.at, e.len);
    const auto k = std::uint32_t(&e - f.slots.data());
    for (const auto& [slot, set] : s.pending)
        if (slot == k) rest = set;
    std::string out;
    if (rest.size() <= 3) return out;  // " />"
    std::string_view v = rest.substr(1, rest.size() - 1 - (e.nameLen + 3));
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        // the reader let only these three through
        if (v.compare(i, 4, "&lt;") == 0) out += '<', i += 3;
        else if (v.compare(i, 4, "&gt;") == 0) out += '>', i += 3;
        else out += '&', i += 4;
    }
    return out;
}

// SetFrom through the index.
void setEntryText(Store& s, const std::string& name, const std::string& text) {
    // A store only read so far takes a few changes of existing entries without its tree.
    if (!s.domBuilt && s.flat.valid && s.pending.size() < kMaxDirty) {
        if (const Flat::Slot* e = findFlatEntry(s, name)) {
            std::string rest(2 * name.size() + 5 * text.size() + 8, '\0');
            if (char* w = writeEntryRest(name, text.c_str(), rest.data())) {
                rest.resize(std::size_t(w - rest.data()));
                const auto k = std::uint32_t(e - s.flat.slots.data());
                for (auto& [slot, set] : s.pending)
                    if (slot == k) {
                        set = std::move(rest);
                        return;
                    }
                s.pending.emplace_back(k, std::move(rest));
                return;
            }
        }
    }
    dom(s);
    pugi::xml_node node = findEntry(s, name);
    if (!node) {
        node = rootOf(s.doc).append_child(name.c_str());
        // the new last element of the document: nothing after it to be found first
        if (s.indexed) s.index.emplace(std::string_view(node.name()), node);
        s.forgetFlat();
    } else if (pugi::xml_node only = node.first_child();
               only && only.type() == pugi::node_pcdata && !only.next_sibling()) {
        only.set_value(text.c_str());
        if (s.flat.valid && !s.dirtyOverflow) {
            if (s.dirty.size() < kMaxDirty) s.dirty.push_back(node.internal_object());
            else s.dirtyOverflow = true;
        }
        return;
    } else {
        s.forgetFlat();
        bool elementsGone = false;
        while (pugi::xml_node c = node.first_child()) {
            elementsGone = elementsGone || c.type() == pugi::node_element;
            node.remove_child(c);
        }
        if (elementsGone) s.forgetIndex();
    }
    node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// AES-128-CBC without padding of `size` bytes (whole blocks) from `in` to `out` (which may be
// `in`): with padding off exactly `size` bytes come out. The bytes written, or nullopt (logged).
// The cipher is looked up once and the context kept per thread: both cost as much as a few
// kilobytes of ciphering.
std::optional<std::size_t> cipherInto(const std::uint8_t* in, std::size_t size, const std::uint8_t* key,
                                      bool encrypt, std::uint8_t* out) {
    static EVP_CIPHER* const aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    struct Context {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        ~Context() { EVP_CIPHER_CTX_free(ctx); }
    };
    thread_local Context kept;
    EVP_CIPHER_CTX* ctx = kept.ctx;
    int n1 = 0, n2 = 0;
    bool ok = ctx && aes && size <= std::size_t(std::numeric_limits<int>::max()) &&
              EVP_CipherInit_ex(ctx, aes, nullptr, key, key, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_CipherUpdate(ctx, out, &n1, in, int(size)) == 1 &&
              EVP_CipherFinal_ex(ctx, out + n1, &n2) == 1;
    if (ctx) EVP_CIPHER_CTX_reset(ctx);
    if (!ok) {
        engine::log::error(encrypt ? "Save encryption failed" : "Save decryption failed");
        return std::nullopt;
    }
    return std::size_t(n1 + n2);
}

// ---------- the flat reader ----------

// Name bytes the flat reader takes: ASCII letters, digits, '_', '-', '.', and every byte of a
// UTF-8 sequence (which the XML library takes as name bytes too, unchecked). No ':'.
constexpr std::array<std::uint8_t, 256> kNameBytes = [] {
    std::array<std::uint8_t, 256> t{};  // 1: may start a name, 2: may continue one
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        const bool more = (c >= '0' && c <= '9') || c == '-' || c == '.';
        t[std::size_t(c)] = letter ? 3 : more ? 2 : 0;
    }
    return t;
}();

constexpr std::size_t kNoEnd = std::size_t(-1);

// Where the '<' ending an entry's text from `i` is, or kNoEnd when the text holds what the
// flat writer never writes: a raw '>', a control character but the line feed, or an '&' that
// does not start "&lt;", "&gt;" or "&amp;". `b[size]` must be a NUL. Sixteen bytes at a time
// where the machine has it, with no branch per reference: the texts are full of them.
inline std::size_t endOfText(const unsigned char* b, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
    auto load = [b](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)); };
    auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    const __m128i control = _mm_set1_epi8(0x1F);
    // the references read up to four bytes past the sixteen
    while (i + 20 <= size) {
        const __m128i x = load(i);
        const int ends = _mm_movemask_epi8(is(x, '<'));
        __m128i bad = _mm_or_si128(is(x, '>'), _mm_andnot_si128(is(x, '\n'), _mm_cmpeq_epi8(_mm_min_epu8(x, control), x)));
        const __m128i amp = is(x, '&');
        if (_mm_movemask_epi8(amp)) {
            const __m128i x1 = load(i + 1), x2 = load(i + 2), x3 = load(i + 3), x4 = load(i + 4);
            const __m128i ltgt = _mm_and_si128(_mm_or_si128(is(x1, 'l'), is(x1, 'g')),
                                               _mm_and_si128(is(x2, 't'), is(x3, ';')));
            const __m128i ampRef =
                _mm_and_si128(_mm_and_si128(is(x1, 'a'), is(x2, 'm')), _mm_and_si128(is(x3, 'p'), is(x4, ';')));
            bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(ltgt, ampRef), amp));
        }
        const int bads = _mm_movemask_epi8(bad);
        if (ends | bads) {
            const unsigned before = ends ? (1u << __builtin_ctz(unsigned(ends))) - 1 : 0xFFFFu;
            if (unsigned(bads) & before) return kNoEnd;
            return i + std::size_t(__builtin_ctz(unsigned(ends)));
        }
        i += 16;
    }
#endif
    for (;;) {
        while (!kTextStops[b[i]]) ++i;
        if (b[i] == '<') return i;
        if (b[i] != '&' || size - i < 5) return kNoEnd;
        if ((b[i + 1] == 'l' || b[i + 1] == 'g') && b[i + 2] == 't' && b[i + 3] == ';') i += 4;
        else if (b[i + 1] == 'a' && b[i + 2] == 'm' && b[i + 3] == 'p' && b[i + 4] == ';') i += 5;
        else return kNoEnd;
    }
}

// Reads `t` when it is exactly what the flat writer gives for some tree, recording the layout
// (the seq in `seq`); false for anything else, which then goes through the XML library. That
// makes the flat text a valid basis for later writes as it stands. `t` is a std::string for
// its terminating NUL, which ends every scan of a run of text.
bool readFlat(const std::string& t, Flat& f, std::uint64_t& seq) {
    static constexpr std::string_view kHead =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<saves seq=\"";
    static constexpr std::string_view kEmptyEnd = "\" />\n";
    static constexpr std::string_view kEnd = "\n</saves>\n";
    // what ValueText's declaration and the start of its element look like in an entry's text
    static constexpr std::string_view kValueStart = "&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;\n&lt;";
    const std::string_view v(t);
    if (v.size() >= std::numeric_limits<std::uint32_t>::max() || v.substr(0, kHead.size()) != kHead) return false;
    std::size_t p = kHead.size();
    std::size_t q = p;
    while (q < v.size() && v[q] >= '0' && v[q] <= '9') ++q;
    auto [end, ec] = std::from_chars(v.data() + p, v.data() + q, seq);
    if (q == p || ec != std::errc() || end != v.data() + q) return false;
    f.seqAt = p;
    f.seqLen = q - p;
    f.slots.clear();
    if (v.substr(q) == kEmptyEnd) return true;
    f.slots.reserve(v.size() / 64);
    if (v.substr(q, 2) != "\">") return false;
    p = q + 2;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(t.data());
    // four bytes at once; the terminating NUL stops every run before the end is passed
    auto four = [b](std::size_t at) {
        std::uint32_t w;
        std::memcpy(&w, b + at, 4);
        return w;
    };
    auto word = [](const char (&s)[5]) {
        std::uint32_t w;
        std::memcpy(&w, s, 4);
        return w;
    };
    const std::uint32_t kOpen = word("\n  <");
    for (;;) {
        if (v.size() - p == kEnd.size() && v.substr(p) == kEnd) return true;
        if (v.size() - p < 4 || four(p) != kOpen) return false;
        p += 4;
        q = p;
        if (!(kNameBytes[b[q]] & 1)) return false;
        while (kNameBytes[b[q]] & 2) ++q;
        const std::size_t nameLen = q - p;
        Flat::Slot e{std::uint32_t(q), 0, std::uint32_t(nameLen)};
        if (b[q] == '>') {
            const std::size_t from = q + 1;
            // Most texts are value texts, which all start alike: one comparison for that part.
            std::size_t scanFrom = from;
            if (v.size() - from > kValueStart.size() &&
                std::memcmp(b + from, kValueStart.data(), kValueStart.size()) == 0)
                scanFrom += kValueStart.size();
            const std::size_t i = endOfText(b, scanFrom, v.size());
            if (i == kNoEnd) return false;
            if (b[i] != '<' || i == from || v.size() - i < nameLen + 3 || b[i + 1] != '/' ||
                b[i + 2 + nameLen] != '>')
                return false;
            for (std::size_t k = 0; k < nameLen; ++k)
                if (b[i + 2 + k] != b[p + k]) return false;
            // text the XML library drops (spaces and line feeds only) is not flat
            if (b[from] == ' ' || b[from] == '\n') {
                std::size_t k = from;
                while (k < i && (b[k] == ' ' || b[k] == '\n')) ++k;
                if (k == i) return false;
            }
            e.len = std::uint32_t(i + 3 + nameLen - q);
        } else if (v.size() - q >= 3 && b[q] == ' ' && b[q + 1] == '/' && b[q + 2] == '>') {
            e.len = 3;
        } else {
            return false;
        }
        p = q + e.len;
        f.slots.push_back(e);
    }
}

// A store file read: the flat text and its layout, or the XML library's tree.
struct Loaded {
    pugi::xml_document doc;
    Flat flat;
    bool isFlat = false;
    std::uint64_t seq = 0;
    pugi::xml_document& tree() {
        if (isFlat) {
            isFlat = false;
            doc.load_buffer(flat.text.data(), flat.text.size(), pugi::parse_default | pugi::parse_declaration,
                            pugi::encoding_utf8);
        }
        return doc;
    }
};

std::uint64_t sequenceOf(pugi::xml_document& doc);

// Decrypts (in place) and reads a store file's bytes; on failure `reason` says why (never
// the key).
bool decode(std::string& bytes, const std::string& fileName, Loaded& out, std::string& reason) {
    if (bytes.size() == 0 || bytes.size() % kBlock != 0) {
        reason = "its length (" + std::to_string(bytes.size()) + " bytes) is not a whole number of blocks";
        return false;
    }
    std::vector<std::uint8_t> key = SaveStore::KeyFor(fileName);
    if (key.size() != kBlock) {
        engine::log::error("Save key must be 16 bytes");
        reason = "it could not be decrypted";
        return false;
    }
    // Whole blocks without padding: CBC may run in place.
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    std::optional<std::size_t> size = cipherInto(data, bytes.size(), key.data(), false, data);
    if (!size || *size == 0) {
        reason = "it could not be decrypted";
        return false;
    }
    std::size_t n = *size;
    while (n > 0 && data[n - 1] == 0) --n;
    bytes.resize(n);
    if (readFlat(bytes, out.flat, out.seq)) {
        out.flat.text = std::move(bytes);
        out.flat.valid = true;
        out.isFlat = true;
        return true;
    }
    pugi::xml_parse_result r = out.doc.load_buffer(bytes.data(), bytes.size(),
                                                   pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!r) {
        reason = std::string("its content is not a save document (") + r.description() + ")";
        return false;
    }
    if (out.doc.last_child().type() != pugi::node_element) {
        reason = "its content has no root element";
        return false;
    }
    out.seq = sequenceOf(out.doc);
    return true;
}

// Takes a read file as the store's document.
void adopt(Store& s, Loaded& l) {
    s.forgetIndex();
    s.forgetFlat();
    s.seq = l.seq;
    if (l.isFlat) {
        s.doc.reset();
        s.flat = std::move(l.flat);
        s.domBuilt = false;
    } else {
        s.doc = std::move(l.doc);
        s.domBuilt = true;
    }
}

// A new empty tree as the store's document.
void adoptEmpty(Store& s) {
    s.forgetIndex();
    s.forgetFlat();
    makeEmpty(s.doc);
    s.domBuilt = true;
}

// ---------- folders and names ----------

std::string domainText() { return engine::settings::getString("saveDomainText", std::string(kDefaultDomainText)); }

std::optional<std::string> drawStoreName(const fs::path& folder) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        unsigned char fresh[16];
        if (RAND_bytes(fresh, sizeof fresh) != 1) return std::nullopt;
        std::uint32_t u = std::uint32_t(fresh[0]) | std::uint32_t(fresh[1]) << 8 | std::uint32_t(fresh[2]) << 16 |
                          std::uint32_t(fresh[3]) << 24;
        std::string name = std::to_string(static_cast<std::int32_t>(u));
        std::error_code ec;
        // symlink_status: a dangling link is a taken name too
        if (!fs::exists(fs::symlink_status(folder / name, ec))) return name;
    }
    return std::nullopt;
}

std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", buf, int(ms));
    return out;
}

// Unreadable files go to a sibling of the store folder ("<data>/save-unreadable/"), out of the
// loader's sight but kept, so a save broken by a bug or a changed domain text can be recovered.
std::optional<fs::path> moveAside(const fs::path& folder, const std::string& fileName) {
    fs::path plain = folder.lexically_normal();
    if (plain.filename().empty()) plain = plain.parent_path();
    fs::path aside = plain.parent_path() / (plain.filename().string() + "-unreadable");
    std::error_code ec;
    fs::create_directories(aside, ec);
    if (ec) return std::nullopt;
    std::string base = fileName + "-" + timestamp();
    fs::path target = aside / base;
    for (int n = 1; fs::exists(target, ec); ++n) target = aside / (base + "-" + std::to_string(n));
    fs::rename(folder / fileName, target, ec);
    if (ec) return std::nullopt;
    return target;
}

// ---------- writing ----------

bool writeFailed(const std::string& message) {
    engine::log::error(message);
    engine::log::info("Save might be corrupted");
    return false;
}

void step(std::string_view what, const fs::path& where) {
    if (state().faults.onStep) state().faults.onStep(what, where);
}

std::string errnoText(const char* what, const fs::path& where) {
    return std::string(what) + " " + where.string() + ": " + std::strerror(errno);
}

// A rename or a removal is only durable once the folder itself is flushed; without this a
// power loss can bring back the old file, or neither.
bool syncFolder(const fs::path& folder, std::string& error) {
    step("sync", folder);
    if (state().faults.failFolderSync) {
        error = "cannot sync folder " + folder.string() + ": simulated failure";
        return false;
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("cannot open folder", folder);
        return false;
    }
    int rc = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    // EINVAL: a file system that cannot sync folders; there is nothing more to do there.
    if (rc != 0 && saved != EINVAL) {
        errno = saved;
        error = errnoText("cannot sync folder", folder);
        return false;
    }
    return true;
}

// Writes `bytes` as `<folder>/<name>`: in full to "<name>.tmp", flushed, renamed, then the
// folder flushed. A crash leaves at most the tmp file, which the next load removes.
bool writeStoreFile(const fs::path& folder, const std::string& name, const std::uint8_t* bytes, std::size_t size,
                    std::string& error) {
    const SaveStore::Faults& faults = state().faults;
    const fs::path file = folder / name;
    const fs::path tmp = folder / (name + kTmpSuffix);
    if (faults.failWrite) {
        error = "cannot write " + file.string() + ": simulated write failure";
        return false;
    }
    step("write", tmp);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errnoText("cannot create", tmp);
        return false;
    }
    const std::uint8_t* p = bytes;
    std::size_t left = faults.stopMidWrite ? size / 2 : size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errnoText("cannot write", tmp);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    if (faults.stopMidWrite) {
        ::close(fd);
        error = "save stopped half way through writing " + tmp.string() + " (simulated)";
        return false;
    }
    if (::fsync(fd) != 0) {
        error = errnoText("cannot flush", tmp);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        error = errnoText("cannot close", tmp);
        ::unlink(tmp.c_str());
        return false;
    }
    if (faults.stopBeforeRename) {
        error = "save stopped before renaming " + tmp.string() + " (simulated)";
        return false;
    }
    step("rename", file);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        error = errnoText("cannot rename into", file);
        ::unlink(tmp.c_str());
        return false;
    }
    return syncFolder(folder, error);
}

std::uint64_t sequenceOf(pugi::xml_document& doc) {
    const char* text = rootOf(doc).attribute(kSeqAttribute).value();
    std::uint64_t v = 0;
    std::size_t len = std::strlen(text);
    auto [end, ec] = std::from_chars(text, text + len, v);
    return ec == std::errc() && end == text + len ? v : 0;
}

// Writes the store's document to a freshly named file of its folder, then removes the
// folder's other store files. The new file carries the next write number and is complete and
// flushed before anything old goes, so a crash in between leaves two readable stores of which
// the loader takes the newer.
bool writeDocument(Store& s) {
    const SaveStore::Faults& faults = state().faults;
    const fs::path& folder = s.folder;
    // Numbered even when the write fails: a half-done write may still have left its file.
    if (s.seq < std::numeric_limits<std::uint64_t>::max()) ++s.seq;
    auto numberTree = [&s] {
        pugi::xml_node root = rootOf(s.doc);
        pugi::xml_attribute seq = root.attribute(kSeqAttribute);
        if (!seq) seq = root.append_attribute(kSeqAttribute);
        seq.set_value(std::to_string(s.seq).c_str());
    };
    // Usually only the seq and a few entries changed: patched into the last text.
    if (patchFlat(s)) {
        if (s.domBuilt) numberTree();
    } else {
        dom(s);
        numberTree();
        serialiseStore(s);
    }
    State& st = state();
    std::string& text = s.flat.text;
    const std::size_t textSize = text.size();
    std::vector<std::string> old = SaveStore::StoreFiles(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return writeFailed("Cannot create save folder " + folder.string() + ": " + ec.message());
    std::optional<std::string> name = drawStoreName(folder);
    if (!name) return writeFailed("Cannot draw a name for a new save file in " + folder.string());
    // Zero padding to whole blocks, added in place for the cipher and taken off again after.
    text.resize((textSize + kBlock - 1) / kBlock * kBlock, '\0');
    std::vector<std::uint8_t> key = SaveStore::KeyFor(*name);
    std::optional<std::size_t> size;
    if (key.size() != kBlock) {
        engine::log::error("Save key must be 16 bytes");
    } else {
        st.cipher.resize(text.size() + kBlock);
        size = cipherInto(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), key.data(), true,
                          st.cipher.data());
    }
    text.resize(textSize);
    if ((!size || *size == 0) && textSize != 0)
        return writeFailed("Cannot encrypt save file " + (folder / *name).string());
    std::string error;
    // Until the new name is durable the old files stay: they are the only save that is.
    if (!writeStoreFile(folder, *name, st.cipher.data(), size.value_or(0), error))
        return writeFailed("Save failed: " + error);
    if (faults.stopBeforeRemovingOld)
        return writeFailed("Save stopped before removing the old save file (simulated)");
    bool removedAll = true;
    bool removedAny = false;
    for (const std::string& o : old) {
        if (o == *name) continue;
        step("remove", folder / o);
        fs::remove(folder / o, ec);
        if (ec) {
            engine::log::error("Cannot remove old save file " + (folder / o).string() + ": " + ec.message());
            removedAll = false;
        } else {
            removedAny = true;
        }
    }
    // An old file back after a power loss would be read as the older save; harmless, but logged.
    if (removedAny && !syncFolder(folder, error)) engine::log::warning("Save folder not flushed: " + error);
    // A leftover old file is older than the new one and loses to it at the next load.
    if (!removedAll) engine::log::info("Save might be corrupted");
    return removedAll;
}

// ---------- reading ----------

enum class ReadResult { Ok, IoError, Unreadable };

// A regular file's bytes (through links) into `out`; false when it is missing, not a regular
// file or cannot be read. O_NONBLOCK: a fifo put there must not hang the load.
bool readWhole(const fs::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const std::size_t want = std::size_t(st.st_size);
    try {
        out.resize(want);
    } catch (const std::exception&) {  // a file too large to hold is one that cannot be read
        ::close(fd);
        return false;
    }
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, out.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;  // shrunk since the fstat
        got += std::size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return true;
}

ReadResult readFile(const fs::path& folder, const std::string& fileName, Loaded& out, std::string& reason) {
    std::string bytes;
    if (!readWhole(folder / fileName, bytes)) {
        reason = "it cannot be read";
        return ReadResult::IoError;
    }
    return decode(bytes, fileName, out, reason) ? ReadResult::Ok : ReadResult::Unreadable;
}

// Every store file of a folder, read. Complete ones come newest first: by the write number
// they carry, then (for files from before numbering) by modification time, then by name.
struct Scan {
    struct Complete {
        std::string name;
        std::uint64_t seq = 0;
        fs::file_time_type mtime;
        Loaded file;
    };
    std::vector<std::unique_ptr<Complete>> complete;
    std::vector<std::pair<std::string, std::string>> unreadable;  // name, reason
    std::vector<std::string> cannotRead;
};

// `names`: the folder's store files, sorted, as StoreFiles gives them.
Scan scanFolder(const fs::path& folder, const std::vector<std::string>& names) {
    Scan out;
    for (const std::string& name : names) {
        auto c = std::make_unique<Scan::Complete>();
        std::string reason;
        switch (readFile(folder, name, c->file, reason)) {
            case ReadResult::Ok: {
                c->name = name;
                c->seq = c->file.seq;
                out.complete.push_back(std::move(c));
                break;
            }
            case ReadResult::IoError: out.cannotRead.push_back(name); break;
            case ReadResult::Unreadable: out.unreadable.emplace_back(name, reason); break;
        }
    }
    // the times only tell apart files of one seq: not looked up for a folder of one file
    if (out.complete.size() > 1) {
        for (auto& c : out.complete) {
            std::error_code ec;
            c->mtime = fs::last_write_time(folder / c->name, ec);
        }
    }
    std::sort(out.complete.begin(), out.complete.end(), [](const auto& a, const auto& b) {
        if (a->seq != b->seq) return a->seq > b->seq;
        if (a->mtime != b->mtime) return a->mtime > b->mtime;
        return a->name > b->name;
    });
    return out;
}

Scan scanFolder(const fs::path& folder) { return scanFolder(folder, SaveStore::StoreFiles(folder)); }

// Temporary files of writes that never finished ("<name>.tmp", and the scratch store of a
// new save) are of no use to anyone: the write they belong to did not happen.
bool isLeftover(const std::string& name) {
    if (name == kTempName || name == std::string(kTempName) + kTmpSuffix) return true;
    const std::size_t n = std::strlen(kTmpSuffix);
    return name.size() > n && name.compare(name.size() - n, n, kTmpSuffix) == 0 &&
           SaveStore::IsStoreName(std::string_view(name).substr(0, name.size() - n));
}

// Removes `names` from the folder and flushes it; true when something went.
bool removeFiles(const fs::path& folder, const std::vector<std::string>& names, const char* what) {
    bool removed = false;
    for (const std::string& n : names) {
        std::error_code ec;
        step("remove", folder / n);
        if (fs::remove(folder / n, ec)) {
            engine::log::info(std::string("Removed ") + what + " " + (folder / n).string());
            removed = true;
        } else if (ec) {
            engine::log::error(std::string("Cannot remove ") + what + " " + (folder / n).string() + ": " + ec.message());
        }
    }
    std::string error;
    if (removed && !syncFolder(folder, error)) engine::log::warning("Save folder not flushed: " + error);
    return removed;
}

// Removes the leftovers and gives the store files (as StoreFiles), from one listing: the two
// kinds of names never meet.
std::vector<std::string> removeLeftovers(const fs::path& folder) {
    std::vector<std::string> leftovers, stores;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeEc;
        if (isLeftover(name)) {
            fs::file_type type = it->symlink_status(typeEc).type();
            if (type == fs::file_type::regular || type == fs::file_type::symlink) leftovers.push_back(std::move(name));
        } else if (SaveStore::IsStoreName(name) && !it->is_directory(typeEc)) {
            stores.push_back(std::move(name));
        }
    }
    removeFiles(folder, leftovers, "unfinished save file");
    std::sort(stores.begin(), stores.end());
    return stores;
}

// A new empty store. The empty document is written plain as "temp" and read back, so a
// folder that cannot take files shows up here already; then it is written encrypted under a
// fresh name and the temp file removed.
void createNew(Store& s) {
    s.forgetIndex();
    s.forgetFlat();
    s.domBuilt = true;
    pugi::xml_document empty;
    makeEmpty(empty);
    fs::path temp = s.folder / kTempName;
    std::string error;
    bool readBack = engine::files::writeAtomic(temp, serialise(empty), &error) &&
                    s.doc.load_file(temp.c_str(), pugi::parse_default | pugi::parse_declaration,
                                    pugi::encoding_utf8) &&
                    s.doc.last_child().type() == pugi::node_element;
    if (!readBack) {
        if (!error.empty()) engine::log::warning("Cannot write " + temp.string() + ": " + error);
        adoptEmpty(s);
    }
    s.readBlocked = false;
    s.clearedWhileBlocked = false;
    if (writeDocument(s)) engine::log::info("Started a new save in " + s.folder.string());
    std::error_code ec;
    fs::remove(temp, ec);
}

// Handles a store file that was read but is not a save of ours. False when it could not be
// moved aside: then nothing may replace it.
bool setAsideUnreadable(Store& s, const std::string& fileName, const std::string& reason) {
    std::optional<fs::path> aside = moveAside(s.folder, fileName);
    if (!aside) {
        engine::log::error("Save file " + (s.folder / fileName).string() + " is unreadable (" + reason +
                           ") and cannot be moved aside; it is kept and not written over");
        s.readBlocked = true;
        return false;
    }
    engine::log::warning("Save file " + (s.folder / fileName).string() + " is unreadable (" + reason +
                         "); moved to " + aside->string() + " and starting an empty save");
    return true;
}

// Files that were not read or not moved aside keep the store from writing (a write would
// remove them); the newest complete file, if any, is still what the store reads.
void loadStore(Store& s) {
    s.forgetIndex();
    if (state().memoryOnly) {
        Scan scan = scanFolder(s.folder);
        if (scan.complete.empty()) adoptEmpty(s);
        else adopt(s, scan.complete.front()->file);
        return;
    }
    std::error_code ec;
    fs::create_directories(s.folder, ec);
    if (ec) engine::log::error("Cannot create save folder " + s.folder.string() + ": " + ec.message());
    Scan scan = scanFolder(s.folder, removeLeftovers(s.folder));
    bool blocked = false;
    for (const std::string& name : scan.cannotRead) {
        engine::log::error("Cannot read save file " + (s.folder / name).string() +
                           "; it is kept and the save is not written until it can be read");
        blocked = true;
    }
    for (const auto& [name, reason] : scan.unreadable)
        if (!setAsideUnreadable(s, name, reason)) blocked = true;
    s.readBlocked = blocked;
    s.clearedWhileBlocked = false;
    if (scan.complete.empty()) {
        s.seq = 0;
        if (blocked) adoptEmpty(s);
        else createNew(s);
        return;
    }
    Scan::Complete& newest = *scan.complete.front();
    adopt(s, newest.file);
    if (blocked || scan.complete.size() == 1) return;
    std::vector<std::string> older;
    for (std::size_t i = 1; i < scan.complete.size(); ++i) older.push_back(scan.complete[i]->name);
    engine::log::info("Save folder " + s.folder.string() + " held " + std::to_string(scan.complete.size()) +
                      " saves; keeping the newest, " + newest.name);
    removeFiles(s.folder, older, "older save file");
}

// A write of a store whose files could not all be read first retries the read. When it now
// succeeds, the entries set meanwhile are laid over the newest file's (unless a clear came
// between).
bool retryBlockedRead(Store& s) {
    Scan scan = scanFolder(s.folder);
    if (!scan.cannotRead.empty()) {
        engine::log::error("Not saving " + s.folder.string() + ": its save file " + scan.cannotRead.front() +
                           " still cannot be read");
        return false;
    }
    for (const auto& [name, reason] : scan.unreadable)
        if (!setAsideUnreadable(s, name, reason)) return false;
    if (!scan.complete.empty()) {
        Scan::Complete& newest = *scan.complete.front();
        s.seq = std::max(s.seq, newest.seq);
        if (!s.clearedWhileBlocked) {
            pugi::xml_document& newer = newest.file.tree();
            pugi::xml_node target = rootOf(newer);
            for (pugi::xml_node e : rootOf(dom(s)).children())
                if (e.type() == pugi::node_element) SaveStore::SetFrom(target, e.name(), e.text().get());
            s.doc = std::move(newer);
            s.forgetIndex();
            s.forgetFlat();
        }
    }
    s.readBlocked = false;
    s.clearedWhileBlocked = false;
    return true;
}

bool writeStore(Store& s) {
    if (state().memoryOnly) return false;
    if (s.readBlocked && !retryBlockedRead(s)) return false;
    return writeDocument(s);
}

// ---------- entries ----------

void ensureMain() {
    State& st = state();
    if (st.mainLoaded) return;
    st.mainLoaded = true;
    st.main.folder = SaveStore::MainFolder();
    loadStore(st.main);
}

bool checkName(const std::string& name) {
    if (SaveStore::IsValidEntryName(name)) return true;
    engine::log::error("Save entry name '" + name + "' is not a valid XML element name; ignored");
    return false;
}

std::optional<fs::path> resolveFolder(const std::string& path) {
    const fs::path& data = engine::files::dataFolder();
    fs::path p(path);
    fs::path full = (p.is_absolute() ? p : data / p).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    fs::path dataPlain = data.lexically_normal();
    if (dataPlain.filename().empty()) dataPlain = dataPlain.parent_path();
    if (!engine::files::isInside(full, dataPlain)) {
        engine::log::error("Save folder '" + path + "' lies outside the data folder; refused");
        return std::nullopt;
    }
    if (full == dataPlain) {
        engine::log::error("Save folder '" + path + "' is the data folder itself; refused");
        return std::nullopt;
    }
    // Two documents writing one folder would remove each other's file at every write.
    if (full == SaveStore::MainFolder().lexically_normal()) {
        engine::log::error("Save folder '" + path + "' is the main save folder; refused");
        return std::nullopt;
    }
    // The same checks on the real place: a symbolic link inside the data folder must not
    // carry a store's writes (and removals) out of it.
    std::error_code ec;
    fs::path realData = fs::weakly_canonical(dataPlain, ec);
    if (ec) realData = dataPlain;
    // weakly_canonical keeps a dangling link's name as if it were a plain folder to come
    for (fs::path prefix = full; prefix != dataPlain && prefix.has_relative_path(); prefix = prefix.parent_path()) {
        std::error_code linkEc;
        if (fs::is_symlink(fs::symlink_status(prefix, linkEc)) && !fs::exists(prefix, linkEc)) {
            engine::log::error("Save folder '" + path + "' goes through the dangling symbolic link " +
                               prefix.string() + "; refused");
            return std::nullopt;
        }
    }
    fs::path real = fs::weakly_canonical(full, ec);
    if (ec) {
        engine::log::error("Save folder '" + path + "' cannot be resolved (" + ec.message() + "); refused");
        return std::nullopt;
    }
    real = real.lexically_normal();
    if (real.filename().empty()) real = real.parent_path();
    if (!engine::files::isInside(real, realData)) {
        engine::log::error("Save folder '" + path + "' leads outside the data folder through a symbolic link (to " +
                           real.string() + "); refused");
        return std::nullopt;
    }
    if (real == realData) {
        engine::log::error("Save folder '" + path + "' leads to the data folder itself through a symbolic link; refused");
        return std::nullopt;
    }
    fs::path realMain = fs::weakly_canonical(SaveStore::MainFolder(), ec);
    if (!ec && real == realMain.lexically_normal()) {
        engine::log::error("Save folder '" + path + "' leads to the main save folder through a symbolic link; refused");
        return std::nullopt;
    }
    return real;
}

Store* folderStore(const std::string& path) {
    State& st = state();
    if (auto it = st.folders.find(path); it != st.folders.end()) return it->second.get();
    std::optional<fs::path> folder = resolveFolder(path);
    if (!folder) return nullptr;
    auto s = std::make_unique<Store>();
    s->folder = *folder;
    loadStore(*s);
    Store* raw = s.get();
    st.folders.emplace(path, std::move(s));
    return raw;
}

template <SaveValue T>
void setIn(Store& s, const std::string& name, const T& value) {
    if (!checkName(name)) return;
    if constexpr (std::same_as<T, std::string>) {
        if (value.find('\0') != std::string::npos) {
            engine::log::error("Save entry '" + name + "' holds a NUL character, which XML cannot carry; ignored");
            return;
        }
    }
    setEntryText(s, name, SaveStore::ValueText(value));
}

// An entry whose text is not a value of T (damaged, or written with another type) logs an
// error and reads as T's default, like a missing entry: callers always get a usable value.
template <SaveValue T>
T getIn(Store& s, const std::string& name) {
    if (!checkName(name)) return T{};
    std::optional<T> v;
    if (!s.domBuilt) {
        const Flat::Slot* e = findFlatEntry(s, name);
        if (!e) return T{};
        v = SaveStore::ParseValueText<T>(flatEntryText(s, *e));
    } else {
        pugi::xml_node node = findEntry(s, name);
        if (!node) return T{};
        v = SaveStore::ParseValueText<T>(node.text().get());
    }
    if (!v) {
        engine::log::error("Save entry '" + name + "' holds an unreadable value; using the default");
        return T{};
    }
    return *v;
}

// ---------- value text ----------

constexpr const char* kValueDeclaration = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n";

template <SaveValue T>
constexpr const char* typeElement() {
    if constexpr (std::same_as<T, bool>) return "boolean";
    else if constexpr (std::same_as<T, int>) return "int";
    else if constexpr (std::same_as<T, float>) return "float";
    else if constexpr (std::same_as<T, double>) return "double";
    else return "string";
}

template <typename F>
std::string floatText(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
    std::replace(s.begin(), s.end(), 'e', 'E');
    return s;
}

std::string escapeText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                // Control characters go as references; a raw CR in particular would be
                // folded into LF by every XML reader.
                if (c < 0x20 && c != '\t' && c != '\n') {
                    char ref[8];
                    std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(c));
                    out += ref;
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

std::string_view trimXmlSpace(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

template <typename F>
std::optional<F> parseFloat(std::string_view s) {
    if (s == "INF" || s == "+INF") return std::numeric_limits<F>::infinity();
    if (s == "-INF") return -std::numeric_limits<F>::infinity();
    if (s == "NaN") return std::numeric_limits<F>::quiet_NaN();
    if (s.empty()) return std::nullopt;
    // Only the decimal forms; from_chars alone would also take "inf", "nan" and hex.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    F v{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// ---------- names ----------

// Decodes one UTF-8 code point at `i`, advancing it; nullopt on a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return std::nullopt;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += len;
    return cp;
}

bool isNameStart(char32_t c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Byte offset where the first half (in code points) of `s` ends.
std::size_t halfOffset(const std::string& s) {
    std::size_t points = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++points;
    std::size_t want = points / 2, seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == want) return i;
            ++seen;
        }
    }
    return s.size();
}

std::vector<std::uint8_t> runCipher(const std::vector<std::uint8_t>& in, const std::vector<std::uint8_t>& key,
                                    bool encrypt) {
    std::vector<std::uint8_t> out(in.size() + kBlock);
    std::optional<std::size_t> n = cipherInto(in.data(), in.size(), key.data(), encrypt, out.data());
    if (!n) return {};
    out.resize(*n);
    return out;
}

}  // namespace

// ---------------- public ----------------

void SaveStore::Load() {
    std::lock_guard lock(state().mutex);
    ensureMain();
}

template <SaveValue T>
void SaveStore::SetEntry(const std::string& name, const T& value) {
    std::lock_guard lock(state().mutex);
    ensureMain();
    setIn(state().main, name, value);
}

template <SaveValue T>
T SaveStore::GetEntry(const std::string& name) {
    std::lock_guard lock(state().mutex);
    ensureMain();
    return getIn<T>(state().main, name);
}

bool SaveStore::SaveData() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    // Writing before loading would replace the stored entries with an empty document.
    ensureMain();
    bool ok = writeStore(st.main);
    for (auto& [path, s] : st.folders) ok = writeStore(*s) && ok;
    return ok;
}

void SaveStore::SaveClear() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    ensureMain();
    auto clear = [](Store& s) {
        clearEntries(s);
        if (s.readBlocked) s.clearedWhileBlocked = true;
    };
    clear(st.main);
    for (auto& [path, s] : st.folders) clear(*s);
    SaveData();
}

bool SaveStore::Load(const std::string& path) {
    std::lock_guard lock(state().mutex);
    return folderStore(path) != nullptr;
}

bool SaveStore::IsLoaded(const std::string& path) {
    std::lock_guard lock(state().mutex);
    return state().folders.count(path) != 0;
}

void SaveStore::Unload(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().folders.erase(path);
}

template <SaveValue T>
void SaveStore::SetEntry(const std::string& path, const std::string& name, const T& value) {
    std::lock_guard lock(state().mutex);
    if (Store* s = folderStore(path)) setIn(*s, name, value);
}

template <SaveValue T>
T SaveStore::GetEntry(const std::string& path, const std::string& name) {
    std::lock_guard lock(state().mutex);
    Store* s = folderStore(path);
    return s ? getIn<T>(*s, name) : T{};
}

std::vector<std::uint8_t> SaveStore::EncryptData(const std::vector<std::uint8_t>& bytes,
                                                 const std::vector<std::uint8_t>& key) {
    if (key.size() != kBlock) {
        engine::log::error("Save key must be 16 bytes");
        return {};
    }
    std::vector<std::uint8_t> padded = bytes;
    padded.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, 0);
    return runCipher(padded, key, true);
}

std::vector<std::uint8_t> SaveStore::DecryptData(const std::vector<std::uint8_t>& bytes,
                                                 const std::vector<std::uint8_t>& key) {
    if (key.size() != kBlock) {
        engine::log::error("Save key must be 16 bytes");
        return {};
    }
    if (bytes.size() % kBlock != 0) {
        engine::log::error("Save data is not a whole number of blocks");
        return {};
    }
    return runCipher(bytes, key, false);
}

std::vector<std::uint8_t> SaveStore::KeyFor(const std::string& fileName) {
    std::string domain = domainText();
    std::size_t half = halfOffset(domain);
    std::string text = domain.substr(0, half) + fileName + domain.substr(half);
    auto digest = engine::md5Digest(text.data(), text.size());
    if (!digest) {
        engine::log::error("Save key derivation failed");
        return {};
    }
    return {digest->begin(), digest->end()};
}

bool SaveStore::IsStoreName(std::string_view name) {
    if (name.empty() || name.size() > 11) return false;
    std::string_view digits = name.front() == '-' ? name.substr(1) : name;
    if (digits.empty() || (digits.front() == '0' && digits.size() > 1)) return false;
    if (name.front() == '-' && digits == "0") return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    long long v = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    return ec == std::errc() && end == name.data() + name.size() && v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

bool SaveStore::IsValidEntryName(std::string_view name) {
    if (name.empty()) return false;
    if (name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l')
        return false;
    std::size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        std::optional<char32_t> c = nextCodePoint(name, i);
        if (!c || !(first ? isNameStart(*c) : isNameChar(*c))) return false;
        first = false;
    }
    return true;
}

template <SaveValue T>
std::string SaveStore::ValueText(const T& value) {
    std::string body;
    if constexpr (std::same_as<T, bool>) body = value ? "true" : "false";
    else if constexpr (std::same_as<T, int>) body = std::to_string(value);
    else if constexpr (std::same_as<T, float> || std::same_as<T, double>) body = floatText(value);
    else body = escapeText(value);
    std::string element = typeElement<T>();
    if (body.empty()) return kValueDeclaration + ("<" + element + " />");
    return kValueDeclaration + ("<" + element + ">" + body + "</" + element + ">");
}

template <SaveValue T>
std::optional<T> SaveStore::ParseValueText(std::string_view text) {
    pugi::xml_document d;
    pugi::xml_parse_result r = d.load_buffer(text.data(), text.size(),
                                             pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!r) return std::nullopt;
    pugi::xml_node e = d.document_element();
    if (!e || std::strcmp(e.name(), typeElement<T>()) != 0) return std::nullopt;
    std::string body;
    for (pugi::xml_node c : e.children()) {
        if (c.type() == pugi::node_element) return std::nullopt;
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) body += c.value();
    }
    if constexpr (std::same_as<T, std::string>) {
        return body;
    } else {
        std::string_view v = trimXmlSpace(body);
        if constexpr (std::same_as<T, bool>) {
            if (v == "true" || v == "1") return true;
            if (v == "false" || v == "0") return false;
            return std::nullopt;
        } else if constexpr (std::same_as<T, int>) {
            if (!v.empty() && v.front() == '+') {
                v.remove_prefix(1);
                if (!v.empty() && (v.front() == '+' || v.front() == '-')) return std::nullopt;
            }
            int out = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
            if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
            return out;
        } else {
            return parseFloat<T>(v);
        }
    }
}

pugi::xml_node SaveStore::GetNodeWithName(pugi::xml_node from, std::string_view name) {
    for (pugi::xml_node c : from.children()) {
        if (c.type() != pugi::node_element) continue;
        if (name == c.name()) return c;
        if (pugi::xml_node found = GetNodeWithName(c, name)) return found;
    }
    return {};
}

void SaveStore::SetFrom(pugi::xml_node root, const std::string& name, const std::string& text) {
    pugi::xml_node node = GetNodeWithName(root, name);
    if (!node) node = root.append_child(name.c_str());
    while (node.first_child()) node.remove_child(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

fs::path SaveStore::MainFolder() { return engine::files::dataFolder() / std::string(kMainFolderName); }

std::vector<std::string> SaveStore::StoreFiles(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeEc;
        if (IsStoreName(name) && !it->is_directory(typeEc)) out.push_back(std::move(name));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string SaveStore::MainDocumentText() {
    std::lock_guard lock(state().mutex);
    ensureMain();
    return serialise(dom(state().main));
}

void SaveStore::KeepInMemoryOnly() {
    std::lock_guard lock(state().mutex);
    state().memoryOnly = true;
}

SaveStore::Faults& SaveStore::FaultsForTests() { return state().faults; }

void SaveStore::ResetForTests() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    st.mainLoaded = false;
    st.main.doc.reset();
    st.main.domBuilt = true;
    st.main.forgetIndex();
    st.main.forgetFlat();
    st.main.flat.text.clear();
    st.main.readBlocked = false;
    st.main.clearedWhileBlocked = false;
    st.main.seq = 0;
    st.folders.clear();
    st.faults = Faults{};
    st.memoryOnly = false;
}

#define WISPWOOD_SAVE_VALUE(T)                                                                  \
    template void SaveStore::SetEntry<T>(const std::string&, const T&);                         \
    template T SaveStore::GetEntry<T>(const std::string&);                                      \
    template void SaveStore::SetEntry<T>(const std::string&, const std::string&, const T&);     \
    template T SaveStore::GetEntry<T>(const std::string&, const std::string&);                  \
    template std::string SaveStore::ValueText<T>(const T&);                                     \
    template std::optional<T> SaveStore::ParseValueText<T>(std::string_view);
WISPWOOD_SAVE_VALUE(bool)
WISPWOOD_SAVE_VALUE(int)
WISPWOOD_SAVE_VALUE(float)
WISPWOOD_SAVE_VALUE(double)
WISPWOOD_SAVE_VALUE(std::string)
#undef WISPWOOD_SAVE_VALUE

}  // namespace persistence
