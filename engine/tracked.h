#pragma once
// Fields that stamp their owner when written, so consumers (physics bodies, draw order)
// can tell "changed since I last looked" without comparing values.
//
// Every write that changes the value takes the next value of one clock shared by all
// tracked fields and stores it in the owner's stamp. A consumer keeps the clock value it
// last saw: if the clock still reads that, nothing tracked changed anywhere; else a stamp
// newer than it marks a change.
//
// Class values (vectors, rotations, lists) are read as themselves: the field derives from
// them. Writes must go through assignment; a member written in place (`pos.x = 1`) is not
// seen, so such code assigns the whole value.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/reflect.h"

namespace engine {

namespace detail {
inline std::uint64_t changeClock = 0;
}  // namespace detail

// The clock's present value: every tracked write so far is stamped at most this.
inline std::uint64_t changeClock() { return detail::changeClock; }

// An owner's stamp: the clock value of its last change, and who to tell at each change
// (for owners whose changes are pushed to a consumer instead of polled).
struct ChangeStamp {
    std::uint64_t at = 0;
    void (*onChange)(ChangeStamp&) = nullptr;
};
// A stamp that knows its owner, for change hooks.
template <class Owner>
struct OwnedStamp : ChangeStamp {
    OwnedStamp(Owner* o, void (*hook)(ChangeStamp&)) : ChangeStamp{0, hook}, owner(o) {}
    OwnedStamp(const OwnedStamp&) = delete;
    OwnedStamp& operator=(const OwnedStamp&) = delete;
    Owner* owner;
};
// Stamps a change now.
inline void stampChange(ChangeStamp& stamp) {
    stamp.at = ++detail::changeClock;
    if (stamp.onChange) stamp.onChange(stamp);
}

template <class T, bool = std::is_class_v<T>>
class Tracked;

// A class value: read as the value, written by assignment.
template <class T>
class Tracked<T, true> : public T {
public:
    Tracked(T value, ChangeStamp* stamp) : T(std::move(value)), stamp_(stamp) {}
    // A copy is a plain value of its own: it stamps nothing.
    Tracked(const Tracked& o) : T(static_cast<const T&>(o)), stamp_(nullptr) {}
    Tracked& operator=(const Tracked& o) { return *this = static_cast<const T&>(o); }
    // Writing the value it already holds is no change: animations rewrite their poses every
    // frame they run, and a stamp then would keep the consumers busy for nothing.
    Tracked& operator=(const T& v) {
        if (static_cast<const T&>(*this) == v) return *this;
        static_cast<T&>(*this) = v;
        touch();
        return *this;
    }
    Tracked& operator=(T&& v) {
        if (static_cast<const T&>(*this) == v) return *this;
        static_cast<T&>(*this) = std::move(v);
        touch();
        return *this;
    }
    const T& get() const { return *this; }

private:
    void touch() {
        if (stamp_) stampChange(*stamp_);
    }
    ChangeStamp* stamp_;
};

// A number, flag or enumeration.
template <class T>
class Tracked<T, false> {
public:
    Tracked(T value, ChangeStamp* stamp) : value_(value), stamp_(stamp) {}
    Tracked(const Tracked& o) : value_(o.value_), stamp_(nullptr) {}
    Tracked& operator=(const Tracked& o) { return *this = o.value_; }
    Tracked& operator=(T v) {
        if (value_ == v) return *this;
        value_ = v;
        if (stamp_) stampChange(*stamp_);
        return *this;
    }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }

private:
    T value_;
    ChangeStamp* stamp_;
};

// Visitors read and write the plain value; a write that changes it stamps the owner.
template <class T>
void visitField(Visitor& v, const char* name, Tracked<T>& field) {
    T value = field.get();
    visitField(v, name, value);
    if (!(value == field.get())) field = std::move(value);
}

}  // namespace engine
