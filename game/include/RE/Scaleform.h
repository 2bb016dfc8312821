#pragma once
// Scaleform GFx as the star map menu's movie exposes it: the movie, its ActionScript root, and the
// value holder a variable is read into.

#include <cstddef>
#include <cstdint>

#include "RE/Abi.h"

namespace RE::Scaleform::GFx {

class Value;

// The movie side of a value that refers to movie data. The game sets it when it fills a value;
// the value calls it back exactly once when it is released. Virtual slots: 0 ReleaseValue. It has
// no destructor slot: the plug-in never ends the movie's side.
class ObjectInterface {
public:
    // Slot 0: takes back what a_value refers to. Called with the value, by reference (a pointer
    // on both sides of the boundary).
    virtual void ReleaseValue(Value& a_value) noexcept = 0;

protected:
    ObjectInterface() = default;
    ObjectInterface(const ObjectInterface&) = default;
    ObjectInterface& operator=(const ObjectInterface&) = default;
    ~ObjectInterface() = default;
};

// A GFx value, in the game's layout (32 bytes):
//   0  ObjectInterface*  movie side that owns referenced data, or null
//   8  uint32            type word: kind in the bits of kKindMask, kManagedBit for movie strings
//  16  payload           by kind (see Payload)
//  24  reserved
// A value starts out undefined and releases what it refers to when it is destroyed.
class Value {
public:
    enum class Kind : std::uint32_t {
        kUndefined = 0,
        kNull = 1,
        kBoolean = 2,
        kInt = 3,
        kUInt = 4,
        kNumber = 5,
        kString = 6,
        kStringW = 7,
        kObject = 8,
        kArray = 9,
        kDisplayObject = 10,
    };
    static constexpr std::uint32_t kKindMask = 0x8F;     // low four bits plus the conversion bit
    static constexpr std::uint32_t kManagedBit = 0x40;   // characters managed by the movie
    static constexpr std::uint32_t kConvertBit = 0x80;

    // A movie-managed string: the payload points at this node, whose first member points at the
    // zero-terminated characters.
    struct StringNode {
        const char* data;
    };

    union Payload {
        bool boolean;                // kBoolean: one byte
        std::int32_t int32;          // kInt
        std::uint32_t uint32;        // kUInt
        double number;               // kNumber
        const char* string;          // kString, not managed
        const StringNode* node;      // kString with kManagedBit
        const wchar_t* wideString;   // kStringW: zero-terminated 16-bit characters
        void* object;                // kObject and up
    };

    Value() noexcept = default;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { Release(); }

    // Hands referenced data back to the movie (once) and makes the value undefined again.
    void Release() noexcept
    {
        if (ObjectInterface* owner = objectInterface) {
            objectInterface = nullptr;
            owner->ReleaseValue(*this);
        }
        type = 0;
        payload.object = nullptr;
    }

    [[nodiscard]] std::uint32_t KindCode() const noexcept { return type & kKindMask; }
    [[nodiscard]] bool IsManaged() const noexcept { return (type & kManagedBit) != 0; }

    ObjectInterface* objectInterface{nullptr};
    std::uint32_t type{0};
    Payload payload{.object = nullptr};
    void* reserved{nullptr};
};

// The ActionScript 3 root of a movie. Virtual slots, in Microsoft's order (RE/Abi.h):
// 0 ScalarDeletingDestructor, 1 GetVariable.
class ASMovieRootBase {
public:
    // Slot 0, the game's scalar deleting destructor. The plug-in never calls it.
    virtual void* ScalarDeletingDestructor(std::uint32_t a_flags) = 0;

    // Slot 1, GetMovieVariable: reads the variable named by a dotted path from the root into
    // a_value. a_value must be undefined on entry. Returns false when the path names nothing.
    virtual bool GetVariable(Value* a_value, const char* a_path) const = 0;

protected:
    ASMovieRootBase() = default;
    ASMovieRootBase(const ASMovieRootBase&) = default;
    ASMovieRootBase& operator=(const ASMovieRootBase&) = default;
    ~ASMovieRootBase() = default;
};

// A menu's movie (16 bytes as far as the plug-in reads). MovieRoot: asMovieRoot, null when the
// movie has no ActionScript root.
struct Movie {
    void* reserved{nullptr};                 // 0
    ASMovieRootBase* asMovieRoot{nullptr};   // 8
};
static_assert(sizeof(Movie) == 16);
static_assert(offsetof(Movie, asMovieRoot) == 8);

static_assert(sizeof(Value) == 32);
static_assert(offsetof(Value, objectInterface) == 0);
static_assert(offsetof(Value, type) == 8);
static_assert(offsetof(Value, payload) == 16);
static_assert(offsetof(Value, reserved) == 24);
static_assert(sizeof(Value::Payload) == 8);
static_assert(sizeof(Value::Kind) == 4);

}  // namespace RE::Scaleform::GFx
