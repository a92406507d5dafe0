# Cross build of the 32-bit Windows programs, the delivered product.
set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Doubles in SSE2 registers, not the x87 unit's 80-bit ones: the geometry
# truncates floating-point values to pixels, and every target must round
# every intermediate result alike to produce the same pixels.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
