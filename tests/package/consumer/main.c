/* A program built outside the project, against an installed or shipped
   Tessora: it sees only the public header and the library's link name. */
#include <stdio.h>
#include <string.h>

#include <tessora.h>

/* TESSORA_CALL is part of the pointer type, so the functions handed to expect() must be declared
   with it too. */
typedef const char* (TESSORA_CALL* Conversion)(const char*);

static int failures = 0;

/* A mismatch is counted and not fatal, so one run reports every conversion. The null test comes
   first because strcmp must not be given a null pointer. */
static void expect(const char* name, Conversion convert, const char* argument, const char* expected) {
    const char* result = convert(argument);
    if (result == NULL || strcmp(result, expected) != 0) {
        printf("FAIL: %s(\"%s\") gave \"%s\", expected \"%s\"\n", name, argument,
               result == NULL ? "(null)" : result, expected);
        failures++;
    } else {
        printf("ok: %s(\"%s\") = \"%s\"\n", name, argument, result);
    }
}

int main(void) {
    expect("GetBase64Encode", GetBase64Encode, "foobar", "Zm9vYmFy");
    expect("GetBase64Encode", GetBase64Encode, "f", "Zg==");
    expect("GetBase64Decode", GetBase64Decode, "Zm9vYmFy", "foobar");
    expect("GetBase64Decode", GetBase64Decode, "Zm9vYg", "foob");
    expect("GetBase32Encode", GetBase32Encode, "foobar", "MZXW6YTBOI======");
    /* The 8 bits of "f" fill two 5-bit characters with two zero bits added, 01100 and 11000, or M
       and Y; six "=" complete the group of 8. */
    expect("GetBase32Encode", GetBase32Encode, "f", "MY======");
    expect("GetBase32Decode", GetBase32Decode, "MZXW6YTBOI======", "foobar");
    /* Seven characters carry 35 bits: 4 bytes, with 3 bits dropped. */
    expect("GetBase32Decode", GetBase32Decode, "MZXW6YQ", "foob");
    if (failures != 0) {
        printf("%d conversion(s) wrong\n", failures);
        return 1;
    }
    puts("consumer: all conversions right");
    return 0;
}
