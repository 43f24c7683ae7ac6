# Optimised 32-bit Linux build of the benchmarks, for their 32-bit figures where 32-bit Wine
# cannot run the win32 ones; without the reference libraries (their 64-bit figures stand).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-native32.cmake)
set(QUILOR_TARGET bench)
set(QUILOR_BENCH_OWN_ONLY ON)
