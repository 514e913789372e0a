#pragma once
// The picture library's process-wide state. It starts on first use with its limits set for a
// program whose workers each work on one picture at a time: one thread per pipeline, no cache
// of earlier operations, only the loaders that are fit for pictures from the internet, and none
// of the library's optional loader modules.

namespace imaging {

// Starts the library once; every call after the first returns at once. False when it could not
// start: no picture can then be read, and every picture stays as it came.
bool StartImaging();

// What the library keeps for the calling thread; called by a thread that used it before it ends.
void ReleaseImagingThreadState();

// Hands the memory that a finished picture freed back to the system. The picture library's
// threads allocate in arenas of their own, which otherwise keep what a large picture needed
// for as long as the process lives.
void ReturnFreedMemory();

} // namespace imaging
