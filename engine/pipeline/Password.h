// Protection of the database passwords of connection strings (every item
// the drivers take a password from: PWD and PASSWORD, keys in any case) as
// they are stored in pipeline files. In memory a connection string always
// holds the plain password; only the file holds the protected form. The key
// is the installation's AppSettings().PasswordKey; no function here ever
// prints, logs or returns a password inside an error text.
//
// Protected form: "VSMX1" followed by lower-case hex of nonce (24 bytes) and
// the XSalsa20-Poly1305 box (16-byte tag + password bytes), made with
// libsodium's crypto_secretbox_easy and a fresh random nonce per value. It is
// letters and digits only, so GetAttribute reads it whole. A password value counts
// as protected only when it is the prefix followed by at least 80 lower-case
// hex digits of even count; anything else is a plain password. A protected
// form in braces, "{VSMX1...}", with text after it, as earlier versions
// stored a braced password followed by anything but ";", is read too.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vesmar {

inline constexpr std::string_view kProtectedPasswordPrefix = "VSMX1";

// Installs the hook that makes a password key when the settings hold none:
// it fills `key` (64 hex characters) and returns true, having stored the key
// where the settings keep it. An empty function removes the hook.
void SetPasswordKeyCreator(std::function<bool(std::string& key)> creator);

// A new random key: 32 bytes as 64 lower-case hex characters ("" only when
// the crypto library cannot start).
std::string CreatePasswordKey();

// True when `value` has the shape of a protected password (see above).
bool IsProtectedPassword(std::string_view value);

// `plain` with each password value replaced by the protected form. The
// password items are those ReadConnectItems finds (a braced value that holds
// "PWD=" is no item of its own); the protected text is the value as written,
// whole: from after the "=" to the ";" that ends the item.
// A string without a password, with an empty value or with a value already in
// protected form is stored unchanged. Fails, `stored` untouched, when no
// valid key is available (the creator hook is asked when the settings hold
// none) or encryption fails.
bool ProtectConnectString(const std::string& plain, std::string& stored, std::string& error);

// `stored` with its protected password values turned back into the plain password.
// Plain values pass unchanged. A protected value this installation cannot
// decrypt (other key, damaged text) is left as it is while the others are
// revealed, so that protecting `plain` again gives back what was stored; the
// result is then false and HasUndecryptablePassword tells the run so.
bool RevealConnectString(const std::string& stored, std::string& plain);

// True when a password value of `connect` is in protected form and cannot be
// decrypted here: such a string must not be handed to a driver.
bool HasUndecryptablePassword(const std::string& connect);

// The message for a connection refused because of HasUndecryptablePassword.
std::string PasswordNotDecryptableText();

// `connect` with the value of every password item replaced by "***", whole:
// from after its "=" to the ";" that ends the item (a braced value with the
// ";" it holds). Unchanged when it has none. For every text that shows a
// connection string.
std::string MaskPassword(const std::string& connect);

}  // namespace vesmar
