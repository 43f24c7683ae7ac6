# Optimised 32-bit Linux build of the benchmarks, for their 32-bit figures where 32-bit Wine
# cannot run the win32 ones; without the reference libraries (their 64-bit figures stand).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
set(QUILOR_TARGET bench)
set(QUILOR_BENCH_OWN_ONLY ON)
