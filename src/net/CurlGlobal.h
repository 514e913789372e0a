#pragma once
// libcurl's process-wide set-up. The program's entry point calls curl_global_init before it
// starts any thread; every network entry point also calls EnsureCurlReady, so that a caller
// that forgot (a test program, a tool) still gets a library that is set up exactly once.

namespace net {

void EnsureCurlReady();

} // namespace net
