#pragma once

// Node texts are Windows-1252 bytes; file names the operator picks are UTF-8.

#include <QString>

#include <string>
#include <string_view>

namespace selvane::ui {

QString from_cp1252(std::string_view text);
std::string to_cp1252(const QString& text);
// Reports mix both: text that reads as UTF-8 is taken as such, else as Windows-1252.
QString from_report_text(std::string_view text);

} // namespace selvane::ui
