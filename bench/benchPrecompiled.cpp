// The source the shared precompiled header of the benchmarks is made with.
