/*
 * Turns manifest text, in TOML or JSON, into one JSON tree. JSON is parsed straight into the tree,
 * while TOML is parsed by toml++ and then copied node by node through to_json. Syntax errors from
 * either library are rethrown as InputError under the display name, so a caller gets a document
 * whose root is an object, or an exception.
 */
#include "manifest_doc.h"

#include "errors.h"

#include <toml++/toml.h>

#include <sstream>
#include <string_view>

namespace tools {

namespace {

using Json = nlohmann::ordered_json;

// Recurses through tables and arrays, so the nesting stays the same; scalars end the recursion.
Json to_json(const toml::node& node, const std::string& display) {
    if (const toml::table* t = node.as_table()) {
        Json obj = Json::object();
        for (auto&& [key, value] : *t)
            obj[std::string(key.str())] = to_json(value, display);
        return obj;
    }
    if (const toml::array* a = node.as_array()) {
        Json arr = Json::array();
        for (const toml::node& el : *a)
            arr.push_back(to_json(el, display));
        return arr;
    }
    // Integers and floats keep separate JSON number types, so 100 and 100.0 can still be told
    // apart. After these four kinds only dates and times are left.
    if (const auto* v = node.as_integer()) return v->get();
    if (const auto* v = node.as_floating_point()) return v->get();
    if (const auto* v = node.as_string()) return v->get();
    if (const auto* v = node.as_boolean()) return v->get();
    throw InputError(display, "line " + std::to_string(node.source().begin.line) +
                                  ": dates and times have no meaning in a manifest");
}

} // namespace

ManifestDocument parse_manifest_document(std::span<const std::uint8_t> text, bool json,
                                         const std::string& display) {
    ManifestDocument doc;
    const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    if (json) {
        try {
            doc.root = Json::parse(view);
        } catch (const Json::exception& e) {
            throw InputError(display, std::string("is not valid JSON: ") + e.what());
        }
        // Valid JSON may still be an array or a bare number. TOML needs no such test, as its top
        // level is a table.
        if (!doc.root.is_object()) throw InputError(display, "is not a manifest (no JSON object)");
        return doc;
    }
    toml::table table;
    try {
        table = toml::parse(view, display);
    } catch (const toml::parse_error& e) {
        throw InputError(display, "line " + std::to_string(e.source().begin.line) + ": " +
                                      std::string(e.description()));
    }
    doc.root = to_json(table, display);
    // Entry i is the line of element i of the frame array. The list stays empty when the key is
    // missing or is not an array, and for JSON.
    if (const toml::array* frames = table["frame"].as_array())
        for (const toml::node& f : *frames)
            doc.frame_lines.push_back(static_cast<int>(f.source().begin.line));
    return doc;
}

} // namespace tools
