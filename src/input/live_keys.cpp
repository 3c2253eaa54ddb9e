#include "input/live_keys.h"

#include "input/key_script.h"

#include <algorithm>

namespace host {

KeyMap::KeyMap() {
    pairs_.emplace_back(pc::key_by_name("up"), pc::key_by_name("kp7"));
    pairs_.emplace_back(pc::key_by_name("down"), pc::key_by_name("kp5"));
}

std::optional<std::string> KeyMap::add(std::string_view mapping) {
    if (mapping == "none") {
        pairs_.clear();
        return std::nullopt;
    }
    const std::size_t eq = mapping.find('=');
    if (eq == std::string_view::npos)
        return "'" + std::string(mapping) + "' is not HOST=PC (or none)";
    const std::string_view host_name = mapping.substr(0, eq);
    const std::string_view pc_name = mapping.substr(eq + 1);
    const pc::KeyDef* from = pc::key_by_name(host_name);
    if (!from) return "unknown key '" + std::string(host_name) + "'";
    const pc::KeyDef* to = pc::key_by_name(pc_name);
    if (!to) return "unknown key '" + std::string(pc_name) + "'";
    const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                                 [&](const auto& p) { return same_key(*p.first, *from); });
    if (it != pairs_.end())
        it->second = to;
    else
        pairs_.emplace_back(from, to);
    return std::nullopt;
}

const pc::KeyDef& KeyMap::apply(const pc::KeyDef& host) const {
    for (const auto& [from, to] : pairs_)
        if (same_key(*from, host)) return *to;
    return host;
}

const pc::KeyDef* pad_key(PadControl c) {
    switch (c) {
    case PadControl::DpadLeft:
    case PadControl::StickLeft:
        return pc::key_by_name("kp4");
    case PadControl::DpadRight:
    case PadControl::StickRight:
        return pc::key_by_name("kp6");
    case PadControl::South:
        return pc::key_by_name("kp5");
    case PadControl::East:
    case PadControl::DpadUp:
        return pc::key_by_name("kp7");
    case PadControl::Start:
    case PadControl::Back:
        return pc::key_by_name("esc");
    case PadControl::DpadDown:
    case PadControl::West:
    case PadControl::North:
        return nullptr;
    }
    return nullptr;
}

bool HeldKeys::press(const pc::KeyDef& key, std::uint32_t source) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& h) { return same_key(*h.key, key); });
    if (it == held_.end()) {
        held_.push_back({&key, {source}});
        return true;
    }
    if (std::find(it->sources.begin(), it->sources.end(), source) == it->sources.end())
        it->sources.push_back(source);
    return false;
}

bool HeldKeys::release(const pc::KeyDef& key, std::uint32_t source) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const Held& h) { return same_key(*h.key, key); });
    if (it == held_.end()) return false;
    const auto s = std::find(it->sources.begin(), it->sources.end(), source);
    if (s == it->sources.end()) return false;
    it->sources.erase(s);
    if (!it->sources.empty()) return false;
    held_.erase(it);
    return true;
}

} // namespace host
