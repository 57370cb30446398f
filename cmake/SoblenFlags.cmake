add_compile_options(-Wall -Wextra)

# Release builds optimise for speed where the time goes, the filter's row
# loops (cmake/SoblenSourceFlags.cmake gives them -O3), and take -O2
# elsewhere, which is as fast there and keeps the module smaller.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Single and double precision must round as the filter expects:
    # no x87 extended precision anywhere.
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
  # Self-contained binaries: the GCC, C++ and thread runtimes are linked in,
  # so only system DLLs are imported.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Every function and object in a section of its own, so that the module's
  # link can leave out what it never reaches.
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

if(SOBLEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
