/*
 * Tessora: Base32 and Base64 (RFC 4648) for any host that can call C.
 *
 * Each function takes a NUL-terminated string and returns a NUL-terminated
 * string owned by the library. The returned pointer stays valid until the
 * next call that writes the same result buffer:
 *   - GetBase32Encode and GetBase64Encode share one buffer,
 *   - GetBase32Decode and GetBase64Decode share the other.
 * Do not free it or write through it; copy it if you need it for longer.
 *
 * Decoding never rejects input: characters outside the alphabet (white space
 * and line breaks included) count as "A", padding is optional, and "=" only
 * suppresses the byte it completes. A decoded result may contain zero bytes;
 * a C-string reader stops at the first one.
 *
 * A null argument is read as empty text. Running out of memory leaves both
 * buffers as they were and is reported as std::bad_alloc (Linux) or as the
 * structured exception STATUS_NO_MEMORY, 0xC0000017 (Windows).
 */
#ifndef TESSORA_H
#define TESSORA_H

/* stdcall only where the DLL uses it: GCC would honour it on 32-bit Linux
   too and change that platform's calling convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define TESSORA_CALL __stdcall
#else
#define TESSORA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

const char* TESSORA_CALL GetBase32Decode(const char* text);
const char* TESSORA_CALL GetBase32Encode(const char* bytes);
const char* TESSORA_CALL GetBase64Decode(const char* text);
const char* TESSORA_CALL GetBase64Encode(const char* bytes);

#ifdef __cplusplus
}
#endif

#endif
