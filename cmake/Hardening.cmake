# Exploit mitigations that the loaders read from the shipped library's own
# headers; tests/package/check_hardening.sh fails a build, and every release
# archive, whose library lacks one of them.
#
# Tessora.dll, both machines:
#   --dynamicbase   DYNAMIC_BASE: ASLR may move the DLL. Only meaningful with
#                   base relocations, which ld then keeps in .reloc.
#   --nxcompat      NX_COMPAT: data pages are never executable.
# 32-bit only:
#   --no-seh        NO_SEH: the image holds no structured exception handler.
#                   A host that requires SafeSEH refuses any 32-bit module
#                   that has neither this bit nor a SafeSEH handler table, and
#                   GNU ld cannot write such a table. The bit is true: nothing
#                   in the DLL links itself into the fs:[0] handler chain (the
#                   check scans the code for it); out of memory is raised with
#                   RaiseException, whose handlers are the host's, and libgcc
#                   unwinds with DWARF-2 tables, not SEH.
# x64 only:
#   --high-entropy-va  HIGH_ENTROPY_VA: ASLR may use the whole 64-bit space.
#
# binutils 2.40 already sets all of these but NO_SEH by default; they are
# spelled out so that an older or differently configured ld cannot drop them
# silently.
#
# libtessora.so:
#   -z relro -z now    full RELRO: every symbol is bound at load time, so the
#                      GOT can be made read-only along with the rest of RELRO.
#   -z noexecstack     PT_GNU_STACK without PF_X, whatever an object says.
if(WIN32)
  if(TESSORA_WINDOWS_X64)
    target_link_options(tessora PRIVATE -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
  else()
    target_link_options(tessora PRIVATE -Wl,--dynamicbase,--nxcompat,--no-seh)
  endif()
else()
  target_link_options(tessora PRIVATE -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
endif()
