// The installed Unicode character database, read by tests that work out
// their expectations on their own: each line split into its ';'-separated
// fields.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_unicode {

// Every line's fields, in file order; none when the file is not installed.
inline std::vector<std::vector<std::string>> UnicodeDataLines() {
    std::vector<std::vector<std::string>> lines;
    std::ifstream file("/usr/share/unicode/UnicodeData.txt");
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        std::string field;
        while (std::getline(in, field, ';')) {
            fields.push_back(field);
        }
        lines.push_back(fields);
    }
    return lines;
}

} // namespace testing_unicode
