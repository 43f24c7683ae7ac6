# Optimised Linux build for the benchmark programs (no sanitizers).
set(QUILOR_TARGET bench)
