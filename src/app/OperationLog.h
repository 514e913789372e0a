#pragma once
// Lines of the operation log: a date and time text followed directly by the message.

#include <ctime>
#include <string>
#include <string_view>

namespace app {

// "2013年5月7日9时3分12秒" (GBK); the time parts are shortened at whole minutes, hours and
// midnight: "…9时3分", "…9时", and the date alone at 0:00:00.
std::string TimeText(const std::tm& local);

// TimeText of the given time followed by the message (which carries its own "\r\n").
std::string LogLine(const std::tm& local, std::string_view message);

// LogLine at the current local time.
std::string LogLine(std::string_view message);

} // namespace app
