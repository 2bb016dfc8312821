#pragma once
// Lock annotations that clang checks at compile time (-Wthread-safety, an error in every clang
// build): which mutex guards a field, which lock a function needs, takes or lets go of. Other
// compilers know none of these attributes, so there they expand to nothing. Needs no operating
// system.
//
// Where the analysis cannot follow a lock (it was taken in another function, or data are read
// after they were published without it), KESTROVA_NO_THREAD_SAFETY_ANALYSIS switches it off for
// one function, and a comment beside it says why that is safe.

#if defined(__clang__)
#define KESTROVA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KESTROVA_THREAD_ANNOTATION(x)
#endif

// A class whose objects are locks (a_kind names them in messages: "mutex").
#define KESTROVA_CAPABILITY(a_kind) KESTROVA_THREAD_ANNOTATION(capability(a_kind))
// A class whose objects hold a lock from their construction to their destruction.
#define KESTROVA_SCOPED_CAPABILITY KESTROVA_THREAD_ANNOTATION(scoped_lockable)

// A field or global read and written only with a_lock held.
#define KESTROVA_GUARDED_BY(a_lock) KESTROVA_THREAD_ANNOTATION(guarded_by(a_lock))
// A pointer whose target is read and written only with a_lock held (the pointer itself is not).
#define KESTROVA_PT_GUARDED_BY(a_lock) KESTROVA_THREAD_ANNOTATION(pt_guarded_by(a_lock))

// The caller holds these locks, and still holds them when the function returns.
#define KESTROVA_REQUIRES(...) KESTROVA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller does not hold these locks (the function takes them itself).
#define KESTROVA_EXCLUDES(...) KESTROVA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes these locks (none named: the object it is called on) and returns holding them.
#define KESTROVA_ACQUIRE(...) KESTROVA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function lets go of these locks (none named: the object it is called on).
#define KESTROVA_RELEASE(...) KESTROVA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

// The function is not checked; a comment beside each use says why.
#define KESTROVA_NO_THREAD_SAFETY_ANALYSIS KESTROVA_THREAD_ANNOTATION(no_thread_safety_analysis)
