// Five workers load answers at the same time, each with its own document, while the shared
// UTF-8 to GBK table is still being filled: every worker reads exactly what iconv would give.

#include "xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string IconvToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("CP936", "UTF-8");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string Utf8(char32_t code) {
    std::string text;
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
    return text;
}

} // namespace

TEST(XmlConcurrency, WorkersLoadAndReadTheirOwnDocumentsAtOnce) {
    // Characters from every page of the common Chinese block, a different order per worker.
    constexpr int kWorkers = 5;
    std::vector<std::string> texts(kWorkers);
    for (int w = 0; w < kWorkers; ++w)
        for (char32_t code = 0x4E00 + w * 7; code < 0x9FA0; code += 37)
            texts[w] += Utf8(code);
    std::vector<std::string> expected;
    for (const std::string& text : texts)
        expected.push_back(IconvToGbk(text));

    std::vector<std::string> read(kWorkers);
    std::vector<std::string> markers(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            xml::XmlDocument doc;
            for (int round = 0; round < 20; ++round) {
                const std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rsp><msg>" +
                                           std::to_string(round) + "</msg><t><![CDATA[" + texts[w] +
                                           "]]></t></rsp>";
                if (!doc.load(answer) || doc.textAt("@1/msg") != std::to_string(round))
                    return;
                read[w] = doc.textAt("rsp/t");
                markers[w] = doc.cdataMarker();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int w = 0; w < kWorkers; ++w) {
        EXPECT_EQ(read[w], expected[w]) << w;
        EXPECT_EQ(markers[w].size(), 6u) << w;
    }
}
