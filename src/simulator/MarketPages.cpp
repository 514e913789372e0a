#include "simulator/MarketPages.h"

namespace simulator {

void RegisterMarketPages(httplib::Server&) {}

} // namespace simulator
