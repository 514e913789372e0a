#pragma once
// The marketplace's pages in the simulator: product pages, shop and category listing pages,
// the security-check (lock) page.

#include <httplib.h>

namespace simulator {

void RegisterMarketPages(httplib::Server& server);

} // namespace simulator
