/*
 * Splits a connection string into items with their offsets, finds a key among them, and writes a
 * value in a form the splitter reads back. ConnectItem parses the whole string on each call and
 * walks the items from the end. The offsets index the text passed in, so they hold only while that
 * text is unchanged.
 */
#include "engine/db/ConnectString.h"

#include "res/AsciiText.h"

namespace vesmar {

std::vector<ConnectStringItem> ReadConnectItems(std::string_view connect) {
    std::vector<ConnectStringItem> items;
    const std::size_t size = connect.size();
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t equals = pos;
        while (equals < size && connect[equals] != '=' && connect[equals] != ';') ++equals;
        if (equals == size || connect[equals] == ';') {
            // A piece without "=" names nothing; kept so that editors can
            // write it back as it stood.
            if (!TrimBlanks(connect.substr(pos, equals - pos)).empty()) {
                ConnectStringItem piece;
                piece.Begin = pos;
                // There is no value to point at, so both value offsets fall on the end of the
                // piece. Key stays empty, which makes ConnectItem skip it.
                piece.End = piece.ValueBegin = piece.ValueEnd = equals;
                items.push_back(std::move(piece));
            }
            pos = equals + 1;
            continue;
        }
        ConnectStringItem item;
        item.Begin = pos;
        item.Key = std::string(TrimBlanks(connect.substr(pos, equals - pos)));
        // Blanks are skipped only to see whether a brace opens the value; ValueBegin still stands
        // right after the "=".
        std::size_t first = equals + 1;
        while (first < size && IsBlank(connect[first])) ++first;
        if (first < size && connect[first] == '{') {
            item.Braced = true;
            item.ValueBegin = equals + 1;
            std::size_t at = first + 1;
            while (at < size) {
                if (connect[at] == '}') {
                    // For "{a}}b}" the pair adds one "}" and the last brace ends the value, giving
                    // "a}b".
                    if (at + 1 < size && connect[at + 1] == '}') {
                        item.Value += '}';
                        at += 2;
                        continue;
                    }
                    break;
                }
                item.Value += connect[at++];
            }
            item.ValueEnd = at < size ? at + 1 : size;
            // The search starts behind the closing brace, so a ";" inside the braces cannot end
            // the item.
            const std::size_t semicolon = connect.find(';', item.ValueEnd);
            item.End = semicolon == std::string_view::npos ? size : semicolon;
        } else {
            const std::size_t semicolon = connect.find(';', equals + 1);
            item.End = semicolon == std::string_view::npos ? size : semicolon;
            item.ValueBegin = equals + 1;
            item.ValueEnd = item.End;
            item.Value = std::string(
                TrimBlanks(connect.substr(item.ValueBegin, item.ValueEnd - item.ValueBegin)));
        }
        pos = item.End + 1;
        items.push_back(std::move(item));
    }
    return items;
}

bool ConnectItem(std::string_view connect, std::initializer_list<const char*> keys,
                 std::string& value) {
    const std::vector<ConnectStringItem> items = ReadConnectItems(connect);
    // Items form the outer loop, so the place in the string decides, not the order of `keys`.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        for (const char* key : keys) {
            if (!item->Key.empty() && EqualsIgnoringCase(item->Key, key)) {
                value = item->Value;
                return true;
            }
        }
    }
    return false;
}

bool ConnectItem(std::string_view connect, std::string_view key, std::string& value) {
    // A string_view need not end in a NUL, so a copy supplies the C string.
    const std::string name(key);
    return ConnectItem(connect, {name.c_str()}, value);
}

std::string ConnectValueText(std::string_view value) {
    // A "}" alone needs no braces: "a}b" stays as it is, while "a;b}" becomes "{a;b}}}".
    const bool plain = value.find(';') == std::string_view::npos &&
                       (value.empty() || (value.front() != '{' && !IsBlank(value.front()) &&
                                          !IsBlank(value.back())));
    if (plain)
        return std::string(value);
    std::string text = "{";
    for (char c : value) {
        text += c;
        if (c == '}')
            text += '}';
    }
    return text + "}";
}

}  // namespace vesmar
