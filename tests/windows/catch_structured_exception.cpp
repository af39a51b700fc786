// Tessora.dll reports running out of memory as the structured exception
// STATUS_NO_MEMORY. GCC has no __try/__except, so a vectored handler, which
// sees the exception before any frame-based handler, brings control back to
// a setjmp point taken just before the call. Nothing of the DLL's frames is
// left to clean up by then: it has released what the call allocated before
// raising.
//
// On x64 MinGW's setjmp asks msvcrt's longjmp to unwind the frames between,
// by table, which from inside the exception dispatcher is not to be relied
// on; there the jump is GCC's own, which restores the registers and unwinds
// nothing. x64 has no chain of frame-based handlers in the TEB to restore.
#include <gtest/gtest.h>
#include <windows.h>

#include <csetjmp>

#include "fault_injection/fault_injection.h"

namespace tessora_test {

namespace {

constexpr DWORD kStatusNoMemory = 0xC0000017;

// Written before setjmp and not changed until after the jump, or volatile.
volatile bool callInProgress = false;
DWORD callingThread = 0;
volatile DWORD raisedFlags = 0;
volatile DWORD raisedParameters = 0;
void* handlerChainBeforeCall = nullptr;

#if defined(_WIN64)
void* callSite[5];
#define TESSORA_SET_CALL_SITE() __builtin_setjmp(callSite)
#define TESSORA_RETURN_TO_CALL_SITE() __builtin_longjmp(callSite, 1)

// No such chain on x64: unwinding is by table.
void* HandlerChain() { return nullptr; }
#else
std::jmp_buf callSite;
#define TESSORA_SET_CALL_SITE() setjmp(callSite)
#define TESSORA_RETURN_TO_CALL_SITE() std::longjmp(callSite, 1)

// The head of the thread's chain of frame-based handlers, the first word of
// its TEB. Read directly: GCC 12 takes NtCurrentTeb()'s inline fs read for
// an out-of-bounds access (-Warray-bounds).
void* HandlerChain() {
    void* head = nullptr;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}
#endif

LONG CALLBACK ReturnToCallSite(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    // Any other exception, or one on another thread or outside the call, is
    // not ours to handle: jumping would land in a frame that is gone.
    if (!callInProgress || GetCurrentThreadId() != callingThread ||
        record.ExceptionCode != kStatusNoMemory) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    callInProgress = false;
    raisedFlags = record.ExceptionFlags;
    raisedParameters = record.NumberParameters;
    // Vectored handlers run before the dispatcher registers any frame of
    // its own, and should one be there, msvcrt's longjmp unwinds back to the
    // chain that setjmp saw; the call site checks that it did.
    TESSORA_RETURN_TO_CALL_SITE();
}

// Removes the handler however the call ends.
class VectoredHandler {
public:
    VectoredHandler() : handle_(AddVectoredExceptionHandler(1, ReturnToCallSite)) {}
    ~VectoredHandler() {
        if (handle_ != nullptr) RemoveVectoredExceptionHandler(handle_);
    }
    VectoredHandler(const VectoredHandler&) = delete;
    VectoredHandler& operator=(const VectoredHandler&) = delete;
    bool installed() const { return handle_ != nullptr; }

private:
    void* handle_;
};

}  // namespace

bool CallReportsOutOfMemory(EntryPoint entryPoint, const char* argument, const char** result) {
    const VectoredHandler handler;
    if (!handler.installed()) {
        ADD_FAILURE() << "AddVectoredExceptionHandler failed (error " << GetLastError() << ")";
        return false;
    }
    callingThread = GetCurrentThreadId();
    handlerChainBeforeCall = HandlerChain();
    if (TESSORA_SET_CALL_SITE() != 0) {
        // A chain still pointing into the abandoned frames would send the
        // next exception of this thread into freed stack.
        EXPECT_EQ(HandlerChain(), handlerChainBeforeCall) << "the jump left frame-based handlers behind";
        // The library documents the exception as non-continuable and without
        // parameters; a host's filter may rely on both.
        EXPECT_TRUE((raisedFlags & EXCEPTION_NONCONTINUABLE) != 0)
            << "STATUS_NO_MEMORY was raised as a continuable exception (flags " << raisedFlags << ")";
        EXPECT_EQ(raisedParameters, 0u) << "STATUS_NO_MEMORY was raised with parameters";
        return true;
    }
    callInProgress = true;
    *result = entryPoint(argument);
    callInProgress = false;
    return false;
}

}  // namespace tessora_test
