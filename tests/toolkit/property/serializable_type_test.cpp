// Type references named in content: resolution and its cache, comparisons with types and
// with text, and the annotation's sorting class.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/content.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "toolkit/property/serializable_type.h"

using namespace engine;
using Moonfern::Tools::ITypeSorting;
using Moonfern::Tools::SerializableType;
using Moonfern::Tools::Attribute::SerializableTypeAttribute;

namespace {

// Checks how a type named by text is found in the type registry, compared, and read from or
// written to content. The text in typeValue is what is stored, and Type() derives the type from it
// on demand. The components registered here give the tests a field, a list and a small family of a
// base with two derived types. The last test passes that family through the attribute, with and
// without a sorting class, to see which choices it offers.
class TypeProbe : public Component {
    WW_TYPE(TypeProbe)
public:
    void visit(Visitor& v) override {
        WW_FIELD(v, kind);
        WW_FIELD(v, kinds);
    }
    SerializableType kind;
    std::vector<SerializableType> kinds;
};
WW_REGISTER(TypeProbe, "Tests.TypeProbe", Component)

class ProbeBase : public Component {
    WW_TYPE(ProbeBase)
};
WW_REGISTER(ProbeBase, "Tests.Sorting.ProbeBase", Component)
class ProbeB : public ProbeBase {
    WW_TYPE(ProbeB)
};
// Registered ahead of ProbeA, yet the attribute's plain candidate list has ProbeA first, so that
// list does not follow registration order.
WW_REGISTER(ProbeB, "Tests.Sorting.ProbeB", ProbeBase)
class ProbeA : public ProbeBase {
    WW_TYPE(ProbeA)
};
WW_REGISTER(ProbeA, "Tests.Sorting.ProbeA", ProbeBase)

// Keeps every type but the base, last first, named in capitals.
class Reversing : public ITypeSorting {
public:
    // Walks the list from the back and drops the base. Given ProbeA, ProbeB, ProbeBase, it returns
    // ProbeB, ProbeA.
    std::vector<const TypeInfo*> SortTypes(const std::vector<const TypeInfo*>& types) override {
        std::vector<const TypeInfo*> out;
        for (auto it = types.rbegin(); it != types.rend(); ++it)
            if (*it != &ProbeBase::staticType()) out.push_back(*it);
        return out;
    }
    // Returns one name per type in the same order, since names are paired with types by position.
    // Cutting five letters turns "ProbeB" into "TYPE B"; substr throws if a name is shorter than
    // that.
    std::vector<std::string> GetNames(const std::vector<const TypeInfo*>& types) override {
        std::vector<std::string> out;
        for (const TypeInfo* t : types) out.push_back("TYPE " + t->name.substr(5));
        return out;
    }
};
// Has a SortTypes of the right shape but does not derive from ITypeSorting, so the attribute must
// not take it as a sorting class.
struct NotASorter {
    std::vector<const TypeInfo*> SortTypes(const std::vector<const TypeInfo*>&) { return {}; }
};

// A null expected type means that the text must not resolve.
struct ResolveCase {
    const char* text;
    const TypeInfo* expected;
};

TEST(SerializableType, ResolvesFullAndUniqueShortNamesElseNone) {
    const ResolveCase cases[] = {
        {"Engine.AudioSource", &AudioSource::staticType()},
        {"AudioSource", &AudioSource::staticType()},
        {"Tests.Sorting.ProbeA", &ProbeA::staticType()},
        {"", nullptr},
        {"audiosource", nullptr},  // names are exact
        {"NoSuchType", nullptr},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.text);
        SerializableType t(c.text);
        EXPECT_EQ(t.Type(), c.expected);
        EXPECT_TRUE(t == c.expected);
        // The text comes back as it was given, a short name included, and also when nothing was
        // found.
        EXPECT_EQ(t.ToString(), c.text);
    }
    // A reference made from a type stores the full name, which stays unambiguous if another type
    // shares the short one.
    EXPECT_EQ(SerializableType(AudioSource::staticType()).typeValue, "Engine.AudioSource");
}

TEST(SerializableType, TheResolvedTypeIsKeptUntilTheNameChanges) {
    SerializableType t("ProbeA");
    const TypeInfo* first = t.Type();
    ASSERT_EQ(first, &ProbeA::staticType());
    EXPECT_EQ(t.Type(), first);
    // The name is a public field and can change without any call, so the kept result has to be
    // checked against the current text.
    t.typeValue = "ProbeB";  // content read again into the same field
    EXPECT_EQ(t.Type(), &ProbeB::staticType());
    t.typeValue.clear();
    EXPECT_EQ(t.Type(), nullptr);
}

TEST(SerializableType, TypeComparisonsUseTheResolvedTypeTextComparisonsTheStoredName) {
    SerializableType shortName("AudioSource");
    SerializableType fullName("Engine.AudioSource");
    EXPECT_TRUE(shortName == AudioSource::staticType());
    EXPECT_TRUE(shortName == fullName);  // the same type by two names
    EXPECT_FALSE(shortName == std::string("Engine.AudioSource"));  // text is exact
    EXPECT_TRUE(shortName == "AudioSource");
    EXPECT_FALSE(shortName == Component::staticType());  // a base is another type
    EXPECT_FALSE(shortName == SerializableType("ProbeA"));

    // Unknown names are equal only as the same text.
    EXPECT_TRUE(SerializableType("Missing") == SerializableType("Missing"));
    // Both sides resolve to no type. Comparing the resolved types alone would call them equal, so
    // the text has to decide.
    EXPECT_FALSE(SerializableType("Missing") == SerializableType("Lost"));
    EXPECT_FALSE(SerializableType("Missing") == SerializableType(""));
}

TEST(SerializableType, ContentWritesTypeNames) {
    log::setEcho(false);
    log::clear();
    GameObject go("Holder");
    auto* p = go.addComponent<TypeProbe>();
    content::readFields(*p, nlohmann::json{{"kind", "ProbeB"}, {"kinds", {"Engine.AudioSource", "Nothing"}}},
                        "holder.json", "/fields");
    // An unknown type name is not reported while reading; it shows up only as a null from Type().
    EXPECT_TRUE(log::lines().empty());
    EXPECT_EQ(p->kind.Type(), &ProbeB::staticType());
    ASSERT_EQ(p->kinds.size(), 2u);
    EXPECT_EQ(p->kinds[0].Type(), &AudioSource::staticType());
    EXPECT_EQ(p->kinds[1].Type(), nullptr);
    // Writing keeps the short name that was read and does not expand it to the full one.
    EXPECT_EQ(content::writeFields(*p)["kind"], "ProbeB");

    // The log was empty until this read, so the file name found below can only come from it.
    content::readFields(*p, nlohmann::json{{"kind", 3}}, "holder.json", "/fields");
    EXPECT_TRUE(log::contains("holder.json"));  // a number is no type name
}

TEST(SerializableTypeAttribute, StoresOnlyASortingClassThatSorts) {
    const TypeInfo* base = &ProbeBase::staticType();
    EXPECT_TRUE(SerializableTypeAttribute::Sorted<Reversing>(base).sortingClass);
    EXPECT_FALSE(SerializableTypeAttribute::Sorted<NotASorter>(base).sortingClass);

    using Choices = std::vector<std::pair<const TypeInfo*, std::string>>;
    // Without a sorting class the base itself is among the choices, under its short name.
    EXPECT_EQ(SerializableTypeAttribute(base).Candidates(),
              (Choices{{&ProbeA::staticType(), "ProbeA"}, {&ProbeB::staticType(), "ProbeB"}, {base, "ProbeBase"}}));
    EXPECT_EQ(SerializableTypeAttribute::Sorted<Reversing>(base).Candidates(),
              (Choices{{&ProbeB::staticType(), "TYPE B"}, {&ProbeA::staticType(), "TYPE A"}}));
    // A class that cannot sort is dropped without failing, and the choices are the same as with
    // none.
    EXPECT_EQ(SerializableTypeAttribute::Sorted<NotASorter>(base).Candidates(),
              SerializableTypeAttribute(base).Candidates());
}

}  // namespace
