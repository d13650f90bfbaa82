#pragma once
// Process-wide settings made once when the program starts.

// A write beyond the file-size limit (ulimit -f) then fails with an error, reported like a
// full disk, instead of killing the program with SIGXFSZ in the middle of an output file.
void IgnoreFileSizeLimitSignal();
