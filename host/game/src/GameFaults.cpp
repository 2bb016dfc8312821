// The faults the game raises inside a plug-in's call, and the frame that catches them above the
// plug-in (hostgame/CatchingFrame.h).
//
// The catching frame is assembly: clang for MinGW ignores __try/__except, and no C++ function can
// name its own exception handler. Its handler is registered with `.seh_handler NAME, @except`
// (UNW_FLAG_EHANDLER), so the system asks it while it searches for a handler. For a fault the game
// raised on this thread it does what Microsoft's __except does: RtlUnwindEx to a resume label
// inside the frame, which runs the unwind handlers of the frames in between (a plug-in's among
// them) and returns the exception code from the call. It never looks at other exceptions.

#include <windows.h>

#include <cstdint>

#include "GameFaults.h"
#include "hostgame/CatchingFrame.h"

namespace hostgame::detail {
namespace {

// The code of the fault the game is raising on this thread, 0 when none: the catching frame
// takes only these, so a plug-in's own access violation still ends the run as a crash would.
thread_local std::uint32_t t_raising = 0;

// Never accessible: a read from it is a real access violation, at an address no freed menu has.
const volatile std::uint32_t* InaccessiblePage()
{
    static const auto* const page = static_cast<const volatile std::uint32_t*>(
        ::VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));
    return page;
}

}  // namespace

void RaiseGameFault(FaultKind a_kind) noexcept
{
    switch (a_kind) {
    case FaultKind::kNone:
        return;
    case FaultKind::kAccessViolation:
    {
        t_raising = kAccessViolationCode;
        const std::uint32_t read = *InaccessiblePage();
        static_cast<void>(read);
        break;
    }
    case FaultKind::kMicrosoftCxxThrow: {
        // A throw as Microsoft's runtime raises it (its magic number, then the object, its throw
        // information and the module), with no object: only a frame that catches anything takes it.
        const ULONG_PTR arguments[4] = {0x19930520, 0, 0, 0};
        t_raising = kMicrosoftCxxThrowCode;
        ::RaiseException(kMicrosoftCxxThrowCode, EXCEPTION_NONCONTINUABLE, 4, arguments);
        break;
    }
    }
    t_raising = 0;  // reached only if a handler below resumed execution
}

}  // namespace hostgame::detail

extern "C" {

// Where the catching frame resumes after the unwind, with the exception code in rax.
extern const char hostgame_GameFaultResume[];

// The catching frame's handler, asked while the system searches for a handler.
EXCEPTION_DISPOSITION hostgame_CatchGameFault(EXCEPTION_RECORD* a_record, void* a_establisherFrame,
                                              CONTEXT* a_context, DISPATCHER_CONTEXT* a_dispatch) noexcept
{
    const std::uint32_t code = a_record->ExceptionCode;
    if ((a_record->ExceptionFlags & EXCEPTION_UNWIND) != 0 || code != hostgame::detail::t_raising) {
        return ExceptionContinueSearch;
    }
    hostgame::detail::t_raising = 0;
    ::RtlUnwindEx(a_establisherFrame, const_cast<char*>(hostgame_GameFaultResume), a_record,
                  reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(code)), a_context, a_dispatch->HistoryTable);
    return ExceptionContinueSearch;  // RtlUnwindEx does not return
}

}  // extern "C"

// std::uint32_t hostgame_CallCatchingGameFaults(body = rcx, context = rdx)
// 40 bytes keep the stack aligned to 16 at the call. The unwind restores the stack pointer the
// prologue left, so the resume label ends the frame the same way as the return.
asm(R"(
    .text
    .globl hostgame_CallCatchingGameFaults
    .def hostgame_CallCatchingGameFaults; .scl 2; .type 32; .endef
    .globl hostgame_GameFaultResume
    .p2align 4
hostgame_CallCatchingGameFaults:
    .seh_proc hostgame_CallCatchingGameFaults
    .seh_handler hostgame_CatchGameFault, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
hostgame_GameFaultResume:
    addq $40, %rsp
    retq
    .seh_endproc
)");
