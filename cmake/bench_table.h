// A benchmark's table, padded for reading or, with --tsv, as tab-separated lines that
// ./quilor bench lays beside the same table of the 32-bit build (cmake/bench-join): a "T" line
// of column titles, then one "R" line per row whose first cell names the row. Other lines are
// notes, printed as they come.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline bool BenchTsv(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--tsv")) return true;
    return false;
}

inline std::string BenchNumber(double value, int decimals)
{
    char text[48];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct BenchTable {
    bool tsv;
    std::vector<int> widths;  // one per column, negative for text aligned left

    void Titles(const std::vector<std::string>& cells) const { Line("T", cells); }
    void Row(const std::vector<std::string>& cells) const { Line("R", cells); }

    void Line(const char* kind, const std::vector<std::string>& cells) const
    {
        std::string line = tsv ? kind : "";
        for (size_t i = 0; i < cells.size(); i++) {
            if (tsv) {
                line += '\t';
                line += cells[i];
                continue;
            }
            char field[160];
            snprintf(field, sizeof field, "%s%*s", i ? " " : "", i < widths.size() ? widths[i] : 0, cells[i].c_str());
            line += field;
        }
        if (!tsv) line.erase(line.find_last_not_of(' ') + 1);
        printf("%s\n", line.c_str());
    }
};
