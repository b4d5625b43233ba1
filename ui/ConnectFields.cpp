#include "ui/ConnectFields.h"

#include "engine/db/ConnectString.h"
#include "res/AsciiText.h"

namespace vesmar {

ConnectFields SplitConnectString(const std::string& connect) {
    ConnectFields fields;
    const std::vector<ConnectStringItem> items = ReadConnectItems(connect);
    // The driver takes the last of a repeated key: that one fills the field,
    // and the earlier ones, which the connection never uses, are dropped (an
    // earlier PWD kept in Other would show a password in clear there, and
    // written back after the field it would override what the user typed).
    auto isLast = [&items](std::size_t index) {
        for (std::size_t later = index + 1; later < items.size(); ++later) {
            if (EqualsIgnoringCase(items[later].Key, items[index].Key))
                return false;
        }
        return true;
    };
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ConnectStringItem& item = items[index];
        const std::string key = AsciiUpper(item.Key);
        const std::string_view whole =
            std::string_view(connect).substr(item.Begin, item.End - item.Begin);
        auto fill = [&](std::string& field, bool& has) {
            if (!isLast(index))
                return;
            field = item.Value;
            has = true;
        };
        if (key == "DSN") {
            fill(fields.Dsn, fields.HasDsn);
        } else if (key == "UID") {
            fill(fields.Uid, fields.HasUid);
        } else if (key == "PWD") {
            fill(fields.Pwd, fields.HasPwd);
        } else if (key == "PASSWORD") {
            if (!fields.Hidden.empty())
                fields.Hidden += ';';
            fields.Hidden += whole;
        } else {
            if (!fields.Other.empty())
                fields.Other += ';';
            fields.Other += whole;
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
        out += ConnectValueText(value);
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
    for (ConnectStringItem& item : ReadConnectItems(connect)) {
        const std::string key = AsciiUpper(item.Key);
        if ((key == "PWD" || key == "PASSWORD") && !item.Value.empty())
            values.push_back(std::move(item.Value));
    }
    return values;
}

}  // namespace vesmar
