#include "ui/ConnectFields.h"

#include <string_view>

#include "pipeline/PipelineText.h"

namespace vesmar {
namespace {

// One attribute "key=value" from `pos` on; `pos` ends after its ";". The
// value of a braced attribute runs through the closing "}" ("}}" standing
// for one brace).
struct Attribute {
    std::string_view Whole;
    std::string_view Key;
    std::string Value;
};

Attribute NextAttribute(std::string_view text, std::size_t& pos) {
    Attribute attribute;
    const std::size_t start = pos;
    const std::size_t equals = text.find('=', pos);
    std::size_t end = text.find(';', pos);
    if (equals != std::string_view::npos && (end == std::string_view::npos || equals < end)) {
        attribute.Key = TrimBlanks(text.substr(pos, equals - pos));
        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t'))
            ++valueStart;
        if (valueStart < text.size() && text[valueStart] == '{') {
            std::size_t i = valueStart + 1;
            for (; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        attribute.Value += '}';
                        ++i;
                        continue;
                    }
                    break;
                }
                attribute.Value += text[i];
            }
            end = i < text.size() ? text.find(';', i) : std::string_view::npos;
        } else {
            const std::size_t valueEnd = end == std::string_view::npos ? text.size() : end;
            attribute.Value = std::string(text.substr(valueStart, valueEnd - valueStart));
        }
    }
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    attribute.Whole = text.substr(start, stop - start);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return attribute;
}

std::string Braced(const std::string& value) {
    if (value.find(';') == std::string::npos && (value.empty() || value.front() != '{'))
        return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

}  // namespace

ConnectFields SplitConnectString(const std::string& connect) {
    ConnectFields fields;
    const std::string_view text = connect;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Attribute attribute = NextAttribute(text, pos);
        const std::string key = AsciiUpper(attribute.Key);
        if (key == "DSN" && !fields.HasDsn) {
            fields.Dsn = std::move(attribute.Value);
            fields.HasDsn = true;
        } else if (key == "UID" && !fields.HasUid) {
            fields.Uid = std::move(attribute.Value);
            fields.HasUid = true;
        } else if (key == "PWD" && !fields.HasPwd) {
            fields.Pwd = std::move(attribute.Value);
            fields.HasPwd = true;
        } else if (key == "PASSWORD") {
            if (!fields.Hidden.empty())
                fields.Hidden += ';';
            fields.Hidden += attribute.Whole;
        } else if (!TrimBlanks(attribute.Whole).empty()) {
            if (!fields.Other.empty())
                fields.Other += ';';
            fields.Other += attribute.Whole;
        }
    }
    return fields;
}

std::string BuildConnectString(const ConnectFields& fields) {
    std::string out;
    auto append = [&out](const char* key, const std::string& value, bool had) {
        if (!had && value.empty())
            return;
        if (!out.empty())
            out += ';';
        out += key;
        out += '=';
        out += Braced(value);
    };
    // A string with none of the three keys and no other attribute is the
    // card's own empty row: written in the full form.
    const bool plain = fields.Other.empty() && fields.Hidden.empty();
    append("DSN", fields.Dsn, fields.HasDsn || plain);
    append("UID", fields.Uid, fields.HasUid || plain);
    append("PWD", fields.Pwd, fields.HasPwd || plain);
    for (const std::string* rest : {&fields.Other, &fields.Hidden}) {
        if (rest->empty())
            continue;
        if (!out.empty())
            out += ';';
        out += *rest;
    }
    return out;
}

std::vector<std::string> PasswordValues(const std::string& connect) {
    std::vector<std::string> values;
    const std::string_view text = connect;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Attribute attribute = NextAttribute(text, pos);
        const std::string key = AsciiUpper(attribute.Key);
        if ((key == "PWD" || key == "PASSWORD") && !attribute.Value.empty())
            values.push_back(std::move(attribute.Value));
    }
    return values;
}

}  // namespace vesmar
