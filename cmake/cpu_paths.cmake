# The compile options of a SIMD path's source files, the same for every
# subsystem: each fast path's files get exactly its own instruction set (the
# rest of the 32-bit code none, so that it runs on a CPU without SSE2), and
# the scalar reference is built without vectorisation, so that it stays a
# plain loop. The names are those of the path lists (cpu/dispatch.h).
#
#   zepho_path_sources(PATH FILE...)   PATH: c, sse2, sse41, avx2 or avx512
function(zepho_path_sources path)
  set(options_c -fno-tree-vectorize)
  set(options_sse2 -msse2)
  set(options_sse41 -msse4.1)
  set(options_avx2 -mavx2)
  set(options_avx512 -mavx512f -mavx512bw)
  if(NOT DEFINED options_${path})
    message(FATAL_ERROR "zepho_path_sources: no path named '${path}' (c, sse2, sse41, avx2, avx512)")
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options_${path}}")
endfunction()
