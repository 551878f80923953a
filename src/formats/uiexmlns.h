// Namespaces of an XML document read with pugixml, which keeps prefixes as
// written and resolves none: what a prefix stands for at a node.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

// The namespace bound to prefix at node, from the nearest declaration on the
// node or its ancestors; empty when none binds it.
inline std::string_view NamespaceOfPrefix(pugi::xml_node node, std::string_view prefix) {
    const std::string attribute = "xmlns:" + std::string(prefix);
    for (; node; node = node.parent())
        if (pugi::xml_attribute declared = node.attribute(attribute.c_str()))
            return declared.value();
    return {};
}

// The prefix of a qualified name ("x" of "x:t"), and its local part.
inline std::string_view PrefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}
inline std::string_view LocalNameOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
