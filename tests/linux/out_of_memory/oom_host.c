/* A C host that makes the library run out of memory: it allocates SIZE
 * bytes of data, then caps its own address space at what it uses now plus
 * half of SIZE, which the library's copy of the argument alone exceeds.
 * It prints "calling" just before the call, so that a failure of the host's
 * own allocations cannot pass for the library's. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include "tessora.h"

static unsigned long long VirtualSize(void) {
    unsigned long long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == NULL || fscanf(statm, "%llu", &pages) != 1) {
        perror("/proc/self/statm");
        exit(3);
    }
    fclose(statm);
    return pages * 4096ull;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s SIZE\n", argv[0]);
        return 2;
    }
    size_t size = strtoull(argv[1], NULL, 10);
    char* data = malloc(size + 1);
    if (data == NULL) {
        fprintf(stderr, "the host could not allocate its data\n");
        return 3;
    }
    memset(data, 'a', size);
    data[size] = '\0';
    /* Loads the library and lets it set itself up before the cap. */
    GetBase64Encode("a");
    struct rlimit cap;
    cap.rlim_cur = cap.rlim_max = VirtualSize() + size / 2;
    if (setrlimit(RLIMIT_AS, &cap) != 0) {
        perror("setrlimit");
        return 3;
    }
    printf("calling\n");
    fflush(stdout);
    const char* text = GetBase64Encode(data);
    printf("returned %zu characters\n", strlen(text));
    return 0;
}
