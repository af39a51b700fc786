/* A small host: calls the four functions on sample text and prints what
   comes back. Results are copied before the next call that writes the same
   buffer, as every host must. */
#include <stdio.h>
#include <string.h>

#include "tessora.h"

static void show(const char* label, const char* argument, const char* result) {
    printf("%-16s %-24s -> %s\n", label, argument, result);
}

int main(void) {
    const char* sample = "Hello, Tessora!";
    char encoded[128];

    strcpy(encoded, GetBase64Encode(sample));
    show("GetBase64Encode", sample, encoded);
    show("GetBase64Decode", encoded, GetBase64Decode(encoded));

    strcpy(encoded, GetBase32Encode(sample));
    show("GetBase32Encode", sample, encoded);
    show("GetBase32Decode", encoded, GetBase32Decode(encoded));

    /* Lenient decoding: padding is optional, "=" inside the text does not
       stop it. */
    show("GetBase64Decode", "Zm9vYg", GetBase64Decode("Zm9vYg"));
    show("GetBase32Decode", "MZXW6===MY======", GetBase32Decode("MZXW6===MY======"));
    return 0;
}
