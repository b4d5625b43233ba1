#include "engine/pipeline/Password.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/db/ConnectString.h"
#include "engine/runtime/Settings.h"
#include "res/AsciiText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kTagBytes = crypto_secretbox_MACBYTES;
static_assert(kKeyBytes == 32 && kNonceBytes == 24 && kTagBytes == 16);

std::function<bool(std::string&)>& KeyCreator() {
    static std::function<bool(std::string&)> creator;
    return creator;
}

bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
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
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// The 32-byte key from its hex form; false for anything else.
class Key {
public:
    Key() = default;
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

// The password items of `connect`, last first: replacing the value of one
// leaves the places of those before it as they were. Every password item
// counts, not only the one the driver takes: each holds a secret.
std::vector<ConnectStringItem> PasswordItems(std::string_view connect) {
    std::vector<ConnectStringItem> found;
    for (ConnectStringItem& item : ReadConnectItems(connect)) {
        for (std::string_view key : kPasswordKeys) {
            if (EqualsIgnoringCase(item.Key, key)) {
                found.push_back(std::move(item));
                break;
            }
        }
    }
    std::reverse(found.begin(), found.end());
    return found;
}

// The value of a password item as it is written, from after its "=" to the
// ";" that ends the item (braces and any text after the closing brace
// included): the text that is protected whole, so that no part of it stays
// in clear and revealing gives back exactly what the user wrote.
std::string_view WrittenValue(std::string_view connect, const ConnectStringItem& item) {
    return connect.substr(item.ValueBegin, item.End - item.ValueBegin);
}

bool Decrypt(std::string_view value, std::string& password) {
    if (!SodiumReady() || !IsProtectedPassword(value))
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

bool ObtainKey(Key& key, std::string& error) {
    std::string hex = AppSettings().PasswordKey;
    if (hex.empty()) {
        auto& creator = KeyCreator();
        if (!creator || !creator(hex) || hex.empty()) {
            error = LoadString(kTextNoPasswordKey);
            return false;
        }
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
    for (const ConnectStringItem& item : PasswordItems(plain)) {
        const std::string_view password = WrittenValue(plain, item);
        if (password.empty() || IsProtectedPassword(item.Value))
            continue;
        std::string value;
        if (!Protect(password, value, error)) {
            sodium_memzero(result.data(), result.size());
            return false;
        }
        result.replace(item.ValueBegin, password.size(), value);
    }
    stored = std::move(result);
    return true;
}

bool RevealConnectString(const std::string& stored, std::string& plain) {
    std::string result = stored;
    bool revealed = true;
    for (const ConnectStringItem& item : PasswordItems(stored)) {
        if (!IsProtectedPassword(item.Value))
            continue;
        std::string password;
        if (!Decrypt(item.Value, password)) {
            revealed = false;
            continue;
        }
        // A value stored braced ("{VSMX1...}") ends at its brace; text after
        // it, which earlier versions kept outside the protected form, stays.
        result.replace(item.ValueBegin, item.ValueEnd - item.ValueBegin, password);
        sodium_memzero(password.data(), password.size());
    }
    plain = std::move(result);
    return revealed;
}

bool HasUndecryptablePassword(const std::string& connect) {
    bool undecryptable = false;
    for (const ConnectStringItem& item : PasswordItems(connect)) {
        std::string password;
        if (IsProtectedPassword(item.Value) && !Decrypt(item.Value, password))
            undecryptable = true;
        sodium_memzero(password.data(), password.size());
    }
    return undecryptable;
}

std::string PasswordNotDecryptableText() {
    return LoadString(kTextPasswordUndecryptable);
}

std::string MaskPassword(const std::string& connect) {
    std::string masked = connect;
    for (const ConnectStringItem& item : PasswordItems(connect))
        masked.replace(item.ValueBegin, WrittenValue(connect, item).size(), "***");
    return masked;
}

}  // namespace vesmar
