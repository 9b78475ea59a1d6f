// Rows of a screen as the tests compare them: one row per line, trailing
// blanks removed, trailing empty rows dropped.
#pragma once

#include <string>
#include <vector>

namespace quellivax::testing {

inline std::string trimmedRows(std::vector<std::string> rows) {
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

}  // namespace quellivax::testing
