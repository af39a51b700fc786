/*
 * Turns std::bad_alloc from an entry point into true, leaving *result untouched; other exceptions
 * pass through.
 */
#include <new>

#include "fault_injection/fault_injection.h"

namespace tessora_test {

bool CallReportsOutOfMemory(EntryPoint entryPoint, const char* argument, const char** result) {
    try {
        *result = entryPoint(argument);
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

}  // namespace tessora_test
