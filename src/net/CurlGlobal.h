#pragma once
// libcurl's process-wide set-up. A program's network session (NetworkSession) sets libcurl up
// before it starts any thread and tears it down at its end. Every network entry point also calls
// EnsureCurlReady, so that a caller without a session (a test program, a tool) still gets a
// library that is set up, and never twice: one set-up, one tear-down, and libcurl's own count of
// set-ups really returns to zero.

namespace net {

// Sets libcurl up unless it is set up already. Any thread.
void EnsureCurlReady();

// Tears libcurl down when EnsureCurlReady set it up. Only once no thread can use libcurl any
// more; a later EnsureCurlReady sets it up again.
void ReleaseCurl();

} // namespace net
