# clang with libFuzzer and AddressSanitizer, for the fuzz targets (./quilor fuzz).
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_FLAGS_INIT "-fsanitize=fuzzer-no-link,address,undefined -g")
set(CMAKE_CXX_FLAGS_INIT "-fsanitize=fuzzer-no-link,address,undefined -g")
set(QUILOR_TARGET fuzz)
