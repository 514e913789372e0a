#include "collect/Collector.h"

#include "text/Gbk.h"
#include "text/TextOps.h"

namespace collect {

using namespace text::literals;

void Collector::crawlListing(int threadNumber) {
    static const std::string kThread = "  线程："_gbk, kReading = "  正在读取宝贝列表 第：  "_gbk,
                             kPage = " 页\r\n"_gbk, kExtracted = "  读取成功，成功提取了：  "_gbk,
                             kProducts = "  个宝贝\r\n"_gbk,
                             kDone = "  宝贝下载完成 【共提取了：  "_gbk,
                             kDoneEnd = "  个宝贝】\r\n"_gbk;
    const std::string thread = kThread + std::to_string(threadNumber);
    // The record belongs to this crawl: an add-to-list clicked while it waits for a page is
    // refused, so neither the mode nor the page range changes under it.
    while (crawl_.pagesRead < crawl_.pageTotal && !cancelled()) {
        const long long number = ++crawl_.pagesRead;
        const FetchedPage page = fetchPage(ListingPageAddress(crawl_.mode, crawl_, number));
        pumpEvents();
        if (cancelled())
            break;
        log(thread + kReading + std::to_string(number) + " /" + std::to_string(crawl_.pageTotal) +
            kPage);

        ListingExtract extract = extractListing(page);
        if (cancelled())
            break;
        // One append for the whole page: a view follows the list with one change per page.
        list_.append(withoutRepeats(std::move(extract.rows)));
        pumpEvents();
        log(thread + kExtracted + std::to_string(list_.count()) + kProducts);
        showRowCount();
        if (crawl_.pagesRead == crawl_.pageTotal)
            log(kDone + std::to_string(list_.count()) + kDoneEnd);
        pumpEvents();
        if (crawl_.pagesRead < crawl_.pageTotal && endOnStop())
            break;
    }
}

ListingExtract Collector::extractListing(const FetchedPage& page) {
    ListingExtract extract = extractOffWindow(std::string(CutAtPager(text::PageText(page.bytes))));
    const bool found = extract.linkMatches > 0;
    // No layout comes before the first.
    if (!page.inBrowser || cancelled() || (found && extract.format == ListingFormat::Ordinary))
        return extract;
    const std::string other = otherForm();
    if (other.empty())
        return extract;
    ListingExtract earlier = extractOffWindow(std::string(CutAtPager(other)),
                                              found ? std::optional(extract.format) : std::nullopt);
    return earlier.linkMatches > 0 ? earlier : extract;
}

} // namespace collect
