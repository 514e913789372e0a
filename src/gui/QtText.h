#pragma once
// The one crossing between the engine's GBK texts and Qt's strings.

#include "text/Gbk.h"

#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace gui {

inline QString FromGbk(std::string_view gbk) {
    return QString::fromStdString(text::GbkToUtf8(gbk));
}

inline std::string ToGbk(const QString& text) {
    return text::Utf8ToGbk(text.toStdString());
}

// A path as the file system names it (the engine opens files by their native names).
inline std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace gui
