// Loads the same ~200 KB offer.get answer with XmlDocument and with pugixml, and measures the
// reading of an answer the way the offer record mapping does it (single fields by path,
// repeated elements consumed by removal).

#include "OfferAnswerText.h"
#include "text/Gbk.h"
#include "xml/XmlDocument.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using xml::XmlDocument;
using xml_bench::kToReturn;

// Built on the first call and kept for the whole run, so generating the answer is never part of a
// timed loop and every benchmark reads identical bytes.
const std::string& Answer() {
    static const std::string answer = xml_bench::OfferAnswerText();
    return answer;
}

const std::string& AnswerForPugixml() {
    static const std::string answer = xml_bench::OfferAnswerText(true);
    return answer;
}

// The reads of the offer mapping (type 4 block) and of the picture step, building the same
// kinds of texts. Returns the total size of what was read, so nothing is optimised away.
std::size_t ReadLikeTheMapping(XmlDocument& doc) {
    // Each repeated element is consumed the way the mapping does it: read the fields of the first
    // match of a path, then remove that element, until childCount reports zero for the path.
    const std::string p = kToReturn + "/";
    std::string record =
        doc.textAt(p + "subject") + doc.textAt(p + "amount") + doc.textAt(p + "productUnitWeight");
    std::string features;
    while (doc.childCount(p + "productFeatureList") > 0) {
        features += "\"\"" + doc.textAt(p + "productFeatureList/fid") + "\"\":\"\"" +
                    doc.textAt(p + "productFeatureList/value") + "\"\",";
        doc.removeAt(p + "productFeatureList");
    }
    std::string ranges;
    while (doc.childCount(p + "priceRanges") > 0) {
        ranges +=
            doc.textAt(p + "priceRanges/range") + ",," + doc.textAt(p + "priceRanges/price") + ";";
        doc.removeAt(p + "priceRanges");
    }
    // The price ranges are folded into `features` here, so the returned total counts them through
    // `features.size()`.
    features += ranges + doc.textAt(p + "unit") + doc.textAt(p + "retailPrice/amount");
    std::string skus;
    while (doc.childCount(p + "skuArray") > 0) {
        const std::string feature =
            doc.textAt(p + "skuArray/fid") + doc.textAt(p + "skuArray/value");
        while (doc.childCount(p + "skuArray/children") > 0) {
            const std::string c = p + "skuArray/children/";
            skus += feature + doc.textAt(c + "fid") + doc.textAt(c + "value") +
                    doc.textAt(c + "specId") + doc.textAt(c + "price") +
                    doc.textAt(c + "retailPrice") + doc.textAt(c + "canBookCount") +
                    doc.textAt(c + "saleCount") + "},";
            doc.removeAt(p + "skuArray/children");
        }
        // A SKU without children carries its sale counts directly; this loop runs while a
        // saleCount text is non-empty, since an empty text is what a missing path reads as.
        while (!doc.textAt(p + "skuArray/saleCount").empty()) {
            skus +=
                feature + doc.textAt(p + "skuArray/specId") + doc.textAt(p + "skuArray/saleCount");
            doc.removeAt(p + "skuArray/saleCount");
        }
        doc.removeAt(p + "skuArray");
    }
    std::string pictures;
    std::vector<std::string> names;
    // The loop tests and removes by the name "3216", while the reads go by position: "@1" is the
    // first child of skuPics and "@1/@1" its first child.
    while (doc.childCount(p + "skuPics/3216") > 0) {
        doc.childNames(p + "skuPics/@1", names);
        pictures += (names.empty() ? "" : names.front()) + doc.textAt(p + "skuPics/@1/@1");
        doc.removeAt(p + "skuPics/3216");
    }
    for (const char* field : {"amountOnSale", "postCategryId", "sendGoodsId", "freightTemplateId",
                              "termOfferProcess", "isSkuTradeSupported"})
        record += doc.textAt(p + field);
    record += doc.textAt(p + "details");
    while (doc.childCount(p + "imageList") > 0) {
        record += doc.textAt(p + "imageList/originalImageURI");
        doc.removeAt(p + "imageList");
    }
    // `ranges` is left out because its text was already appended to `features`.
    return record.size() + features.size() + skus.size() + pictures.size();
}

void BM_XmlDocumentLoad(benchmark::State& state) {
    const std::string& answer = Answer();
    XmlDocument doc; // reused, as a worker reuses its document
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.load(answer, true, true));
    // Gives a throughput figure; the counters below describe the document left by the last load.
    state.SetBytesProcessed(state.iterations() * answer.size());
    state.counters["inputKB"] = answer.size() / 1024.0;
    state.counters["nodes"] = doc.nodeCount();
    state.counters["nodeTableKB"] = doc.nodeTableBytes() / 1024.0;
    state.counters["textKB"] = doc.textBytes() / 1024.0;
    // Sizes relative to the input, e.g. a node table of 300 KB for a 200 KB answer gives 1.5.
    state.counters["table/input"] = double(doc.nodeTableBytes()) / answer.size();
    state.counters["(table+text)/input"] =
        double(doc.nodeTableBytes() + doc.textBytes()) / answer.size();
}
BENCHMARK(BM_XmlDocumentLoad)->Unit(benchmark::kMicrosecond);

void BM_PugixmlParseSameBytes(benchmark::State& state) {
    // pugixml refuses "<3216>" as a name and stops there, near the end of the answer.
    const std::string& answer = Answer();
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    for (auto _ : state) {
        result = doc.load_buffer(answer.data(), answer.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
    state.counters["ok"] = bool(result);
    // `offset` is the byte where pugixml stopped, so 190 000 of 200 000 bytes reads as 95%.
    state.counters["stoppedAt%"] = result ? 100.0 : 100.0 * result.offset / answer.size();
}
BENCHMARK(BM_PugixmlParseSameBytes)->Unit(benchmark::kMicrosecond);

void BM_PugixmlParseWholeAnswer(benchmark::State& state) {
    // The same answer with the colour-picture elements named "c3216": pugixml parses it all.
    const std::string& answer = AnswerForPugixml();
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    for (auto _ : state) {
        result = doc.load_buffer(answer.data(), answer.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
    state.counters["ok"] = bool(result);
}
BENCHMARK(BM_PugixmlParseWholeAnswer)->Unit(benchmark::kMicrosecond);

void BM_Utf8ToGbkOfTheAnswer(benchmark::State& state) {
    const std::string& answer = Answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::Utf8ToGbk(answer));
    state.SetBytesProcessed(state.iterations() * answer.size());
}
BENCHMARK(BM_Utf8ToGbkOfTheAnswer)->Unit(benchmark::kMicrosecond);

void BM_XmlDocumentLoadWithoutConversion(benchmark::State& state) {
    // Declared gb2312: the bytes are parsed as they are.
    static const std::string answer = [] {
        std::string text = text::Utf8ToGbk(Answer());
        const std::string from = "encoding=\"UTF-8\" standalone=\"yes\"";
        // The declaration must be present: if find returns npos, std::string::replace throws
        // std::out_of_range.
        text.replace(text.find(from), from.size(), "encoding=\"gb2312\"");
        return text;
    }();
    XmlDocument doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.load(answer, true, true));
    state.SetBytesProcessed(state.iterations() * answer.size());
    state.counters["nodes"] = doc.nodeCount();
}
BENCHMARK(BM_XmlDocumentLoadWithoutConversion)->Unit(benchmark::kMicrosecond);

void BM_ReadLikeTheMapping(benchmark::State& state) {
    // Only the reading is timed; each round starts from a freshly loaded answer.
    const std::string& answer = Answer();
    XmlDocument doc;
    std::size_t read = 0;
    for (auto _ : state) {
        // Reading removes elements, so each round needs a fresh load; pausing keeps that load out
        // of the time.
        state.PauseTiming();
        doc.load(answer, true, true);
        state.ResumeTiming();
        read = ReadLikeTheMapping(doc);
        benchmark::DoNotOptimize(read);
    }
    // The size read by the last round.
    state.counters["readKB"] = read / 1024.0;
}
BENCHMARK(BM_ReadLikeTheMapping)->Unit(benchmark::kMicrosecond);

void BM_LoadAndReadLikeTheMapping(benchmark::State& state) {
    const std::string& answer = Answer();
    XmlDocument doc;
    for (auto _ : state) {
        doc.load(answer, true, true);
        // No pause here, so the time is load plus reading; Finalize sets it against the load
        // alone.
        benchmark::DoNotOptimize(ReadLikeTheMapping(doc));
    }
    state.SetBytesProcessed(state.iterations() * answer.size());
}
BENCHMARK(BM_LoadAndReadLikeTheMapping)->Unit(benchmark::kMicrosecond);

// Large inputs: 100 MB of answers under one root, and 100 MB of tags behind an open quote.
const std::string& LargeAnswers() {
    static const std::string text = [] {
        const std::string& answer = Answer();
        const std::size_t begin = answer.find("<toReturn>");
        // 11 is the length of "</toReturn>", so the slice ends after the closing tag.
        const std::size_t end = answer.find("</toReturn>") + 11;
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rsp>";
        // 100 << 20 is 104 857 600 bytes; whole toReturn slices are appended until the text
        // reaches at least that, overshooting by less than one slice.
        while (out.size() < (std::size_t{100} << 20))
            out.append(answer, begin, end - begin);
        return out + "</rsp>";
    }();
    return text;
}

void BM_XmlDocumentLoad100MB(benchmark::State& state) {
    const std::string& text = LargeAnswers();
    XmlDocument doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.load(text, true, true));
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["nodes"] = doc.nodeCount();
    state.counters["table/input"] = double(doc.nodeTableBytes()) / text.size();
}
// A fixed three iterations bounds the run time of a 100 MB input.
BENCHMARK(BM_XmlDocumentLoad100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XmlDocumentLoad100MBOpenQuote(benchmark::State& state) {
    // The unmatched double quote comes right after the first tag, so every later byte of the 100
    // MB text sits behind an open quote.
    static const std::string text = "<r>\"" + LargeAnswers();
    XmlDocument doc;
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.load(text, true, true));
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["nodes"] = doc.nodeCount();
}
BENCHMARK(BM_XmlDocumentLoad100MBOpenQuote)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints every result as usual, then the figures the goals are stated in: the load against
// pugixml's parse of the same answer, in CPU time (medians when repeated).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // The tabular form prints the user counters as columns.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // `function_name` has no repetition or aggregate suffix, so the median row and the
            // per-run rows of one benchmark share a key.
            const std::string name = run.run_name.function_name;
            // Median aggregates exist only when repetitions are requested; otherwise the value of
            // the last iteration row is kept in `last_`.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median_[name] = run.GetAdjustedCPUTime();
            else if (run.run_type == Run::RT_Iteration)
                last_[name] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override {
        const auto ratio = [&](const std::string& over, const std::string& under) {
            const double a = time(over);
            const double b = time(under);
            // A ratio is printed only when both times were found, so a benchmark filtered out or
            // in error drops its lines. E.g. 400 µs over 800 µs prints 0.50.
            if (a > 0 && b > 0)
                std::printf("%-36s / %-28s = %.2f\n", over.c_str(), under.c_str(), a / b);
        };
        std::printf("\n");
        ratio("BM_XmlDocumentLoad", "BM_PugixmlParseSameBytes");
        ratio("BM_XmlDocumentLoad", "BM_PugixmlParseWholeAnswer");
        ratio("BM_XmlDocumentLoadWithoutConversion", "BM_PugixmlParseWholeAnswer");
        ratio("BM_ReadLikeTheMapping", "BM_XmlDocumentLoad");
        ratio("BM_LoadAndReadLikeTheMapping", "BM_XmlDocumentLoad");
        // The base Finalize runs after the ratios are printed.
        ConsoleReporter::Finalize();
    }

private:
    double time(const std::string& name) const {
        // A median wins over a single run; 0 means the name was never reported.
        if (const auto found = median_.find(name); found != median_.end())
            return found->second;
        const auto found = last_.find(name);
        return found == last_.end() ? 0 : found->second;
    }

    std::map<std::string, double> median_;
    std::map<std::string, double> last_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Stops with status 1 when a flag is not one the library knows.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    // Results go to this reporter instead of the default console one.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
