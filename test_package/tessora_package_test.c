/* Calls each of the four functions of the packaged library through its
   header and fails on any result that is not the expected text. */
#include <stdio.h>
#include <string.h>

#include <tessora.h>

struct check {
    const char* name;
    const char* (TESSORA_CALL* convert)(const char*);
    const char* argument;
    const char* expected;
};

int main(void) {
    static const struct check checks[] = {
        {"GetBase64Encode", GetBase64Encode, "hello!?", "aGVsbG8hPw=="},
        {"GetBase64Decode", GetBase64Decode, "aGVsbG8hPw==", "hello!?"},
        {"GetBase32Encode", GetBase32Encode, "hello!?", "NBSWY3DPEE7Q===="},
        {"GetBase32Decode", GetBase32Decode, "NBSWY3DPEE7Q====", "hello!?"},
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof checks / sizeof checks[0]; ++i) {
        const struct check* c = &checks[i];
        const char* result = c->convert(c->argument);
        if (result == NULL || strcmp(result, c->expected) != 0) {
            printf("FAIL: %s(\"%s\") gave \"%s\", expected \"%s\"\n", c->name, c->argument,
                   result == NULL ? "(null)" : result, c->expected);
            ++failures;
        }
    }
    if (failures != 0) {
        return 1;
    }
    puts("tessora package: all conversions right");
    return 0;
}
