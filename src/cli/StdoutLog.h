#pragma once
// Operation log lines on standard output, as UTF-8, as soon as they are written: the headless
// program's operation log.

#include "app/OperationLog.h"
#include "collect/CollectHost.h"
#include "text/Gbk.h"

#include <cstdio>

namespace cli {

class StdoutLog : public collect::LogSink {
public:
    void log(const std::string& message) override {
        const std::string line = text::GbkToUtf8(app::LogLine(message));
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
};

} // namespace cli
