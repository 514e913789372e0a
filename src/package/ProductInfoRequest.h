#pragma once
// Fetches one product with a JSON operation: the credential rotation and retries of the offer
// request, with its log lines, and two mends tried once with the same credential before it
// rotates: a refused member token is renewed, and a product that is not in the app's pushed
// list is pushed. A product that gave up gets one more line with the gateway's code and what to
// do about it.

#include "package/ProductApi.h"
#include "package/ProductInfoAnswer.h"
#include "package/WorkerContext.h"

#include <string>

namespace package {

// Fetches `offerId` with ctx.productApi into ctx.productInfo (none when no product came: no
// answer, or an error answer with every credential). False only when the run was stopped at a
// safe point.
bool RequestProductInfo(WorkerContext& ctx, const std::string& offerId);

// One signed request of `offerId` with the credential, with the member's token of
// ctx.tokens when there is one; `tokenUsed` receives it.
bool FetchProductInfoOnce(WorkerContext& ctx, const std::string& offerId,
                          const ApiCredential& credential, ProductInfoAnswer& answer,
                          std::string& tokenUsed);

// The log line (GBK, ending in "\r\n") of a product that gave up with `answer`.
std::string GaveUpAdviceLine(int threadNumber, int productNumber, const ProductInfoAnswer& answer,
                             ProductApi api);

} // namespace package
