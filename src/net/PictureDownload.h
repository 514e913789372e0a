#pragma once
// The settings and the verdict of a picture download, shared by DownloadBytes and
// DownloadBatch: a plain GET of the whole address (http or https, redirects followed, the
// cookie store attached) within a time-out, whose answer counts only below status 400.

#include "net/Fetch.h"

#include <curl/curl.h>

#include <string>

namespace net {

class CurlTransfer;

// Sets `transfer` up to fetch `url` within timeoutSeconds (60 when 0 or less).
void SetUpPictureDownload(CurlTransfer& transfer, const std::string& url, int timeoutSeconds);

// The picture once `transfer` ended with `code`: empty bytes on any failure.
PictureAnswer PictureDownloadAnswer(CurlTransfer& transfer, CURLcode code);

} // namespace net
