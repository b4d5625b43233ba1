// One row of the pipeline card's connection fields: data source name, user
// and password, and every other attribute of the connection string as one
// text. Splitting a string and building it back from unedited fields gives
// the same attributes, so a string that names a driver, a database file or
// a port survives a save of the card. A password given as PASSWORD=
// is kept apart from the other attributes, so that no field shows it.
#pragma once

#include <string>
#include <vector>

namespace vesmar {

struct ConnectFields {
    std::string Dsn;
    std::string Uid;
    std::string Pwd;
    // The attributes other than DSN, UID, PWD and PASSWORD, as they stood,
    // joined by ";".
    std::string Other;
    // The PASSWORD attributes, as they stood: written back after Other,
    // never shown.
    std::string Hidden;
    // Which of the three keys the split string held.
    bool HasDsn = false;
    bool HasUid = false;
    bool HasPwd = false;
};

// Splits `connect` into its attributes (as ReadConnectItems reads them). The
// last DSN, UID and PWD (keys matched ignoring case and surrounding blanks),
// the ones the driver takes, fill their fields, without braces; earlier ones
// are dropped. PASSWORD attributes go to Hidden and every other attribute to
// Other, unchanged, in its order.
ConnectFields SplitConnectString(const std::string& connect);

// The password values of a connection string (PWD and PASSWORD), without
// braces; empty values left out.
std::vector<std::string> PasswordValues(const std::string& connect);

// "DSN=" + Dsn + ";UID=" + Uid + ";PWD=" + Pwd, then ";" + Other and ";" +
// Hidden when they are not empty. A key the split string lacked (Has...
// false) whose field is empty is left out; a value is written as
// ConnectValueText writes it (in braces with "}" doubled when it holds ";",
// opens with "{" or has a blank at either end).
std::string BuildConnectString(const ConnectFields& fields);

}  // namespace vesmar
