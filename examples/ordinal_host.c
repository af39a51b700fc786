/* A Windows host that binds by ordinal, as hosts do that cannot spell a
   name (or must not depend on one): the DLL's ordinals 1 to 4 are fixed. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The DLL is stdcall; calling it through a cdecl pointer would unbalance
   the stack on every call. */
typedef const char* (__stdcall *TessoraFunction)(const char*);

static const char* const names[4] = {
    "GetBase32Decode", "GetBase32Encode", "GetBase64Decode", "GetBase64Encode"};

static HMODULE library;

static FARPROC by_ordinal(int ordinal) {
    FARPROC by_number = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
    FARPROC by_name = GetProcAddress(library, names[ordinal - 1]);
    if (by_number == NULL || by_number != by_name) {
        fprintf(stderr, "error: ordinal %d is not %s\n", ordinal, names[ordinal - 1]);
        exit(1);
    }
    printf("ordinal %d is %s\n", ordinal, names[ordinal - 1]);
    return by_number;
}

static TessoraFunction as_function(FARPROC address) {
    TessoraFunction function;
    /* FARPROC is declared to return an integer, so a cast would draw
       -Wcast-function-type; the export really has this type. */
    memcpy(&function, &address, sizeof function);
    return function;
}

/* The next call of the same pair overwrites the returned text. */
static char* keep(const char* text) {
    size_t size = strlen(text) + 1;
    char* copy = malloc(size);
    if (copy == NULL) {
        fputs("error: out of memory\n", stderr);
        exit(1);
    }
    return memcpy(copy, text, size);
}

static void show(const char* name, const char* argument, const char* result) {
    printf("%s %s -> %s\n", name, argument, result);
}

int main(void) {
    const char* sample = "Hello, Tessora!";
    TessoraFunction base32_decode, base32_encode, base64_decode, base64_encode;
    char *base64, *base32, *from_base64, *from_base32;

    library = LoadLibraryA("Tessora.dll");
    if (library == NULL) {
        fprintf(stderr, "error: LoadLibraryA(Tessora.dll) failed: %lu\n", GetLastError());
        return 1;
    }
    base32_decode = as_function(by_ordinal(1));
    base32_encode = as_function(by_ordinal(2));
    base64_decode = as_function(by_ordinal(3));
    base64_encode = as_function(by_ordinal(4));

    base64 = keep(base64_encode(sample));
    base32 = keep(base32_encode(sample));
    show("GetBase64Encode", sample, base64);
    show("GetBase32Encode", sample, base32);

    from_base64 = keep(base64_decode(base64));
    from_base32 = keep(base32_decode(base32));
    show("GetBase64Decode", base64, from_base64);
    show("GetBase32Decode", base32, from_base32);

    /* Bytes pass through unconverted: UTF-8 in, Base64 of UTF-8 out. */
    show("GetBase64Encode", "UTF-8 h%C3%A9llo", base64_encode("h\xc3\xa9llo"));
    show("GetBase64Decode", "QQBC", base64_decode("QQBC"));

    free(base64);
    free(base32);
    free(from_base64);
    free(from_base32);
    FreeLibrary(library);
    return 0;
}
