#pragma once
// What one package worker owns for a whole run, and what it asks of the run that hosts it.

#include "net/Cancellation.h"
#include "package/FailureCause.h"
#include "rules/ShopReady.h"
#include "xml/XmlDocument.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {
class ConnectionPool;
}

namespace package {

class AccessTokenSource;
class AclRefusalCount;
enum class ProductApi;

struct ApiCredential {
    std::string appKey;
    std::string appSecret;
};
using ApiCredentialList = std::vector<ApiCredential>;

// The description-picture settings, read each time a product reaches the picture step.
struct DescriptionPictureOptions {
    bool download = false;   // download the pictures of the description
    bool taobaoOnly = false; // only addresses that contain "taobao"
    int failurePolicy = 0;   // 1 keep, 2 delete, 3 retry then delete
};

// Implemented by the run controller. Every call may come from any worker thread.
class WorkerHost {
public:
    virtual ~WorkerHost() = default;
    // Appends an operation log line: the time text is put in front of `message` (GBK, ending
    // in "\r\n"). Returns once the line is shown.
    virtual void log(const std::string& message) = 0;
    // A safe point: waits while the run is paused. False when the run was stopped; the worker
    // then leaves without writing anything more.
    virtual bool safePoint() = 0;
    // Settings read at the moment a step uses them.
    virtual int packageType() = 0;
    virtual DescriptionPictureOptions descriptionPictureOptions() = 0;
    // Square main pictures, small and repeated description pictures: all off unless a host
    // says otherwise.
    virtual rules::PictureCare pictureCare() { return {}; }
    // SaveDirectory followed by PackageBaseName: the folder of the run's pictures.
    virtual std::string pictureFolder() = 0;
};

struct WorkerContext {
    WorkerContext(int threadNumber, WorkerHost& host, const ApiCredentialList& credentials,
                  std::string gatewayHost)
        : threadNumber(threadNumber), host(host), credentials(credentials),
          gatewayHost(std::move(gatewayHost)) {}

    const int threadNumber; // 1 to 5, in start order
    WorkerHost& host;
    const ApiCredentialList& credentials;
    const std::string gatewayHost; // Open API gateway host, may carry :port

    int productNumber = 0; // m: the 1-based number of the current product, 0 before the first
    int productTotal = 0;  // ProductTotal of the run
    int credentialCursor = 0;
    int retryCount = 0;
    int fetchTimeoutSeconds = 0;    // Open API requests; 0 means 90 seconds
    int pictureTimeoutSeconds = 60; // picture downloads
    // The run's stop: it aborts the worker's request or download in flight. None: not stoppable.
    net::Cancellation* cancellation = nullptr;
    // The run's count of answers that refused the interface for want of permission; none: not
    // counted.
    AclRefusalCount* aclRefusals = nullptr;
    // The run's kept connections. None: every request and download opens a connection of its
    // own, and a product's pictures come one after the other.
    std::shared_ptr<net::ConnectionPool> connections;
    // How many of a product's pictures are fetched at a time (with connections only).
    int picturesAtOnce = 1;
    xml::XmlDocument document;
    // Why the current product cannot produce a row; none while it still may.
    std::optional<ProductFailure> failure;
    // The operation that fetches products; with a JSON one, its product lands in productInfo
    // (none when no product came) instead of the document.
    ProductApi productApi{};
    std::shared_ptr<const nlohmann::json> productInfo;
    // The member's access tokens of the app keys; none: requests carry no token.
    AccessTokenSource* tokens = nullptr;
};

} // namespace package
