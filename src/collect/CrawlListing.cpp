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
        const std::string page =
            text::PageText(browserPageFetch(ListingPageAddress(crawl_.mode, crawl_, number)));
        pumpEvents();
        if (cancelled())
            break;
        log(thread + kReading + std::to_string(number) + " /" + std::to_string(crawl_.pageTotal) +
            kPage);

        ListingExtract extract = extractOffWindow(std::string(CutAtPager(page)));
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
    }
}

} // namespace collect
