#pragma once
// Sets of flags over an enumeration: flag n is bit n, and n is the member's position in
// the enumeration, never its numeric value. EnumFlags holds 64 flags, EnumMask 32.
#include <cstdint>
#include <string>

#include "engine/reflect.h"

namespace Moonfern::Tools::Property {

class EnumFlags {
public:
    constexpr EnumFlags() = default;
    constexpr explicit EnumFlags(std::uint64_t bits) : flags(bits) {}

    constexpr std::uint64_t raw() const { return flags; }
    // The bit of `flag` is flag modulo 64 (negative numbers wrap the same way).
    constexpr bool IsSet(int flag) const { return (flags & bit(flag)) != 0; }
    constexpr void Set(int flag) { flags |= bit(flag); }
    constexpr void USet(int flag) { flags &= ~bit(flag); }
    constexpr void Inverse(int flag) { flags ^= bit(flag); }

    // The same operations by member: its position in E picks the bit.
    template <class E> bool IsSet(E e) const { return IsSet(PositionOf(e)); }
    template <class E> void Set(E e) { Set(PositionOf(e)); }
    template <class E> void USet(E e) { USet(PositionOf(e)); }
    template <class E> void Inverse(E e) { Inverse(PositionOf(e)); }

    // The names of E whose bit is set, in order, joined by ", "; "( ... )" when none is.
    template <class E>
    std::string ToString() const {
        return Names(engine::flagNames<E>());
    }
    std::string Names(const engine::EnumNames& positions) const;

    // The position of `e` among the members of E; -1 when E does not name it.
    template <class E>
    static int PositionOf(E e) {
        int i = 0;
        for (auto& [name, value] : engine::EnumTraits<E>::names()) {
            if (value == static_cast<int>(e)) return i;
            ++i;
        }
        return -1;
    }

    friend constexpr std::uint64_t operator&(EnumFlags a, EnumFlags b) { return a.flags & b.flags; }
    friend constexpr std::uint64_t operator|(EnumFlags a, EnumFlags b) { return a.flags | b.flags; }
    friend constexpr bool operator==(EnumFlags a, EnumFlags b) { return a.flags == b.flags; }
    friend constexpr bool operator==(std::uint64_t a, EnumFlags b) { return a == b.flags; }

    std::uint64_t flags = 0;

private:
    static constexpr std::uint64_t bit(int flag) { return std::uint64_t(1) << (unsigned(flag) & 63u); }
};

// The 32-bit sibling: bit n is 2 to the power n, n taken modulo 32.
class EnumMask {
public:
    constexpr EnumMask() = default;
    constexpr explicit EnumMask(int bits) : flag(bits) {}

    constexpr int raw() const { return flag; }
    constexpr bool IsSet(int n) const { return (unsigned(flag) & bit(n)) != 0; }
    constexpr void Set(int n) { flag = int(unsigned(flag) | bit(n)); }
    constexpr void USet(int n) { flag = int(unsigned(flag) & ~bit(n)); }
    constexpr void Inverse(int n) { flag = int(unsigned(flag) ^ bit(n)); }

    template <class E>
    std::string ToString() const {
        return EnumFlags(std::uint32_t(flag)).Names(engine::flagNames<E>());
    }

    friend constexpr int operator&(EnumMask a, EnumMask b) { return a.flag & b.flag; }
    friend constexpr int operator|(EnumMask a, EnumMask b) { return a.flag | b.flag; }
    friend constexpr bool operator==(EnumMask a, EnumMask b) { return a.flag == b.flag; }
    friend constexpr bool operator==(int a, EnumMask b) { return a == b.flag; }

    int flag = 0;

private:
    static constexpr unsigned bit(int n) { return 1u << (unsigned(n) & 31u); }
};

}  // namespace Moonfern::Tools::Property

namespace Moonfern::Tools::Attribute {

// A field holding an EnumFlags names the enumeration its bits stand for; content reads
// and writes the field by those names (or as a number).
template <class E>
struct EnumFlagsDisplayAttribute {
    using enumType = E;
    static void visit(engine::Visitor& v, const char* name, Property::EnumFlags& field) {
        v.flagsValue(name, field.flags, engine::flagNames<E>());
    }
};

template <class E>
struct EnumMaskDisplayAttribute {
    using type = E;
    static void visit(engine::Visitor& v, const char* name, Property::EnumMask& field) {
        std::uint64_t bits = std::uint32_t(field.flag);
        v.flagsValue(name, bits, engine::flagNames<E>());
        field.flag = int(std::uint32_t(bits));  // bits past 31 do not fit and are dropped
    }
};

}  // namespace Moonfern::Tools::Attribute

// Names a flag-set field with the enumeration of its bits: WW_ENUM_FLAGS(v, tags, PlaylistTags).
#define WW_ENUM_FLAGS(visitor, member, E) \
    ::Moonfern::Tools::Attribute::EnumFlagsDisplayAttribute<E>::visit(visitor, #member, member)
#define WW_ENUM_MASK(visitor, member, E) \
    ::Moonfern::Tools::Attribute::EnumMaskDisplayAttribute<E>::visit(visitor, #member, member)
