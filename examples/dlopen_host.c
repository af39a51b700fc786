/* A host that finds the library at run time, as a plug-in loader or a
   scripting runtime does: nothing is resolved at link time, so the four
   functions are looked up by name in the loaded object. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef const char* (*TessoraFunction)(const char*);

static void* library;

static TessoraFunction lookup(const char* name) {
    void* symbol = dlsym(library, name);
    TessoraFunction function;
    if (symbol == NULL) {
        fprintf(stderr, "error: %s not found: %s\n", name, dlerror());
        exit(1);
    }
    /* ISO C has no conversion from an object pointer to a function pointer;
       POSIX guarantees that the representations agree, so copy the bits. */
    memcpy(&function, &symbol, sizeof function);
    return function;
}

/* The returned text lives in a library buffer that the next call of the same
   pair overwrites, so anything kept for later is copied first. */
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

int main(int argc, char** argv) {
    const char* sample = "Hello, Tessora!";
    TessoraFunction base32_decode, base32_encode, base64_decode, base64_encode;
    char *base64, *base32, *from_base64, *from_base32;

    if (argc != 2) {
        fprintf(stderr, "usage: %s path/to/libtessora.so\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "error: %s\n", dlerror());
        return 1;
    }
    base32_decode = lookup("GetBase32Decode");
    base32_encode = lookup("GetBase32Encode");
    base64_decode = lookup("GetBase64Decode");
    base64_encode = lookup("GetBase64Encode");

    /* Both encoders write one buffer: without the first copy, the Base32
       call would overwrite the Base64 text. */
    base64 = keep(base64_encode(sample));
    base32 = keep(base32_encode(sample));
    show("GetBase64Encode", sample, base64);
    show("GetBase32Encode", sample, base32);

    from_base64 = keep(base64_decode(base64));
    from_base32 = keep(base32_decode(base32));
    show("GetBase64Decode", base64, from_base64);
    show("GetBase32Decode", base32, from_base32);

    /* The library converts no character set: these are the UTF-8 bytes of
       "h\u00e9llo" because that is what this host hands over. */
    show("GetBase64Encode", "UTF-8 h%C3%A9llo", base64_encode("h\xc3\xa9llo"));
    /* 41 00 42 in the buffer; a C-string reader sees only "A". */
    show("GetBase64Decode", "QQBC", base64_decode("QQBC"));

    free(base64);
    free(base32);
    free(from_base64);
    free(from_base32);
    /* Every pointer handed out becomes invalid here. */
    dlclose(library);
    return 0;
}
