# Cross build of the same programs as 64-bit Windows programs: it runs the
# Windows tests on machines whose kernel cannot run 32-bit programs.
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Doubles are in SSE2 registers here anyway. A handle or pointer squeezed into
# 32 bits is a fault here that the 32-bit build cannot show.
set(CMAKE_C_FLAGS_INIT "-Werror=pointer-to-int-cast -Werror=int-to-pointer-cast")
set(CMAKE_CXX_FLAGS_INIT "-Werror=int-to-pointer-cast")
