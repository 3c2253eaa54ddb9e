#include "input/key_names.h"

#include "pc/keytable.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace host {

namespace {

// A name as a run may continue it: its letters before a number and the
// number ("kp", 7), or one letter or digit ("", the character).
struct Part {
    std::string prefix;
    int number = -1;
    bool single = false; // one letter or one digit
};

Part part_of(std::string_view name) {
    Part p;
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        p.single = true;
        p.number = name[0];
        return p;
    }
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == 0 || digits == name.size() || name.size() - digits > 2) return p;
    p.prefix = std::string(name.substr(0, digits));
    p.number = std::stoi(std::string(name.substr(digits)));
    return p;
}

// Whether `b` comes next after `a` in a run.
bool follows(const Part& a, const Part& b) {
    if (a.number < 0 || b.number < 0 || a.single != b.single) return false;
    if (a.single)
        return b.number == a.number + 1 &&
               (std::isalpha(a.number) != 0) == (std::isalpha(b.number) != 0);
    return a.prefix == b.prefix && b.number == a.number + 1;
}

} // namespace

std::string key_names_list() {
    std::vector<std::string_view> names;
    for (const pc::KeyDef& k : pc::key_table())
        names.push_back(k.name);
    std::string out;
    for (std::size_t i = 0; i < names.size();) {
        std::size_t end = i + 1;
        while (end < names.size() && follows(part_of(names[end - 1]), part_of(names[end])))
            ++end;
        if (!out.empty()) out += ", ";
        out += names[i];
        // Three or more in a row are a run; two are just two.
        if (end - i >= 3) {
            out += "-";
            out += names[end - 1];
        } else if (end - i == 2) {
            out += ", ";
            out += names[i + 1];
        }
        i = end;
    }
    return out;
}

} // namespace host
