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

namespace kestrova::detail {
namespace {

// Where the frame keeps the hold: above the 32 bytes of home space the callee may use, at this
// offset from the stack pointer the prologue leaves, which is the establisher frame the system
// hands the handler (the frame has no frame pointer). The assembly below uses the same number.
constexpr std::ptrdiff_t kReleaseSlot = 32;

}  // namespace

// The unwind handler. While the system unwinds through the frame (a frame above it catches, or
// a longjmp-like exit unwind), it lets go of the hold and lets the unwind go on; the hold's flag
// keeps a release that already happened (this plug-in's own exception, whose cleanups do run)
// from happening twice. Allocates nothing and takes no lock.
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
// 40 bytes keep the stack aligned to 16 at the call (8 of them hold the hold's address); the nop
// keeps the return address inside the function's range, so the unwinder finds this frame there.
asm(R"(
    .text
    .globl kestrova_CallReleasingOnUnwind
    .def kestrova_CallReleasingOnUnwind; .scl 2; .type 32; .endef
    .p2align 4
kestrova_CallReleasingOnUnwind:
    .seh_proc kestrova_CallReleasingOnUnwind
    .seh_handler kestrova_ReleaseOnUnwind, @unwind
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    addq $40, %rsp
    retq
    .seh_endproc
)");

}  // namespace kestrova::detail
