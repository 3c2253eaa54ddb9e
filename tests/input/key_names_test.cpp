/*
 * Checks the text list of key names against the key table by expanding the list into a set and
 * comparing it with the table's names, so a missing name and an extra one both fail. Sets ignore
 * order, so run shortening and the opening order are checked on the text itself.
 */
#include "input/key_names.h"

#include "pc/keytable.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// The list read back: every name it gives, its runs ("a-z", "kp1-kp9")
// spelt out.
std::set<std::string> read_back(const std::string& list) {
    std::set<std::string> names;
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.front() == ' ') item.erase(0, 1);
        const auto dash = item.find('-');
        if (dash == std::string::npos) {
            names.insert(item);
            continue;
        }
        const std::string first = item.substr(0, dash), last = item.substr(dash + 1);
        // One-character ends step through character codes, so "1-9" is expanded here just as "a-z"
        // is.
        if (first.size() == 1) {
            for (char c = first[0]; c <= last[0]; ++c)
                names.insert(std::string(1, c));
            continue;
        }
        // For "f1-f12", digits is 1, prefix is "f" and n counts from 1 to 12.
        std::size_t digits = first.find_first_of("0123456789");
        const std::string prefix = first.substr(0, digits);
        for (int n = std::stoi(first.substr(digits)); n <= std::stoi(last.substr(digits)); ++n)
            names.insert(prefix + std::to_string(n));
    }
    return names;
}

TEST(KeyNames, TheListGivesEveryNameOfTheTableAndNoOther) {
    const std::string list = host::key_names_list();
    std::set<std::string> table;
    for (const pc::KeyDef& k : pc::key_table())
        table.insert(std::string(k.name));
    EXPECT_EQ(read_back(list), table) << list;
    // Runs are shortened, the table's order is kept.
    for (const char* run : {"a-z", "kp1-kp9", "f1-f12", "1-9"})
        EXPECT_NE(list.find(run), std::string::npos) << run << " in " << list;
    // Searching back from position 0 can match only at the very start.
    EXPECT_EQ(list.rfind("esc, kp1-kp9, kp0, ", 0), 0u) << list;
}

} // namespace
