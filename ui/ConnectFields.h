// One row of the pipeline card's connection fields: data source name, user
// and password, and every other attribute of the connection string as one
// text. Splitting a string and building it back from unedited fields gives
// the same attributes, so a string that names a driver, a database file or
// a port survives a save of the card.
#pragma once

#include <string>

namespace vesmar {

struct ConnectFields {
    std::string Dsn;
    std::string Uid;
    std::string Pwd;
    // The attributes other than DSN, UID and PWD, as they stood, joined by ";".
    std::string Other;
    // Which of the three keys the split string held.
    bool HasDsn = false;
    bool HasUid = false;
    bool HasPwd = false;
};

// Splits `connect` into its attributes (";"-separated, a value in braces may
// hold ";"). The first DSN, UID and PWD (keys matched ignoring case and
// surrounding blanks) fill their fields, without braces; every other
// attribute goes to Other unchanged, in its order.
ConnectFields SplitConnectString(const std::string& connect);

// "DSN=" + Dsn + ";UID=" + Uid + ";PWD=" + Pwd, then ";" + Other when Other is
// not empty. A key the split string lacked (Has... false) whose field is
// empty is left out; a value holding ";" or opening with "{" is written in
// braces with "}" doubled.
std::string BuildConnectString(const ConnectFields& fields);

}  // namespace vesmar
