#include "pipeline/Password.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/runtime/Settings.h"
#include "pipeline/PipelineText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kTagBytes = crypto_secretbox_MACBYTES;
// With these sizes the shortest protected value has 2 * (24 + 16) = 80 hex digits. Other sizes
// would make stored values unreadable, so they stop the build.
static_assert(kKeyBytes == 32 && kNonceBytes == 24 && kTagBytes == 16);

// A function-local static is built on first use, so the hook can be installed at any point of
// program start.
std::function<bool(std::string&)>& KeyCreator() {
    static std::function<bool(std::string&)> creator;
    return creator;
}

bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure. The outcome is kept; a failed start is not tried again.
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Decodes hex (either case) into exactly `size` bytes.
bool HexToBytes(std::string_view hex, unsigned char* out, std::size_t size) {
    if (hex.size() != size * 2)
        return false;
    std::size_t written = 0;
    return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &written, nullptr) == 0 &&
           written == size;
}

std::string BytesToHex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a terminating zero, hence the extra character that pop_back
    // removes: 32 bytes need 65 characters and leave 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// The 32-byte key from its hex form; false for anything else.
class Key {
public:
    Key() = default;
    // Wipes the key bytes on every way out of the scope, early returns included. Copying is
    // forbidden so that the bytes stay in this one array.
    ~Key() { sodium_memzero(m_bytes, sizeof m_bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    bool Load(std::string_view hex) { return HexToBytes(hex, m_bytes, kKeyBytes); }
    const unsigned char* Bytes() const { return m_bytes; }

private:
    unsigned char m_bytes[kKeyBytes] = {};
};

// The keys under which the drivers take a password.
constexpr std::string_view kPasswordKeys[] = {"PWD", "PASSWORD"};

// The whole password value as ODBC reads it, of the first password item at
// or after `from`: from after "PWD=" (or "PASSWORD=") to the next ";", or
// through the closing "}" when the value is braced. Wider than the
// GetAttribute value so that no part of a password with a point or a blank
// in it is left in clear.
bool FindPasswordItem(std::string_view connect, std::size_t from, std::size_t& start,
                      std::size_t& length) {
    bool found = false;
    const std::string_view rest = connect.substr(std::min(from, connect.size()));
    for (std::string_view key : kPasswordKeys) {
        std::size_t keyStart = 0;
        std::size_t keyLength = 0;
        if (FindAttribute(rest, key, keyStart, keyLength) && (!found || from + keyStart < start)) {
            start = from + keyStart;
            found = true;
        }
    }
    if (!found)
        return false;
    std::size_t end;
    if (start < connect.size() && connect[start] == '{') {
        // Inside braces "}}" stands for one "}"; a single "}" closes.
        end = connect.size();
        for (std::size_t i = start + 1; i < connect.size(); ++i) {
            if (connect[i] != '}')
                continue;
            if (i + 1 < connect.size() && connect[i + 1] == '}') {
                ++i;
                continue;
            }
            end = i + 1;
            break;
        }
    } else {
        end = connect.find(';', start);
        if (end == std::string_view::npos)
            end = connect.size();
    }
    length = end - start;
    return true;
}

// Calls `visit(start, length)` for every password item of `connect`, first
// to last; `visit` returns the position after which the search goes on (it
// may have changed the text).
template <typename Visit>
void ForEachPasswordItem(const std::string& connect, Visit visit) {
    std::size_t from = 0;
    std::size_t start = 0;
    std::size_t length = 0;
    while (FindPasswordItem(connect, from, start, length)) from = visit(start, length);
}

// The protected form inside a password value: the value itself, or what its
// braces hold when the value was stored braced (see ProtectConnectString);
// empty when the value is a plain password.
std::string_view ProtectedPart(std::string_view value) {
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        value = value.substr(1, value.size() - 2);
    return IsProtectedPassword(value) ? value : std::string_view();
}

bool Decrypt(std::string_view value, std::string& password) {
    value = ProtectedPart(value);
    if (!SodiumReady() || value.empty())
        return false;
    Key key;
    if (!key.Load(AppSettings().PasswordKey))
        return false;

    const std::string_view hex = value.substr(kProtectedPasswordPrefix.size());
    std::vector<unsigned char> raw(hex.size() / 2);
    if (!HexToBytes(hex, raw.data(), raw.size()))
        return false;
    const unsigned char* nonce = raw.data();
    const unsigned char* box = raw.data() + kNonceBytes;
    const std::size_t boxSize = raw.size() - kNonceBytes;

    std::string plain(boxSize - kTagBytes, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxSize,
                                   nonce, key.Bytes()) != 0) {
        return false;
    }
    password = std::move(plain);
    return true;
}

// Takes the key from the settings and asks the hook only when they hold none. A key that is
// present but malformed is reported, not replaced.
bool ObtainKey(Key& key, std::string& error) {
    std::string hex = AppSettings().PasswordKey;
    if (hex.empty()) {
        auto& creator = KeyCreator();
        if (!creator || !creator(hex) || hex.empty()) {
            error = LoadString(kTextNoPasswordKey);
            return false;
        }
        // A new key enters the settings only if it loads, so a malformed one from the hook is not
        // kept for later calls.
        if (key.Load(hex))
            AppSettings().PasswordKey = hex;
    }
    if (!key.Load(hex)) {
        error = LoadString(kTextBadPasswordKey);
        return false;
    }
    return true;
}

// The protected form of one password value.
bool Protect(std::string_view password, std::string& value, std::string& error) {
    if (!SodiumReady()) {
        error = LoadString(kTextCryptoFailure);
        return false;
    }
    Key key;
    if (!ObtainKey(key, error))
        return false;
    std::vector<unsigned char> raw(kNonceBytes + kTagBytes + password.size());
    unsigned char* nonce = raw.data();
    randombytes_buf(nonce, kNonceBytes);
    if (crypto_secretbox_easy(raw.data() + kNonceBytes,
                              reinterpret_cast<const unsigned char*>(password.data()),
                              password.size(), nonce, key.Bytes()) != 0) {
        error = LoadString(kTextCryptoFailure);
        return false;
    }
    value = std::string(kProtectedPasswordPrefix) + BytesToHex(raw.data(), raw.size());
    return true;
}

}  // namespace

void SetPasswordKeyCreator(std::function<bool(std::string& key)> creator) {
    KeyCreator() = std::move(creator);
}

// The key is only returned; keeping it is up to the caller, and values encrypted with a lost key
// cannot be read back.
std::string CreatePasswordKey() {
    if (!SodiumReady())
        return {};
    unsigned char bytes[kKeyBytes];
    randombytes_buf(bytes, sizeof bytes);
    std::string hex = BytesToHex(bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

bool IsProtectedPassword(std::string_view value) {
    if (value.substr(0, kProtectedPasswordPrefix.size()) != kProtectedPasswordPrefix) {
        return false;
    }
    const std::string_view hex = value.substr(kProtectedPasswordPrefix.size());
    // The minimum is the size of an encrypted empty password: nonce and tag alone.
    if (hex.size() < 2 * (kNonceBytes + kTagBytes) || hex.size() % 2 != 0)
        return false;
    for (char c : hex) {
        if (!IsLowerHex(c))
            return false;
    }
    return true;
}

bool ProtectConnectString(const std::string& plain, std::string& stored, std::string& error) {
    std::string result = plain;
    bool failed = false;
    ForEachPasswordItem(result, [&](std::size_t start, std::size_t length) -> std::size_t {
        const std::string_view password = std::string_view(result).substr(start, length);
        if (failed || length == 0 || !ProtectedPart(password).empty())
            return start + length;
        std::string value;
        if (!Protect(password, value, error)) {
            failed = true;
            return result.size();
        }
        // A braced value ends at its closing brace; whatever follows it up
        // to the next ";" would be read as part of a bare protected value,
        // so such a value is stored braced.
        const std::size_t after = start + length;
        if (password.front() == '{' && after < result.size() && result[after] != ';')
            value = "{" + value + "}";
        result.replace(start, length, value);
        return start + value.size();
    });
    if (failed) {
        sodium_memzero(result.data(), result.size());
        return false;
    }
    stored = std::move(result);
    return true;
}

bool RevealConnectString(const std::string& stored, std::string& plain) {
    std::string result = stored;
    bool revealed = true;
    ForEachPasswordItem(result, [&](std::size_t start, std::size_t length) -> std::size_t {
        const std::string_view value = std::string_view(result).substr(start, length);
        std::string password;
        if (ProtectedPart(value).empty())
            return start + length;
        if (!Decrypt(value, password)) {
            revealed = false;
            return start + length;
        }
        result.replace(start, length, password);
        const std::size_t next = start + password.size();
        sodium_memzero(password.data(), password.size());
        return next;
    });
    plain = std::move(result);
    return revealed;
}

bool HasUndecryptablePassword(const std::string& connect) {
    bool undecryptable = false;
    ForEachPasswordItem(connect, [&](std::size_t start, std::size_t length) -> std::size_t {
        const std::string_view value = std::string_view(connect).substr(start, length);
        std::string password;
        if (!ProtectedPart(value).empty() && !Decrypt(value, password))
            undecryptable = true;
        sodium_memzero(password.data(), password.size());
        return start + length;
    });
    return undecryptable;
}

std::string PasswordNotDecryptableText() {
    return LoadString(kTextPasswordUndecryptable);
}

std::string MaskPassword(const std::string& connect) {
    std::string masked = connect;
    ForEachPasswordItem(masked, [&](std::size_t start, std::size_t length) -> std::size_t {
        masked.replace(start, length, "***");
        return start + 3;
    });
    return masked;
}

}  // namespace vesmar
