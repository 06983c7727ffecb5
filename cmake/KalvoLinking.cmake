# How kalvo, kalvo-check and kalvo-lsp are linked. A build runs kalvo (and kalvo-check)
# once for every source, and most sources are a few hundred lines: a run must start about
# as cheaply as it reads. Against the shared C++ runtime the dynamic linker resolves
# hundreds of its symbols at every start, which costs a short run more than its reading;
# so the C++ runtime (libstdc++ and libgcc) is linked into the programs, the C library
# stays shared (Debian's packages and its security updates of it keep working), unused
# sections of the runtime are left out, and no library is named that the programs do not
# call. The Windows build links everything statically anyway (its toolchain file).
#
# A sanitizer build keeps the shared runtime: the sanitizers' own runtime intercepts parts
# of it (exceptions, operator new), which a copy inside the program would hide.
option(KALVO_STATIC_CXX_RUNTIME "Link the C++ runtime into the programs (GCC and Clang, not Windows)" ON)

function(kalvo_link_program target)
  if(NOT KALVO_STATIC_CXX_RUNTIME OR WIN32 OR CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR
     NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections
                      -Wl,--as-needed)
endfunction()

# The sections that --gc-sections can leave out: one a function and one a variable.
function(kalvo_compile_for_linking target)
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()
