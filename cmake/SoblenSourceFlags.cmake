# Per-file flags, chosen by the file's name, for the sources of the core and
# the module; every other file takes the build type's own (-O2 in release
# builds, cmake/SoblenFlags.cmake). Applied once every folder has added its
# sources.
function(soblen_source_flags)
  set(x86 FALSE)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    set(x86 TRUE)
  endif()
  # The row loops take -O3 in release builds: the networks are unrolled
  # whole only there, and at -O2 a 7 x 7 pass takes 1.3 to 1.7 times as long.
  set(rowLoops $<$<CONFIG:Release>:-O3>)
  # Code that runs once a call or at a person's pace, the entry and the
  # dialog, none of it a loop over samples, is built for size: it saves
  # 3.5 KiB of each module and no time that a run shows. The work memory and
  # the handle services, which a pass calls as it runs, are not among them.
  set(onceACall hostWarningText identifyHost dllMain_win32 pluginMain filterRun capabilityCheck_win32
    hostWarning_win32 zoomSteps aboutBox_win32 dialogPlacement_win32 parameterControls_win32
    parametersDialog_win32 previewControl_win32)
  foreach(target soblen_core Soblen)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(name ${source} NAME)
      set(flags "")
      if(name MATCHES "Avx2\\.cpp$")
        # Code for processors that have AVX2, called only when this one does
        # (filter/rankDispatch.h). The rank kernels are vectors written out
        # by hand: what the compiler would vectorise on its own there are the
        # few short loops over a row's edges, at much cost in size and none
        # in speed. Release builds emit nothing of the standard library's
        # here that another file could take in place of its own.
        set(flags ${rowLoops} -fno-tree-vectorize)
        if(x86)
          list(APPEND flags -mavx2)
        endif()
      elseif(name MATCHES "Sse2\\.cpp$")
        # SSE2 is every x86 build's baseline (the 32-bit one's by its global
        # -msse2); vectors written out by hand, as for AVX2.
        set(flags ${rowLoops} -fno-tree-vectorize)
      elseif(name MATCHES "Scalar\\.cpp$" OR name MATCHES "^(fastRankHistogram|sampleRows)\\.cpp$")
        # The other row loops, which the compiler vectorises where it can.
        set(flags ${rowLoops})
      else()
        get_filename_component(stem ${source} NAME_WE)
        if(stem IN_LIST onceACall)
          set(flags $<$<CONFIG:Release>:-Os>)
        endif()
      endif()
      if(flags)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${flags}")
      endif()
    endforeach()
  endforeach()
endfunction()
