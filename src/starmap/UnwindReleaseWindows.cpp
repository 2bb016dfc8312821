// The frame that lets go of a hold when the game's unwind passes (detail/UnwindRelease.h).
//
// Written in assembly because neither compiler can say it in C++: clang for MinGW ignores
// __try/__finally, and neither it nor GCC lets a C++ function name its own unwind handler. The
// frame is described for the system's unwinder with the assembler's SEH directives, which
// clang's integrated assembler and GNU as both take for x86_64-w64-mingw32; it is a top-level asm
// statement here rather than a .S file so that it is compiled and reproduced like every other
// source. `.seh_handler NAME, @unwind` sets UNW_FLAG_UHANDLER alone: the system calls the
// handler while it unwinds through the frame, and never while it searches for a handler.

#include <windows.h>

#include <cstddef>

#include "starmap/detail/UnwindRelease.h"

// The frame's size and where in it the hold's address is kept, as the assembly's text and as
// the handler's number: one definition, so the two cannot part.
//
// The hold sits above the 32 bytes of home space the callee may use, at this offset from the
// stack pointer the prologue leaves, which is the establisher frame the system hands the handler
// (the frame has no frame pointer). The frame's 40 bytes and the return address keep the stack
// aligned to 16 at the call.
#define KESTROVA_UNWIND_FRAME_SIZE 40
#define KESTROVA_UNWIND_RELEASE_SLOT 32
#define KESTROVA_UNWIND_TEXT(a_number) #a_number
#define KESTROVA_UNWIND_NUMBER(a_number) KESTROVA_UNWIND_TEXT(a_number)

namespace kestrova::detail {
namespace {

constexpr std::ptrdiff_t kFrameSize = KESTROVA_UNWIND_FRAME_SIZE;
constexpr std::ptrdiff_t kReleaseSlot = KESTROVA_UNWIND_RELEASE_SLOT;
static_assert(kReleaseSlot >= 32, "the callee's home space lies below the hold");
static_assert(kReleaseSlot + static_cast<std::ptrdiff_t>(sizeof(UnwindRelease*)) <= kFrameSize,
              "the hold lies inside the frame");
static_assert((kFrameSize + 8) % 16 == 0, "the stack is aligned to 16 at the call");

}  // namespace

// The unwind handler. While the system unwinds through the frame (a frame above it catches, or
// a longjmp-like exit unwind), it lets go of the hold and lets the unwind go on; the hold's flag
// keeps a release that already happened from happening twice. Allocates nothing and takes no
// lock.
extern "C" EXCEPTION_DISPOSITION kestrova_ReleaseOnUnwind(EXCEPTION_RECORD* a_record, void* a_establisherFrame,
                                                          CONTEXT* /*a_context*/, void* /*a_dispatch*/) noexcept
{
    if ((a_record->ExceptionFlags & EXCEPTION_UNWIND) != 0) {
        UnwindRelease* const release =
            *reinterpret_cast<UnwindRelease**>(static_cast<char*>(a_establisherFrame) + kReleaseSlot);
        release->Release();
    }
    return ExceptionContinueSearch;
}

// void kestrova_CallReleasingOnUnwind(body = rcx, context = rdx, release = r8)
// The nop keeps the return address of the call out of the epilogue. The system's unwinder reads
// the code at a frame's return address, and where that is `add rsp; ret` it takes the frame for
// one already leaving: it undoes the epilogue and calls none of the frame's handlers. Without
// the nop the return address would be the add, and the unwind handler would never run.
asm(R"(
    .text
    .globl kestrova_CallReleasingOnUnwind
    .def kestrova_CallReleasingOnUnwind; .scl 2; .type 32; .endef
    .p2align 4
kestrova_CallReleasingOnUnwind:
    .seh_proc kestrova_CallReleasingOnUnwind
    .seh_handler kestrova_ReleaseOnUnwind, @unwind
    subq $)" KESTROVA_UNWIND_NUMBER(KESTROVA_UNWIND_FRAME_SIZE) R"(, %rsp
    .seh_stackalloc )" KESTROVA_UNWIND_NUMBER(KESTROVA_UNWIND_FRAME_SIZE) R"(
    .seh_endprologue
    movq %r8, )" KESTROVA_UNWIND_NUMBER(KESTROVA_UNWIND_RELEASE_SLOT) R"((%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    addq $)" KESTROVA_UNWIND_NUMBER(KESTROVA_UNWIND_FRAME_SIZE) R"(, %rsp
    retq
    .seh_endproc
)");

}  // namespace kestrova::detail
