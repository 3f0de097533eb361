// Makes the help page the build installs: the page as written, with the table of script
// words made from the link's command table where the page marks it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "zel/help/Scriptwords.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PAGE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    const std::string made = ScriptWords::WithTable(page.str(), "<!-- script words -->");
    if (!in || made.empty()) {
        std::fprintf(stderr, "%s: no page, or no place marked for the script words\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << made;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
