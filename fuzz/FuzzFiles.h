// What the fuzzers of the text-file readers share: the run of one input, a scratch
// directory of the process (made on first use, removed when the process ends; in
// $VEXALIB_FUZZ_TMP when set, else in /dev/shm when writable, else in $TMPDIR or /tmp),
// whole-file reads and writes, and the abort that reports a broken promise of a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::Fuzz {

// The process's own scratch directory (absolute, no trailing separator).
const std::string& ScratchDir();
// Removes every entry of the scratch directory (files a previous input left).
void ClearScratchDir();
void WriteBytes(const std::string& FileName, std::string_view Bytes);
// The file's bytes; "" when it cannot be read.
std::string ReadBytes(const std::string& FileName);
// The input as text for a report: control characters and bytes above 126 as \xNN.
std::string Printable(std::string_view Text);

// Runs Body on the input as text with the clock fixed (FixedClock.h); an exception of the
// library that leaves Body is a failure: "What: class: message".
void RunInput(const char* What, const uint8_t* Data, std::size_t Size, void (*Body)(const std::string& Input));

// Reports What and Detail on standard error and aborts (libFuzzer keeps the input).
[[noreturn]] void Fail(const char* What, const std::string& Detail);

}  // namespace vexa::Fuzz
