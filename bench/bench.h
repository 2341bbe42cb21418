#pragma once
// tarnix-bench: each benchmark registers a subcommand; `tarnix-bench KIND [ARGS...]` runs it.
// A subcommand prints its figures, the headline figure as its last line ("KIND: ..."); after it
// the program prints what the whole process used ("process: wall ..., cpu ..., instructions ...,
// load ...").
#include <string>

namespace tarn::bench {

using BenchFn = int (*)(int argc, char** argv);  // argv[0] is the subcommand's name

// Registers a subcommand; call from a static initialiser: `static bool reg = Register(...);`.
bool Register(const char* name, const char* usage, BenchFn fn);

// Wall-clock seconds since an arbitrary start (steady clock).
double NowSeconds();

// CPU seconds this process has used (user and system): steadier than the wall clock on a busy
// machine, where the wall time of the same work varies severalfold.
double CpuSeconds();

// Peak resident memory of this process in MB.
double PeakMemoryMB();

// Reads a whole file into `out`; false (with a message on stderr) when it cannot be read.
bool ReadWholeFile(const char* path, std::string& out);

}  // namespace tarn::bench
